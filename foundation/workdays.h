#pragma once
#include <QDate>
#include <QString>

class Con3;

// Working days: every day but Sundays and the dates listed in HOLIDAY.
// Saturday is a working day.

// The nearest working day strictly before `date`, as dd-mm-yyyy.
QString PrevWorkDay(Con3& con, const QDate& date);
// The first working day on or after `date` plus `days` days.
QDate NextWorkDay(Con3& con, const QDate& date, int days);
