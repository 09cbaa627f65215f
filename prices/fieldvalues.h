#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

class DelimitedFile;

// Values of the fields of an exchange's file line. A field that cannot be
// read stops the import with the file, the line and what was wrong.
namespace prices {

// A number written plainly ("12", "-3.50", "1e3"), blanks around it allowed.
std::optional<double> readNumber(QByteArrayView text);

// NULL when the field is empty, else its number.
QVariant numberOrNull(const DelimitedFile& line, qsizetype field, const QString& what);
// A number that must be there.
double requiredNumber(const DelimitedFile& line, qsizetype field, const QString& what);
// A whole number (tokens, scrip codes); NULL when empty.
QVariant wholeNumberOrNull(const DelimitedFile& line, qsizetype field, const QString& what);
// The number the field begins with, 0 when it begins with none.
double leadingNumberOf(const DelimitedFile& line, qsizetype field);

using DateReader = std::optional<QDate> (*)(QByteArrayView);
// A date that must be there, read by `reader`.
QDate requiredDate(const DelimitedFile& line, qsizetype field, DateReader reader, const QString& what);
// NULL when the field is empty.
QVariant dateOrNull(const DelimitedFile& line, qsizetype field, DateReader reader, const QString& what);

// NULL for an empty text, as the back office's database stores ''.
QVariant textOrNull(const QString& text);

} // namespace prices
