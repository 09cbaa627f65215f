#pragma once
#include "prices/importrun.h"

#include <QString>
#include <optional>

class Con3;

// The exchanges' closing-price files: each layout is a table of field
// positions read by one importer. A run reads and checks the whole file, asks
// before it replaces stored prices of the date, then writes the day's prices
// of the exchange (CODAILYPRICE) and the prices of the contracts expiring
// that day (COSYMBOLCLOSPRICE) in one transaction. A repeated line of one
// contract series replaces the earlier one.
namespace prices {

enum class ClosingLayout {
    McxNew, // MCX, new layout
    McxOld, // MCX, old layout
    Ncdex,
    Tavro,  // the broker platform
};

QString exchangeOf(ClosingLayout layout);

struct ClosingImport {
    ClosingLayout layout = ClosingLayout::McxNew;
    QString tradeDate; // dd-mm-yyyy, as typed
    QString fileName;
    bool deleteOnly = false; // remove the stored prices of the date and exchange only
};

// Why a run stopped before its end without an error.
enum class ClosingStop {
    None,            // the run reached its end
    NoFileName,      // "Specify the file to import."
    MissingFile,     // "Missing or Invalid File!"
    WrongExchange,   // "File doesn't Belong to Given Exchange"
    Declined,        // the user kept the stored prices
    ContractMissing, // "Contract Master not Updated!"
};

struct ClosingResult {
    ClosingStop stop = ClosingStop::None;
    std::optional<qint64> count; // for the count box; none leaves it as it is
    qint64 replaced = 0;         // repeated lines that replaced an earlier one
    QString detail;              // ContractMissing: the line and the contract
    bool done() const { return stop == ClosingStop::None; }
};

// Errors (a file that cannot be opened, a line that cannot be read, the
// trade date, the database) are thrown as DbError; nothing is written then.
ClosingResult importClosingPrices(Con3& con, const ClosingImport& run, const ImportHooks& hooks = {});

} // namespace prices
