#pragma once

class Main;

// The margin engine's screens, offered to the main window's menus.
void registerMarginScreens(Main& main);
