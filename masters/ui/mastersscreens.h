#pragma once

class DeskContext;

// Offers the desk the screens of the masters and settings: the
// parameter screen ("Parameter", under Master > Parameters) and the import
// and show-time settings ("imp_sett", "time_sett"), which no menu item shows.
void registerMastersScreens(DeskContext& desk);
