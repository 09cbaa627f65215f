#pragma once

class DeskContext;

// Offers the position screens to the desk's menus.
void registerPositionsScreens(DeskContext& desk);
