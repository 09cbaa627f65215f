/*
 * Derives the table name from the exchange code and the date and hands it to the TradeRows base,
 * so that a DayTable exists only with a name that passed the checks.
 */
#include "capture/daytable.h"

#include "foundation/con3.h"

#include <QRegularExpression>

namespace capture {
namespace {

QString dayTableName(Exchange exchange, const QDate& workDate)
{
    if (!workDate.isValid())
        throw DbError(QStringLiteral("The working date is not set"));
    const QString name = capture::exchangeCode(exchange) + workDate.toString(QStringLiteral("ddMMyyyy"));
    // A valid date can still fail here: a year before 1 is written with a minus sign.
    static const QRegularExpression pattern(QStringLiteral("^(MCX|NCDEX|TAVRO)[0-9]{8}$"));
    if (!pattern.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid day's table name %1").arg(name));
    return Con3::checkedIdentifier(name);
}

} // namespace

DayTable::DayTable(Exchange exchange, const QDate& workDate)
    : TradeRows(exchange, dayTableName(exchange, workDate)), m_workDate(workDate)
{
}

} // namespace capture
