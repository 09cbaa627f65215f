#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Date texts of files, screens and contract names. Parsed and formatted with a
// fixed English month table, never the locale, so a desk set to another
// language reads the exchanges' files the same way.
namespace dates {

// Masks understood (case of the mask letters does not matter for MON):
//   dd-mm-yyyy, DDMONYYYY, DD-MON-YYYY, DD/MM/YYYY, MON DD YYYY, yyyy-mm-dd,
//   dd MON yyyy hh:mm:ss (date-time)
std::optional<QDate> parse(const QString& text, const QString& mask);
std::optional<QDateTime> parseDateTime(const QString& text, const QString& mask);
QString format(const QDate& date, const QString& mask);

// Three-letter English month abbreviation, upper case ("JAN"); 1-based.
QString monthAbbrev(int month);
// 1..12 for an English abbreviation in any case, 0 when unknown.
int monthFromAbbrev(const QString& abbrev);

// The working-date text form used across the desk.
inline QString toDmy(const QDate& d) { return format(d, "dd-mm-yyyy"); }
inline std::optional<QDate> fromDmy(const QString& t) { return parse(t, "dd-mm-yyyy"); }

} // namespace dates

namespace dates {

// A date typed without separators becomes dd-mm-yyyy: six digits get "20"
// before the year. A text whose third character is "-" is left as it stands.
QString normaliseTyped(const QString& text);
// True for a real date written dd-mm-yyyy.
bool isDayMonthYear(const QString& text);

} // namespace dates
