#pragma once
#include "foundation/context/edition.h"
#include "foundation/context/parameters.h"

#include <QString>

// The values the start-up fixes for the whole run, the settings the parameter
// screen can reload, and the refresh step under way. The main window owns the
// one instance; screens reach it through their DeskContext, the refresh cycle
// is handed it.
struct Desk {
    QString CompanyName;      // PARA.COMPANY of the NCDEX row, as stored
    Edition edition;          // worked out from CompanyName once
    QString WorkDate;         // dd-MM-yyyy, the computer's date at start-up
    qint16 ViewColCount = 0;  // shown CUSTOM_VIEW rows: the client grid's columns
    QString LinkSchema;       // owner of the back-office tables over ComLink
    QString SchemaOwner;      // owner the deposit imports name over ComLink
    QString RealtimeFinancial;
    DeskSettings settings;
    QString StepNo;           // refresh step under way, for the cycle's error box
};
