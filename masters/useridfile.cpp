/*
 * Loads the user-ID file into COBRANCHFILE in two steps: readUserIdFile checks the lines and
 * gathers the rows in memory, then replaceUserIds swaps the table's contents in one transaction. A
 * fault in a line throws before the table is touched, and the lock is held only for the second
 * step.
 */
#include "masters/useridfile.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/delimitedfile.h"
#include "masters/userids.h"

#include <QHash>

namespace masters {

namespace {

constexpr qint64 kProgressEvery = 1000;
// Positions both in the file and in a row read, so the order must match userIdFileColumns().
// FixedFields counts the entries before it, 6, and is also where the ID name lands in a row.
enum Field { Exchange, UserId, ClientId, RecordType, Station, ProClient, FixedFields };

} // namespace

const QStringList& userIdFileColumns()
{
    static const QStringList columns = {"EXCHANGE", "BRANCHCODE", "CLIENTID", "RECORDTYPE",
                                        "STATION",  "PROCLIENT",  "IDNAME"};
    return columns;
}

std::vector<QVariantList> readUserIdFile(Con3& con, const QString& path, const UserIdFileLayout& layout,
                                         const UserIdLineCount& progress)
{
    if (layout.idNameField < 0)
        throw DbError(QStringLiteral("The ID name field of the user-ID file cannot be %1").arg(layout.idNameField));
    // With idNameField 6 a line needs 7 fields; with 2 it still needs the 6 fixed ones.
    const qsizetype needed = std::max<qsizetype>(FixedFields, layout.idNameField + 1);
    const RowFit fit(changedLimits(con, QStringLiteral("COBRANCHFILE")), userIdFileColumns());

    DelimitedFile file(path, ',');
    file.open();
    std::vector<QVariantList> rows;
    // Mapping lines by exchange and user id: the trade readers take one
    // code for each.
    QHash<QString, qint64> mappingLine;
    while (file.next()) {
        file.need(needed);
        QVariantList row;
        row.reserve(FixedFields + 1);
        for (int f = Exchange; f < FixedFields; ++f)
            row << file.text(f);
        row << file.text(layout.idNameField);
        if (const auto problem = fit.problem(row))
            file.fail(*problem);
        if (file.raw(RecordType).isEmpty()) {
            // The separator keeps apart pairs that would join to the same text, such as "AB" with
            // "C" and "A" with "BC".
            const QString key = row[Exchange].toString() + QChar(0x1f) + row[UserId].toString();
            if (const auto seen = mappingLine.constFind(key); seen != mappingLine.cend())
                file.fail(QStringLiteral("the user id \"%1\" of %2 is mapped on line %3 already; the trade readers "
                                         "take one code for it")
                              .arg(row[UserId].toString(), row[Exchange].toString())
                              .arg(*seen));
            mappingLine.insert(key, file.lineNumber());
        }
        rows.push_back(std::move(row));
        if (progress && file.lineNumber() % kProgressEvery == 0)
            progress(qint64(rows.size()));
    }
    if (rows.empty())
        throw DbError(QStringLiteral("Line 1 of %1: the file is empty; nothing was imported").arg(path));
    // Reports the total, which need not fall on a multiple of 1000.
    if (progress)
        progress(qint64(rows.size()));
    return rows;
}

void replaceUserIds(Con3& con, const std::vector<QVariantList>& rows)
{
    Transaction tx(con);
    // The same lock as in saveUserId, taken before the delete so that a save cannot come between
    // it and the new rows.
    con.lockExclusive(kUserIdsLock);
    con.exec(QStringLiteral("DELETE FROM COBRANCHFILE"));
    const std::unique_ptr<BulkInserter> out = con.bulkInsert(QStringLiteral("COBRANCHFILE"), userIdFileColumns());
    for (const QVariantList& row : rows)
        out->addRow(row);
    out->finish();
    tx.commit();
}

qint64 importUserIdFile(Con3& con, const QString& path, const UserIdFileLayout& layout,
                        const UserIdLineCount& progress)
{
    const std::vector<QVariantList> rows = readUserIdFile(con, path, layout, progress);
    replaceUserIds(con, rows);
    return qint64(rows.size());
}

} // namespace masters
