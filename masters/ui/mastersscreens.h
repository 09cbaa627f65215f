#pragma once

class Main;

// Offers the main window the screens of the masters and settings: the
// parameter screen ("Parameter", under Master > Parameters) and the import
// and show-time settings ("imp_sett", "time_sett"), which no menu item shows.
void registerMastersScreens(Main& main);
