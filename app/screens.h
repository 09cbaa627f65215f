#pragma once

class Main;

// Hands every subsystem's screens to the main window's menus: one call per
// subsystem, each registering its own forms and commands.
void registerAllScreens(Main& main);
