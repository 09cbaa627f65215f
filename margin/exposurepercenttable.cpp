/*
 * Moves exposure percentages between COMTMPER and the entry grid. Reading gives rows in ROW_ID
 * order; saving takes the grid's lines plus the ids to delete and returns ids for the lines, so
 * new rows can be updated by id on the next save.
 */
#include "margin/exposurepercenttable.h"

#include "foundation/columnscale.h"
#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QSqlQuery>

namespace margin {

std::vector<ExposurePercent> ReadExposurePercents(Con3& con, const QString& prefix)
{
    // A prefix compared as text: "%" and "_" typed in the box are no wildcards.
    QSqlQuery q = prefix.isEmpty()
        ? con.exec("SELECT ROW_ID, INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE, EXPIRYDATE FROM COMTMPER ORDER BY ROW_ID")
        : con.exec("SELECT ROW_ID, INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE, EXPIRYDATE FROM COMTMPER "
                   "WHERE SUBSTR(INSTRUMENT, 1, ?) = ? ORDER BY ROW_ID",
                   {static_cast<int>(prefix.size()), prefix});
    std::vector<ExposurePercent> rows;
    while (q.next()) {
        ExposurePercent e;
        e.id = q.value(0).toLongLong();
        e.instrument = q.value(1).toString();
        // NULL stays "none" here instead of turning into 0.
        if (!q.value(2).isNull())
            e.lotSize = q.value(2).toDouble();
        if (!q.value(3).isNull())
            e.percent = q.value(3).toDouble();
        e.exchange = q.value(4).toString();
        e.expiry = Con3::toDate(q.value(5));
        rows.push_back(std::move(e));
    }
    return rows;
}

std::vector<std::optional<qint64>> SaveExposurePercents(Con3& con, const std::vector<ExposurePercentLine>& lines,
                                                        const QList<qint64>& removed)
{
    std::vector<std::optional<qint64>> ids;
    ids.reserve(lines.size());
    // Rounds each number to its column's scale before it is written.
    const ColumnScale stored(con, QStringLiteral("COMTMPER"));
    Transaction tx(con);
    for (const ExposurePercentLine& line : lines) {
        if (line.instrument.isEmpty()) {
            // A placeholder keeps ids[i] belonging to lines[i]. A loaded row whose instrument was
            // blanked is neither updated nor deleted here; deletion goes through `removed`.
            ids.push_back(std::nullopt);
            continue;
        }
        const double lotSize = stored(QStringLiteral("LOTSIZE"), line.lotSize);
        const double percent = stored(QStringLiteral("MTMVALPER"), line.percent);
        if (line.id) {
            // By the row's own id: a line never writes over another row.
            con.exec("UPDATE COMTMPER SET INSTRUMENT = ?, LOTSIZE = ?, MTMVALPER = ? WHERE ROW_ID = ?",
                     {line.instrument, lotSize, percent, *line.id});
            ids.push_back(line.id);
            continue;
        }
        const QVariant id = con.scalar("INSERT INTO COMTMPER (INSTRUMENT, LOTSIZE, MTMVALPER) VALUES (?, ?, ?) "
                                       "RETURNING ROW_ID",
                                       {line.instrument, lotSize, percent});
        // Throwing here leaves before the commit, so earlier lines of this save are not kept
        // either.
        if (!id.isValid())
            throw DbError(QStringLiteral("The new exposure margin row of %1 got no row id").arg(line.instrument));
        ids.push_back(id.toLongLong());
    }
    for (qint64 id : removed)
        con.exec("DELETE FROM COMTMPER WHERE ROW_ID = ?", {id});
    // Updates, inserts and deletions take effect together at this point.
    tx.commit();
    return ids;
}

double cellNumber(const QString& text)
{
    // Works on a copy, as blanks are removed in place before the leading number is read.
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    compact.remove(QLatin1Char('\t'));
    return leadingNumber(compact);
}

} // namespace margin
