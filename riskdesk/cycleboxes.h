#pragma once
#include <QString>

// The main window's boxes that choose what a refresh cycle does, as they
// stand when the cycle starts. Defaults are the boxes' states at load.
struct CycleBoxes {
    bool ignoreImports = false;           // Check8 "Ignore Imports": no rate imports
    bool copyCnew = false;                // Check9 "Copy CNEW"
    bool includeBranchCode = false;       // Check5 "Include Branch Code"
    bool ignoreMarginCalculation = false; // Check7: SYMBOLMARGIN kept, no margin pass
    bool considerSpreadBenefit = true;    // Check6, read by the margin pass
    bool excludeOpeningInAvgRate = false; // Check10 "Exclude 13(Trades) in Avgrate"
    bool includeTransactionTax = false;   // Check11 "Include Trnx Tax"
    bool activeClientsOnly = true;        // Check2 "Active Clients Only"
    bool broadcastReading = false;        // the live-rate feeder was started from "Broad Cast Read"
    QString clientCode;                   // Text2: margin pass and summary for this client only
    QString group;                        // Text11: margin pass for this client group only
    QString mcxNearExpiry;                // Text6, dd-mm-yyyy or empty
    QString ncdexNearExpiry;              // Text7
};
