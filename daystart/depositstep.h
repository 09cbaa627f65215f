#pragma once
#include "daystart/depositfile.h"

#include <QDate>
#include <QString>
#include <functional>

class Con3;

// The deposit step: the clients' deposits (PARTYTRN 'O' rows) from a deposit
// file or from the back office's ledger, client settings and securities. The
// day-start run calls it with its deposit row's values; the refresh cycle,
// with real-time financial update on, in back-office mode with every part
// off, nothing ignored and the ledger replaced.
namespace daystart {

// The step's arguments, in the order callers list them.
struct DepositStepArgs {
    QString FileName;        // file mode only
    bool FromBO = false;     // true: back-office mode
    DepositLayout Layout = DepositLayout::Dovrel; // file mode: Dovrel, or Marvik split at ","
    bool IncludeMargin = false;
    bool AddAdjustAmt = false;
    bool CashMarginAC = false;
    bool SecValue = false;
    QString IgnoreCodes;
    QString AppendOnly = QStringLiteral("N"); // "N" replaces the ledger; anything else adds to it
};

// What the desk fixed at start-up.
struct DepositStepDesk {
    QString ComLink;     // the back-office link's name
    QString LinkSchema;  // owner of the back-office tables
    QString SchemaOwner; // owner of the back-office ledger
    QDate WorkDate;      // the date of back-office deposits
};

struct DepositStepHooks {
    // The records label: "0", then the count of rows written.
    std::function<void(const QString&)> Counter;
    // The refresh step number: "2" before the back office is read, "3" once
    // it was, "4" while its rows are written.
    std::function<void(const QString&)> StepNo;
};

struct DepositStepResult {
    bool ok = true;
    QString error; // what the shared error box shows when !ok
    int rows = 0;
};

// Reads everything first (file or back office, and the short codes when
// "Short Basis" is ticked), then replaces the ledger in one transaction: a
// failure leaves the earlier deposits as they were. Never throws.
DepositStepResult ImportDeposits(Con3& con, const DepositStepDesk& desk, const DepositStepArgs& args,
                                 const DepositStepHooks& hooks = {});
// The same with the "least" rule in back-office mode (AddAdjustAmt,
// CashMarginAC, SecValue and IgnoreCodes are not read).
DepositStepResult ImportDepositsLeast(Con3& con, const DepositStepDesk& desk, const DepositStepArgs& args,
                                      const DepositStepHooks& hooks = {});

// The day-start screen's "Short Basis" box, which both operations read
// whoever calls them: the screen attaches a reader of its box while it is
// open; with none attached the box counts as not ticked.
void AttachShortBasisBox(std::function<bool()> ticked);
void DetachShortBasisBox();
bool ShortBasisTicked();

} // namespace daystart
