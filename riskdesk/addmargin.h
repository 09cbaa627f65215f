#pragma once
#include "foundation/gridrows.h"

#include <QDate>
#include <QString>

class Con3;

// The daily-margin rates behind one client's additional margin on a symbol:
// per NETPOS row of the client, the DLYMGN row the position build charged as
// of `workDate` (DailyMarginAsOf), 8 columns: client,
// additional margin long and short, cash margin long (NULL stays empty),
// cash margin short, delivery and tender margins (NULL as 0), and the
// position's expiry (dd-mm-yyyy). Throws DbError.
GridRows ReadAddMarginDetails(Con3& con, const QString& exchange, const QString& symbol, const QString& client,
                              const QDate& workDate);
