#pragma once

class DeskContext;

// Hands every subsystem's screens to the desk's menus: one call per
// subsystem, each registering its own forms and commands.
void registerAllScreens(DeskContext& desk);
