#pragma once
#include "foundation/context/desk.h"

#include <QDate>
#include <optional>
#include <vector>

class Con3;

// One shown column of the client grid, from CUSTOM_VIEW.
struct ClientGridColumn {
    int FieldIndex = 0;
    QString FieldName;
    QString FieldNarr;              // heading
    std::optional<int> FieldWidth;  // in characters; none keeps the grid's width
    QString FieldType;              // "CHAR", "DOUBLE", anything else
};

// What the start-up hands the main window to lay itself out with.
struct DeskStart {
    StartupParameters parameters;
    std::vector<ClientGridColumn> columns;
    qint32 firstCountdown = 0;
};

// The start-up's database work, in order: a database not yet prepared to the
// end (new, or its first start stopped halfway) gets its tables, the
// company row, the start-up column upgrades and the working date, the
// settings, the client grid's columns, and the link schema owners. Fills
// `desk`; throws DbError on the first failure (at start-up that is fatal).
DeskStart StartDesk(Con3& con, Desk& desk, const QDate& today);

// COMPANY of PARA's NCDEX row, as stored; throws when there is no row or it is NULL.
QString ReadCompanyName(Con3& con);
// The CUSTOM_VIEW rows marked shown, in FIELDINDEX order.
std::vector<ClientGridColumn> ReadClientGridColumns(Con3& con);
// Earliest stored trade expiry of an exchange as dd-mm-yyyy, "" when none.
QString EarliestExpiry(Con3& con, const QString& exchange);
