#pragma once
#include "foundation/gridrows.h"

#include <QDate>
#include <QString>

class Con3;

// The MTM summary: each client's mark-to-market of one day's rows of the
// older trade table at the older price table's closes, beside his ledger
// balance of that day, and the workbook import that replaces those closes.
namespace reports {

struct MtmPriceImport {
    int inserted = 0;          // futures rows written
    int withoutContract = 0;   // rows whose contract cell is empty, skipped
};

// Reads the workbook's first sheet whole (contract name in the second
// column, closing price in the twelfth) and checks it, then replaces every
// FODAILYPRICE row with its futures rows, dated `day`, in one transaction.
// Rows whose name, blanks removed, does not begin with "FUT" are skipped.
// Throws WorkbookError for an unreadable workbook and DbError naming the
// file, row and field for a bad price or expiry; nothing is changed then.
MtmPriceImport importMtmPrices(Con3& con, const QString& path, const QDate& day);

// Code, MTM, Balance per client traded on `day`, the firm's own codes (every
// PARA.FOCMID) left out. The ledger is summed per client before it meets
// the trades, so a client shows once.
GridRows mtmSummary(Con3& con, const QDate& day);

// How a client's row is coloured: by the loss against the balance.
enum class MtmBand {
    Above80,   // a loss of at least 80 % of the balance (any loss on a balance of 0 or less)
    From60To80, // more than 60 % up to 80 %, both ends as the legend says
    UpTo60,    // up to 60 %, and no loss at all
};
MtmBand mtmBand(double mtm, double balance);

} // namespace reports
