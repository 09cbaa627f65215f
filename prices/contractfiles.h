#pragma once
#include "prices/importrun.h"

#include <QDate>
#include <QString>

class Con3;

// The exchanges' contract files into the contract master COCONTRACTS, and
// the other files of the contract master import screen (security and scrip
// files, securityfiles.h). Each run reads the whole file and writes in one
// transaction: a line that cannot be read leaves every table as it was.
namespace prices {

enum class ContractFile { Ncdex, Mcx, Tavro };

// The contracts of one expiry date that an expiry roll-over replaces: removed
// for the exchange first, in the import's own transaction.
struct ExpiryCleanup {
    QString exchange;
    QDate newExpiry; // invalid: no clean-up
};

struct ContractImport {
    ContractFile file = ContractFile::Mcx;
    QString path;
    QString businessDate;     // dd-mm-yyyy: only contracts expiring after it are added
    bool seedMcxPrices = false; // MCX: replace the MCX prices by one empty row per contract line
    ExpiryCleanup cleanup;
    // The day-start run's load: MCX futures (FUTCOM, FUTIDX) only, every
    // NCDEX contract as 'FF', no prices touched, and only contracts expiring
    // after `expiringAfter` added (the business date is not read).
    bool dayStart = false;
    QDate expiringAfter;
};

struct ImportResult {
    bool noFileName = false; // "Specify the file to import.": nothing was done
    qint64 count = 0;        // what the count box shows
    qint64 replaced = 0;     // repeated price lines that replaced an earlier one
};

// Throws DbError for a file that cannot be read, a bad line (naming it), a
// bad business date or a database error; nothing is written then.
ImportResult importContracts(Con3& con, const ContractImport& run, const ImportHooks& hooks = {});

// Used by every import of the screen, inside its transaction.
void applyCleanup(Con3& con, const ExpiryCleanup& cleanup);

} // namespace prices
