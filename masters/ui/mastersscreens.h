#pragma once

class DeskContext;

// Offers the desk the screens of the masters and settings. Under Master:
// the client master ("ClientMaster"), the parameter screen ("Parameter"),
// the import and show-time settings ("imp_sett", "time_sett"), the
// brokerage slabs ("brokslab") and the client master's export and import
// ("clnt_export", "clnt_import"). Without an item of their own: the five
// lookups, by their form names ("clienthelp", "conthelp", "inshelp",
// "BRHELP", "symbolhelp"), which boxes open with F3 (masters/ui/lookup.h).
void registerMastersScreens(DeskContext& desk);
