#pragma once
#include "margin/dailymargin/dailymarginrow.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The five daily-margin layouts the exchanges and the platform send, read
// into DLYMGN rows without touching the database. Any line or row the
// layout cannot take stops the read with a DbError naming the file and the
// line, so that a bad file changes nothing.
namespace dailymargin {

enum class DailyMarginLayout {
    TavroCsv,      // the platform's comma file; margin date in the file name
    NcdexCsv,      // the older NCDEX comma file; margin date in the file name
    NcdexWorkbook, // the newer NCDEX workbook
    McxWorkbook,   // the MCX workbook
    McxCsv,        // the MCX comma file
};

struct DailyMarginOptions {
    bool preExpiry = true;   // older NCDEX file: carries the pre-expiry column
    bool includeElm = false; // MCX layouts: carry the two ELM columns
};

// The exchange code a layout's rows are stored under.
QString exchangeOf(DailyMarginLayout layout);

// The layout the import screen's choices name.
DailyMarginLayout layoutFor(const QString& exchange, bool newNcdexFormat, bool mcxCommaFile);

// The margin date written in a file name (the last part of the path,
// extension included) as ddmmyyyy from the 1-based character `first`.
std::optional<QDate> marginDateInFileName(const QString& path, int first);

// The rows of the file in file order, repeated contracts included. The
// newer NCDEX workbook gives only its "FUTCOM" rows.
std::vector<DailyMarginRow> readDailyMarginFile(const QString& path, DailyMarginLayout layout,
                                                const DailyMarginOptions& options);

// Keeps one row per exchange, symbol, expiry and margin date: a later row
// takes the place of the earlier one. Returns how many rows were replaced.
qint64 keepLastOfEachContract(std::vector<DailyMarginRow>& rows);

} // namespace dailymargin
