#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

class Con3;

// The trade-file readers' day tables (MCX05012024, ...) pile up, one per
// exchange and day; old ones are listed here and dropped.
namespace masters {

// Whether `year` can name the years of day tables: one to four digits.
bool IsYearText(const QString& year);

// The day tables of `exchangeCode` ("MCX", "NCDEX", "TAVRO") whose date
// digits end with `year`, oldest first. Only names that are exactly the
// exchange code and a real date as ddmmyyyy count; the tables of the
// working date and of today are never listed, as the refresh still fills
// them. Throws DbError.
QStringList ListDayTables(Con3& con, const QString& exchangeCode, const QString& year, const QDate& workDate,
                          const QDate& today);

// Drops the listed tables in order, each after checking again that it is
// such an old day table. Stops at the first failure and throws DbError
// naming it; the tables dropped before stay dropped.
void DropDayTables(Con3& con, const QString& exchangeCode, const QStringList& tables, const QDate& workDate,
                   const QDate& today);

} // namespace masters
