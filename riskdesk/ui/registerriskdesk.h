#pragma once

class Main;

// The main window's own forms that its menus show: the expiry alert.
void registerRiskDeskScreens(Main& main);
