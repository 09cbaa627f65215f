#pragma once

class DeskContext;

// Registers the day-start and data-refresh screens with the desk.
void registerDayStartScreens(DeskContext& desk);
