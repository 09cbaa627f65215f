#pragma once
#include "foundation/gridrows.h"
#include "foundation/context/edition.h"

#include <QList>
#include <QString>
#include <QVariantList>

class Con3;

// The clients over their limit, as the margin-exceeded panel lists them:
// code, name, deposit, margin (or profit/loss), limit % and used %.
struct MarginExceeded {
    // The DOVR, KELDAN and ED K editions list clients by their loss against
    // the ledger instead of their margin against deposit and profit/loss.
    bool lossVariant = false;
    GridRows rows; // 6 columns
};

// True for the editions whose panel lists losses.
bool ListsLosses(const Edition& edition);

// Runs the edition's query over LIVEMARGIN and PARTYMST. A client with
// margin and no deposit left (deposit plus profit/loss at or below 0) counts
// as 100 % used. Throws DbError.
MarginExceeded ReadMarginExceeded(Con3& con, const Edition& edition);
