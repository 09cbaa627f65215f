#include "daystart/daywipe.h"

#include "capture/daysteps.h"
#include "capture/daytable.h"
#include "foundation/con3.h"

#include <algorithm>
#include <vector>

namespace daystart {
namespace {

// The day tables of both dates: after midnight a desk still works on the
// day before, and that day's table must go with its trades, or the trades
// it remembers would never be stored again. In the order of their names, the
// order every desk locks them in.
std::vector<capture::DayTable> dayTables(const QDate& workDate, const QDate& clockDate)
{
    QList<QDate> dates{workDate};
    if (clockDate != workDate)
        dates << clockDate;
    std::vector<capture::DayTable> tables;
    for (const QDate& date : dates) {
        for (capture::Exchange exchange : {capture::Exchange::Mcx, capture::Exchange::Ncdex, capture::Exchange::Tavro})
            tables.emplace_back(exchange, date);
    }
    std::sort(tables.begin(), tables.end(),
              [](const capture::DayTable& a, const capture::DayTable& b) { return a.name() < b.name(); });
    return tables;
}

} // namespace

const QStringList& wipedTables()
{
    static const QStringList tables{"COTRNMAST",  "CODAILYPRICE", "NETPOS",
                                    "PARTYTRN",   "SYMBOLMARGIN", "LIVEMARGIN",
                                    "FOMARGIN",   "REPCAT$_PARAM_FILE", "REPCAT$_PARAM_FILE_NCDEX"};
    return tables;
}

void WipeDayData(Con3& con, WipeScope scope, const QDate& workDate, const QDate& clockDate)
{
    const std::vector<capture::DayTable> days = dayTables(workDate, clockDate);
    Transaction tx(con);
    // A capture holds its day's lock from its first look at the day table to
    // its commit: taken first, so that no capture is halfway through a table
    // about to go, and in the order captures take them.
    for (const capture::DayTable& day : days)
        capture::lockDay(con, day);
    for (const capture::DayTable& day : days)
        if (con.tableExists(day.name()))
            con.dropTable(day.name());
    if (scope == WipeScope::Everything) {
        for (const QString& table : wipedTables())
            con.truncateTable(table);
    } else {
        // An empty status counts as none, as the original database stored ''.
        con.exec(QStringLiteral("DELETE FROM COTRNMAST WHERE TRADESTATUS <> '13' AND TRADESTATUS <> ''"));
    }
    tx.commit();
}

ClearDayDataResult ClearDayData(Con3& con, const QDate& workDate, const QDate& clockDate,
                                const std::function<bool(const QString&)>& confirm)
{
    if (!confirm || !confirm(kClearDayDataQuestion))
        return {};
    try {
        WipeDayData(con, WipeScope::Everything, workDate, clockDate);
    } catch (const DbError& e) {
        return {false, e.message()};
    }
    return {true, {}};
}

} // namespace daystart
