#pragma once

class DeskContext;

// The reports and messaging screens, with their menu places.
void registerReportsScreens(DeskContext& desk);
