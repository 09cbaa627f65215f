#pragma once

class DeskContext;

// The main window's own forms that the menus show: the expiry alert.
void registerRiskDeskScreens(DeskContext& desk);
