/*
 * Splits the clients into ranges of codes and reads the rows of one range on a helper connection.
 * bounds() picks the cuts; condition() or runApart() turns a cut list and a run number into a
 * WHERE condition, the two differing in where clients without a code go. Every run of one job has
 * to use the same cut list and the same one of these two functions, or clients are missed or read
 * twice.
 */
#include "riskdesk/clientslices.h"

#include "foundation/con3.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <memory>

namespace clientslices {

QVariantList bounds(Con3& con, int slices)
{
    QStringList codes;
    QSqlQuery q = con.exec(QStringLiteral("SELECT PAR_CODE FROM PARTYMST WHERE PAR_CODE IS NOT NULL ORDER BY %1")
                               .arg(con.bytewiseExpr(QStringLiteral("PAR_CODE"))));
    while (q.next())
        codes << q.value(0).toString();
    QVariantList cuts;
    // At least ten codes a run are wanted: 4 slices need 40 codes, and with 39 no cuts are given.
    if (slices < 2 || codes.size() < slices * 10)
        return cuts;
    // Cut i is the first code of run i: 100 codes in 4 slices are cut at positions 25, 50 and 75,
    // counted from 0.
    for (int i = 1; i < slices; ++i)
        cuts << codes[qsizetype(codes.size() * i / slices)];
    return cuts;
}

int runsApart(const QVariantList& bounds)
{
    // Three cuts make four ranges, and the run for NULL codes makes five.
    return int(bounds.size()) + 2;
}

QString runApart(const Con3& con, const QString& codes, int i, const QVariantList& bounds, QVariantList* params)
{
    // NULL meets neither >= nor <, so the run after the last range asks for it by name.
    if (i == bounds.size() + 1)
        return QStringLiteral("%1 IS NULL").arg(codes);
    const QString column = con.bytewiseExpr(codes);
    const auto value = [&](const QVariant& bound) {
        if (!params)
            return con.textLiteral(bound.toString());
        *params << bound;
        return QStringLiteral("?");
    };
    // The lower bound counts in and the upper one does not, so a code equal to a cut falls only in
    // the run it starts. The lower bound is added first, which keeps the values in the order of
    // their question marks.
    QStringList parts;
    if (i > 0)
        parts << QStringLiteral("%1 >= %2").arg(column, value(bounds[i - 1]));
    if (i < bounds.size())
        parts << QStringLiteral("%1 < %2").arg(column, value(bounds[i]));
    return parts.join(QStringLiteral(" AND "));
}

QString condition(const Con3& con, const QString& codes, int i, const QVariantList& bounds, QVariantList& params)
{
    const QString range = runApart(con, codes, i, bounds, &params);
    // The brackets keep the OR together when a caller joins this with other conditions by AND.
    return i == 0 ? QStringLiteral("(%1 OR %2 IS NULL)").arg(range, codes) : range;
}

std::vector<QVariantList> readRows(Con3& helper, const QString& sql, const QVariantList& params)
{
    // The runs are the parallel work.
    helper.withoutOwnWorkers();
    QSqlQuery q = helper.prepare(sql);
    // Set before the statement runs, as the policy does not affect a query that is already active.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    Con3::execPrepared(q, params);
    std::vector<QVariantList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        rows.push_back(std::move(row));
    }
    // next() returns false at the end and on an error alike; without this check a run cut short
    // would pass for a whole one.
    Con3::checkRowsEnded(q);
    return rows;
}

void RunRows::writeTo(BulkInserter& out) const
{
    // readRun() fills only one of the two parts, so no order between streamed and single rows is
    // at stake.
    text.writeTo(out);
    for (const QVariantList& row : values)
        out.addRow(row);
}

RunRows readRun(Con3& helper, const QString& select, int columns)
{
    const std::unique_ptr<BulkReader> stream = helper.bulkRead(select);
    if (!stream)
        return {BulkTextRows(), readRows(helper, select, {})};
    RunRows rows{BulkTextRows(columns), {}};
    rows.text.readAll(*stream);
    return rows;
}

} // namespace clientslices
