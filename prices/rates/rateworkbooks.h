#pragma once
#include "prices/rates/ratemessage.h"

#include <QDate>
#include <QString>

class Con3;

// Futures rates from the workbooks the dealers keep, read at every refresh
// into CODAILYPRICE for the working date. The first read of a day (no price
// of that date and exchange yet, whoever wrote it) stores every futures row;
// later reads add the contracts not stored yet and raise the stored rates
// that the workbook gives as non-zero. One contract keeps one row.
//
// A workbook that is missing or cannot be read comes back as a message and
// nothing is written; a row the reader cannot take (a rate that is not a
// number, an expiry that is not a date) throws DbError naming the file and
// the row, and nothing of that workbook is written. Each read is one
// transaction, so two desks reading at once do not both store a first load.
namespace prices::rates {

// The MCX or NCDEX rate workbook: kind (a futures row's kind begins with F),
// symbol, expiry, rate, in that column order.
RateMessages excelimport(Con3& con, const QDate& closDate, const QString& fileName, const QString& exchange);

// The platform's rate sheet: the row's exchange (rows of "ACE" only), the
// symbol with the expiry as DDMONYY, and the rate in column 11.
RateMessages excelimport_TAVRO(Con3& con, const QDate& closDate, const QString& fileName, const QString& exchange);

// What the readers report for a workbook they cannot read.
RateMessage unreadableWorkbook(const QString& reason);

} // namespace prices::rates
