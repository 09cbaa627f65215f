#pragma once
#include <QString>
#include <QStringView>

// Decimal rounding as the original asked of its database: the value is taken
// as its decimal text of at most 15 significant digits and rounded there, so
// 2.675 to 2 places gives 2.68 (binary rounding would give 2.67).
namespace rounding {

// Halves away from zero (the database's round()).
double halfAwayFromZero(double x, int places);
// Halves to the even digit (grid totals, file readers).
double halfToEven(double x, int places);

} // namespace rounding

// The leading numeric part of a text, 0 when there is none (" 12.5abc" -> 12.5).
double leadingNumber(QStringView text);
