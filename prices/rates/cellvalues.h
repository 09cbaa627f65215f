#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// Reading the cells of rate workbooks the way the rate readers need them.
namespace prices::rates {

// The cell as text: numbers in their shortest form (2500, 2500.5), dates
// as yyyy-MM-dd; empty for NULL.
QString cellText(const QVariant& cell);

// A date cell, a day number, or text that reads as a date: day, month
// (number or English three-letter name) and year (two digits are of this
// century) with -, /, . or blanks between them or none (16MAR2010), or
// yyyy-mm-dd. Nothing otherwise.
std::optional<QDate> cellDate(const QVariant& cell);

// A number cell, or text that is a number whole (blanks around it allowed).
std::optional<double> cellNumber(const QVariant& cell);

// The number the cell's text begins with, 0 when it begins with none
// ("12.5 Rs" -> 12.5, "-" -> 0); a number cell as it is.
double leadingNumber(const QVariant& cell);

// "FUTCOM", the symbol and the expiry as DDMONYYYY, upper case.
QString futuresName(const QString& symbol, const QDate& expiry);
// The expiry a contract name ends with (DDMONYYYY), nothing when its last
// nine characters are no such date.
std::optional<QDate> expiryOfName(const QString& contractName);

} // namespace prices::rates
