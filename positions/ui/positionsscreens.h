#pragma once

class Main;

// Offers the position screens to the main window's menus.
void registerPositionsScreens(Main& main);
