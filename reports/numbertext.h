#pragma once
#include "foundation/decimal.h"

#include <QString>
#include <QVariant>
#include <optional>

// Numbers of message texts, read exactly from either engine and written in
// general form: no separators, no padding, a "-" when negative, and as many
// decimals as the value has.
namespace reports {

using Decimal = std::optional<decimal::Number>; // none: NULL

// The value of a database number (a double, an integer or a numeric text).
// Throws DbError for a value that is no number.
Decimal DecimalOf(const QVariant& value);
// "" for NULL.
QString GeneralText(const Decimal& value);
// Exactly `places` decimals, halves away from zero; NULL as 0.
QString FixedText(const Decimal& value, int places);
// The value rounded to `places` decimals, halves away from zero.
Decimal Rounded(const Decimal& value, int places);
// Sums and a quotient that keep NULL as SQL does: a sum of nothing but NULLs
// is NULL, a quotient with a NULL is NULL. Division by zero throws DbError.
Decimal Plus(const Decimal& sum, const Decimal& term);
Decimal Minus(const Decimal& a, const Decimal& b);
Decimal Quotient(const Decimal& a, const Decimal& b);
int Sign(const Decimal& value); // 0 for NULL

} // namespace reports
