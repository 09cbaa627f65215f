#pragma once

class Main;

// Offers the main window the screens of the masters and settings: the
// parameter screen ("Parameter", under Master > Parameters), the client
// master ("ClientMaster", Master > Client Master), the brokerage slabs
// ("brokslab"), the client file export and import ("clnt_export",
// "clnt_import"), the import and show-time settings ("imp_sett",
// "time_sett") and the five lookups by their form names ("clienthelp",
// "conthelp", "inshelp", "BRHELP", "symbolhelp").
void registerMastersScreens(Main& main);
