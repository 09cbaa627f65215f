/*
 * Finds symbols with more than one priced row in an expiry month, and deletes the symbol and
 * expiry pairs a caller chooses. The search lets the database count rows per exact expiry, adds
 * those counts up by month in memory, and then returns to the single expiries of each month that
 * stood out. The search only reads; the deletion is a separate call with its own list.
 */
#include "margin/riskfiles/expirycheck.h"

#include "foundation/con3.h"
#include "margin/riskfiles/paramrow.h"

#include <map>
#include <set>
#include <tuple>

namespace riskfiles {

namespace {

// NULL is a value of its own in a grouping, as GROUP BY has it.
using GroupValue = std::optional<QString>;

GroupValue groupValue(const QVariant& v)
{
    return v.isNull() ? GroupValue() : GroupValue(v.toString());
}

} // namespace

QList<SymbolExpiry> findDoubleExpiries(Con3& con, const QString& exchange)
{
    const ParamTable table = tableForExchange(exchange);
    // Only the NCDEX table is grouped by strike and option type. For the other table the query
    // selects two NULLs in their place, so the row count stays at position 5.
    const bool byStrike = table == ParamTable::Ncdex;
    // Priced rows per exact expiry from the database; the months are grouped
    // here, which keeps the statement the same on every engine.
    QSqlQuery q = con.exec(QStringLiteral("SELECT SYMBOL, INDEXTYPE, EXPDATE, %1, COUNT(*) FROM %2 "
                                          "WHERE EXPDATE IS NOT NULL AND PRICE <> 0 "
                                          "GROUP BY SYMBOL, INDEXTYPE, EXPDATE%3")
                               .arg(byStrike ? QStringLiteral("STRIKEPRICE, CALLPUTFLAG") : QStringLiteral("NULL, NULL"),
                                    tableName(table),
                                    byStrike ? QStringLiteral(", STRIKEPRICE, CALLPUTFLAG") : QString()));
    struct Entry {
        QString symbol;
        QString indexType;
        QDate expiry;
        qint64 rows;
        GroupValue strike, callPut;
    };
    using Month = std::tuple<QString, QString, int, int>;
    using Group = std::tuple<QString, QString, int, int, GroupValue, GroupValue>;
    std::vector<Entry> entries;
    std::map<Group, qint64> groups;
    while (q.next()) {
        Entry e;
        e.symbol = q.value(0).toString();
        e.indexType = q.value(1).toString();
        e.expiry = Con3::toDate(q.value(2));
        // Strikes compare by value whatever their stored spelling.
        e.strike = q.value(3).isNull() ? GroupValue() : GroupValue(QString::number(q.value(3).toDouble(), 'g', 15));
        e.callPut = groupValue(q.value(4));
        e.rows = q.value(5).toLongLong();
        // A NULL symbol or instrument type never matches a group.
        if (q.value(0).isNull() || q.value(1).isNull())
            continue;
        // One row expiring on the 20th and one on the 31st of the same month add up to 2. Rows
        // that share one expiry add up in the same way.
        groups[{e.symbol, e.indexType, e.expiry.year(), e.expiry.month(), e.strike, e.callPut}] += e.rows;
        entries.push_back(std::move(e));
    }
    // Strike and option type are dropped here, so one group with several rows marks the whole
    // month for its symbol and instrument type.
    std::set<Month> doubled;
    for (const auto& [g, rows] : groups)
        if (rows > 1)
            doubled.insert({std::get<0>(g), std::get<1>(g), std::get<2>(g), std::get<3>(g)});
    // The set removes pairs that recur under several strikes or instrument types, and gives the
    // order by symbol and then expiry.
    std::set<std::pair<QString, QDate>> result;
    for (const Entry& e : entries)
        if (doubled.count({e.symbol, e.indexType, e.expiry.year(), e.expiry.month()}))
            result.insert({e.symbol, e.expiry});
    QList<SymbolExpiry> list;
    for (const auto& [symbol, expiry] : result)
        list.append({symbol, expiry});
    return list;
}

void deleteExpiries(Con3& con, const QList<ExpiryDeletion>& deletions)
{
    Transaction t(con);
    for (const ExpiryDeletion& d : deletions)
        con.exec(QStringLiteral("DELETE FROM %1 WHERE SYMBOL = ? AND EXPDATE = %2")
                     .arg(tableName(tableForExchange(d.exchange)), con.dateParameter()),
                 {d.symbol, d.expiry});
    // Reached only when every deletion has run; an exception before it leaves nothing committed.
    t.commit();
}

} // namespace riskfiles
