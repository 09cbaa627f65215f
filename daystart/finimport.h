#pragma once
#include "daystart/depositfile.h"

#include <QDate>
#include <QString>
#include <functional>

class Con3;

// The financial import screen's run: the ledger rows that the layout covers
// (every row for Dovrel and Marvik, the "NSE" rows for Nse CASH) replaced by
// one row per client line of the file, dated `balanceDate`. A Marvik client
// on several lines keeps the last of them. The file is read whole before the
// ledger is touched, and replaced in one transaction.
namespace daystart {

struct FinancialImportProgress {
    std::function<void(const QString&)> status;  // "Deleting Previous Financial", "Importing For Client ..."
    std::function<void(int)> records;            // rows written so far
};

// Returns the rows written. Throws DbError; the ledger is then unchanged.
int ImportFinancialFile(Con3& con, const QString& path, DepositLayout layout, const QDate& balanceDate,
                        const FinancialImportProgress& progress = {});

} // namespace daystart
