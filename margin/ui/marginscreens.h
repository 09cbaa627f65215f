#pragma once

class DeskContext;

// The margin engine's screens, offered to the desk's menus.
void registerMarginScreens(DeskContext& desk);
