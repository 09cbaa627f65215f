#pragma once
#include "foundation/context/edition.h"

#include <QString>

class Con3;
class ReadHelpers;

struct ClientSummaryOptions {
    QString clientCode;             // "Code" box: only this client when not empty
    bool activeClientsOnly = true;  // "Active Clients Only"
    Edition edition;
};

// Rebuilds LIVEMARGIN (per client and exchange: SPAN less benefit, exposure,
// ledger balance, MTM) and CLIENT_SUMM (one row per client: deposits,
// margins, MTM and nets per exchange, totals and percentages) from
// SYMBOLMARGIN, NETPOS and PARTYTRN, both in one transaction, so that the two
// always belong to the same cycle. A percentage whose divisor is 0 is 0.
// With `helpers`, both tables' rows are worked out in runs of clients on
// their connections before the transaction, and stored in it. Throws
// DbError.
void BuildLiveMarginAndSummary(Con3& con, const ClientSummaryOptions& options, ReadHelpers* helpers = nullptr);
