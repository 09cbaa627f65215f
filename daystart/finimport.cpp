#include "daystart/finimport.h"

#include "daystart/ledger.h"
#include "foundation/dberror.h"

#include <QHash>

namespace daystart {
namespace {

// A Marvik line removes every earlier row of its client, so the last line of
// a client with a balance is the one that stays, where its first line stood.
std::vector<DepositRow> lastLinePerClient(const std::vector<DepositLine>& lines)
{
    QHash<QString, size_t> at;
    std::vector<DepositRow> rows;
    for (const DepositLine& line : lines) {
        DepositRow row{line.exchange, line.client, line.balance};
        const auto seen = at.constFind(line.client);
        if (seen != at.cend()) {
            rows[*seen] = std::move(row);
            continue;
        }
        at.insert(line.client, rows.size());
        rows.push_back(std::move(row));
    }
    return rows;
}

int importFile(Con3& con, const QString& path, DepositLayout layout, const QDate& balanceDate,
               const FinancialImportProgress& progress)
{
    const std::vector<DepositLine> lines = ReadDepositFile(path, ScreenRecordRules(layout));

    DepositWrite write;
    write.date = balanceDate;
    write.replaces = layout == DepositLayout::NseCash ? LedgerScope::exchangeOnly(QStringLiteral("NSE"))
                                                      : LedgerScope::everything();
    if (layout == DepositLayout::Marvik) {
        write.rows = lastLinePerClient(lines);
    } else {
        write.rows.reserve(lines.size());
        for (const DepositLine& line : lines)
            write.rows.push_back({line.exchange, line.client, line.balance});
    }
    if (progress.status)
        progress.status(QStringLiteral("Deleting Previous Financial"));
    // "Records" counts the client lines imported, as the screen always has;
    // a Marvik client on two lines counts twice but keeps one row.
    WriteDeposits(con, write, [&](int count, const QString& client) {
        if (progress.status)
            progress.status(QStringLiteral("Importing For Client ") + client);
        if (progress.records)
            progress.records(count);
    });
    const int imported = int(lines.size());
    if (progress.records && imported > 0)
        progress.records(imported);
    return imported;
}

} // namespace

int ImportFinancialFile(Con3& con, const QString& path, DepositLayout layout, const QDate& balanceDate,
                        const FinancialImportProgress& progress)
{
    if (!balanceDate.isValid())
        throw DbError(QStringLiteral("The date of the balances is not a date"));
    return namingFile(path, [&] { return importFile(con, path, layout, balanceDate, progress); });
}

} // namespace daystart
