#pragma once
#include "daystart/ledger.h"

#include <QString>
#include <vector>

namespace daystart {

class BackOfficeLink;

// Owners of the back-office tables: the ledger is named with `schemaOwner`,
// the others with `linkSchema` (the desk's start-up sets both).
struct BackOfficeOwners {
    QString linkSchema;
    QString schemaOwner;
};

struct BackOfficeDepositParts {
    bool includeMargin = false; // keep the ledger's margin entries (F&OMAR, F&OADMG)
    bool addAdjustAmt = false;  // add the client's ADJUSTAMT to each of its balances
    bool cashMarginAC = false;  // add the client's cash-margin account balances
    bool secValue = false;      // add the value of the client's deposited securities
    QString ignoreCodes;        // client codes split at ",", compared as written
};

// One row per exchange and client: the ledger balance of the clients of the
// group "Sundry Debtors/Creditors" (balances other than 0), plus the parts
// asked for. Throws DbError.
std::vector<DepositRow> ReadBackOfficeDeposits(BackOfficeLink& link, const BackOfficeOwners& owners,
                                               const BackOfficeDepositParts& parts);

// One row per client under "MCX": over its exchanges whose balance to date
// is not 0, the sum of the lower of that balance and the balance with later
// dates included. Throws DbError.
std::vector<DepositRow> ReadLeastDeposits(BackOfficeLink& link, const BackOfficeOwners& owners, bool includeMargin);

// Every client's short code per exchange, from PARTYMST_FIXES.
std::vector<ShortCode> ReadShortCodes(BackOfficeLink& link, const QString& linkSchema);

} // namespace daystart
