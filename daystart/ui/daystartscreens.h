#pragma once

class Main;

// Registers the day-start and data-refresh screens with the main window.
void registerDayStartScreens(Main& main);
