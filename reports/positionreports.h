#pragma once
#include "foundation/gridrows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <stdexcept>

class Con3;

// The position and margin reports: what the last refresh stored in NETPOS
// and SYMBOLMARGIN, read and laid out row by row as the report grids show
// them, totals included. Nothing here writes to the database.
namespace reports {

// A filter box whose text cannot be used; `box` is the box's label. No
// query ran.
struct ReportInputError : std::runtime_error {
    ReportInputError(QString box, QString message)
        : std::runtime_error(message.toStdString()), box(std::move(box)), message(std::move(message)) {}
    QString box;
    QString message;
};

// ---- symbol-wise net position ----

enum class NetPosView { Client, Contract, GroupClient };
// The contract view wins when both boxes are ticked.
NetPosView pickNetPosView(bool symbolWise, bool groupClientWise);

struct NetPosChoice {
    bool symbolWise = false;      // "Symbol Wise Consolidated"
    bool groupClientWise = false; // "GroupClient Wise Consolidated"
    bool clientFirm = false;      // the client-firm edition
};

struct NetPosFilters {
    QString symbols;    // comma list, items as typed
    QString exchange;   // "All" exactly: every exchange
    QString expiry;     // dd-mm-yyyy
    QString client;     // client and group-client views
    QString clients;    // comma list; client and group-client views
    QString symbol;     // the full edition only
    QString strike;     // the full edition only
    QString optionType; // the full edition only
};

// Ten columns: Client, Contract, BF Qty, Buy Qty, Sale Qty, Intra QTY,
// Net Qty, Net Value, Clos. Rate, MTM. Data lines, then (client-firm
// edition, consolidated views) a sub-total per symbol or group client, and
// the closing total row after a blank row. Total rows carry their label in
// the first column and sums rounded to 2 places, halves to even.
// Throws ReportInputError for an expiry that is no date or a strike that is
// no number, DbError when the query fails.
GridRows scripwiseNetPos(Con3& con, const NetPosChoice& choice, const NetPosFilters& filters);
extern const QStringList kScripwiseHeadings;
// The symbols and the expiry dates after `today` the filter lists offer.
QStringList contractSymbols(Con3& con, bool sorted);
QStringList expiryDatesAfter(Con3& con, const QDate& today, bool sorted);

// ---- detailed net position ----

// Fourteen columns, headings kConetposHeadings. `exchange` "ALL": every
// exchange; `client` empty: every client.
GridRows netPositions(Con3& con, const QString& exchange, const QString& client, bool openOnly, bool summarise);
extern const QStringList kConetposHeadings;

// ---- margins ----

// Symbol, Client, Span, MTM Value; `symbol` empty: every symbol.
GridRows symbolClientMargins(Con3& con, const QString& symbol);

// The latest margin-file date, none when FOMARGIN is empty.
QDate latestMarginFileDate(Con3& con);
// Client Code, Client Name, MCX today, MCX previous, NCDEX today, NCDEX
// previous, difference; by difference, largest first. The previous day from
// the margin files of `prevDay` (dd-mm-yyyy), or from the same-day snapshot.
// Throws ReportInputError when the date is bad or no snapshot was saved.
GridRows comparativeMargins(Con3& con, const QString& prevDay, bool fromSnapshot);
// The sums of columns `from`.. of `rows`, rounded to 2 places, halves to even.
QVariantList columnTotals(const GridRows& rows, int from);

// ---- one client's positions and margins ----

// Symbol, Expiry Date, Strike Price, Option Type, BF Qty, Buy Qty, Sale Qty,
// Net Qty, Net Value, Clos. Rate, MTM: the client's open NCDEX positions at
// the working date's closing prices, else the previous close's, else 0.
GridRows clientPositions(Con3& con, const QString& client, const QDate& workDate, const QDate& prevCloseDate);
// Symbol, SPAN, MTM, Total over every exchange.
GridRows clientMargins(Con3& con, const QString& client);
// Trade date, client, symbol, expiry, strike, option type, quantity, closing
// rate, MTM: the positions at the working date's prices only.
GridRows clientPositionExport(Con3& con, const QString& client, const QDate& workDate);
extern const QStringList kClientExportHeadings;
// The rows as fixed-width text: a title line, the headings, one line a row;
// each column as wide as its widest text, numbers to the right.
QString fixedWidthText(const QString& title, const QStringList& headings, const GridRows& rows);

} // namespace reports
