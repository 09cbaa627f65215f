#pragma once

class DeskContext;

// Offers the desk the screens of the masters and settings, all under
// Master: the parameter screen ("Parameter") and the import and show-time
// settings ("imp_sett", "time_sett").
void registerMastersScreens(DeskContext& desk);
