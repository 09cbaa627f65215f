/*
 * Steps from a date one day at a time, querying HOLIDAY for every day that is not a Sunday, until
 * a working day turns up.
 */
#include "foundation/workdays.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

namespace {

bool isWorkingDay(Con3& con, const QDate& day)
{
    if (day.dayOfWeek() == Qt::Sunday)
        return false;
    return !con.exists("SELECT 1 FROM HOLIDAY WHERE HDATE = ?", {day});
}

} // namespace

QString PrevWorkDay(Con3& con, const QDate& date)
{
    QDate day = date.addDays(-1);
    while (!isWorkingDay(con, day))
        day = day.addDays(-1);
    return dates::toDmy(day);
}

QDate NextWorkDay(Con3& con, const QDate& date, int days)
{
    // With `days` 0, a working `date` comes back unchanged.
    QDate day = date.addDays(days);
    while (!isWorkingDay(con, day))
        day = day.addDays(1);
    return day;
}
