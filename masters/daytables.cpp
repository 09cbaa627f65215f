/*
 * Lists and drops the per-day tables of one exchange, with a single test deciding what counts as
 * an old one. Both entry points turn the exchange code into its enum value first and then put each
 * name through oldDayTableDate, so a name that could not be listed cannot be dropped either. The
 * dates to spare are passed in on each call, so a list read earlier is judged again by the dates
 * given to the drop.
 */
#include "masters/daytables.h"

#include "capture/daytable.h"
#include "foundation/con3.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace masters {
namespace {

std::optional<capture::Exchange> exchangeOf(const QString& code)
{
    for (capture::Exchange e : {capture::Exchange::Mcx, capture::Exchange::Ncdex, capture::Exchange::Tavro}) {
        if (capture::exchangeCode(e) == code)
            return e;
    }
    return std::nullopt;
}

// The date of an old day table of the exchange whose name is `name`, or
// none when the name is no such table.
std::optional<QDate> oldDayTableDate(capture::Exchange exchange, const QString& name, const QDate& workDate,
                                     const QDate& today)
{
    const QString code = capture::exchangeCode(exchange);
    if (!name.startsWith(code) || name.size() != code.size() + 8)
        return std::nullopt;
    // MCX05012024 has eight characters after the code, "05012024", read as 5 January 2024.
    // MCX31022024 has the right length but gives an invalid date and is turned down.
    const QDate date = QDate::fromString(name.mid(code.size()), QStringLiteral("ddMMyyyy"));
    if (!date.isValid() || date == workDate || date == today)
        return std::nullopt;
    // The name the readers give that day's table, and nothing else.
    if (capture::DayTable(exchange, date).name() != name)
        return std::nullopt;
    return date;
}

capture::Exchange checkedExchange(const QString& exchangeCode)
{
    const auto exchange = exchangeOf(exchangeCode);
    if (!exchange)
        throw DbError(QStringLiteral("Unknown exchange %1").arg(exchangeCode));
    return *exchange;
}

} // namespace

bool IsYearText(const QString& year)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    return digits.match(year).hasMatch();
}

QStringList ListDayTables(Con3& con, const QString& exchangeCode, const QString& year, const QDate& workDate,
                          const QDate& today)
{
    const capture::Exchange exchange = checkedExchange(exchangeCode);
    if (!IsYearText(year))
        throw DbError(QStringLiteral("The year \"%1\" is not one to four digits").arg(year));
    // The date stands first in the pair, so the sort goes by day: MCX31012024 comes before
    // MCX01022024, which plain text order would reverse.
    std::vector<std::pair<QDate, QString>> found;
    for (const QString& name : con.tableNames()) {
        const auto date = oldDayTableDate(exchange, name, workDate, today);
        // The year is matched as a suffix: "2024" takes one year, while "4" takes 2014 and 2024
        // alike.
        if (date && name.endsWith(year))
            found.emplace_back(*date, name);
    }
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& [date, name] : found)
        names << name;
    return names;
}

void DropDayTables(Con3& con, const QString& exchangeCode, const QStringList& tables, const QDate& workDate,
                   const QDate& today)
{
    const capture::Exchange exchange = checkedExchange(exchangeCode);
    for (const QString& name : tables) {
        if (!oldDayTableDate(exchange, name, workDate, today))
            throw DbError(QStringLiteral("%1 is not an old day table of %2: not dropped").arg(name, exchangeCode));
        try {
            con.dropTable(name);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("DROP TABLE %1 failed: %2").arg(name, e.message()));
        }
    }
}

} // namespace masters
