#pragma once
#include "prices/rates/ratemessage.h"

#include <QDate>
#include <QString>

class Con3;

// Live rates from the broadcast tables SECUMCX and SECUNCDX, which the feeder
// keeps up to date tick by tick (LTIME: the tick's seconds from the
// exchange's epoch, 1970-01-01 for MCX and 1980-01-01 for NCDEX, no time
// zone; RATE: the last traded rate).
namespace prices::rates {

// Copies the priced broadcast rows (RATE not 0 nor empty) of "MCX"
// (SECUMCX) or any other exchange (SECUNCDX) into CODAILYPRICE for
// `workDate`: the day's prices of those contracts are replaced, the others
// are left alone. First the broadcast rows whose last tick carried the time
// 0 are removed. All in one transaction, from one reading of the broadcast
// table, so a tick arriving meanwhile is taken whole or not at all. The
// broadcast tables are made when missing. A failure comes back as an "Error"
// message, with nothing written; the refresh goes on. The caller empties the
// main window's "Margin Status" box first.
RateMessages RateImport_BR(Con3& con, const QString& exchange, const QDate& workDate);

// The time of the latest priced tick of `workDate`, as dd-MM-yyyy hh:mm:ss;
// "" when there is none (or no broadcast table). Throws DbError.
QString GetLastclosTime_mcx(Con3& con, const QDate& workDate);
QString GetLastclosTime_NCDEX(Con3& con, const QDate& workDate);

} // namespace prices::rates
