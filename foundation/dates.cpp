/*
 * Converts between date texts and Qt dates by walking a mask from left to right. parse and
 * parseDateTime both let scan match the text into Fields, then leave it to QDate and QTime to
 * reject impossible values. format walks the mask the other way, writing text from a date. The
 * month table serves both directions, so names do not depend on the locale. normaliseTyped only
 * inserts separators; isDayMonthYear decides whether a text is a date.
 */
#include "foundation/dates.h"

#include <array>

namespace dates {
namespace {

constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Reads exactly `width` digits at `pos`; advances pos.
bool digits(const QString& t, int& pos, int width, int& out)
{
    // Length is checked before any character is read, and out and pos change only on success. For
    // "24" v goes 2, then 2 * 10 + 4 = 24.
    if (pos + width > t.size())
        return false;
    int v = 0;
    for (int i = 0; i < width; ++i) {
        const QChar c = t.at(pos + i);
        if (!c.isDigit())
            return false;
        v = v * 10 + c.digitValue();
    }
    out = v;
    pos += width;
    return true;
}

bool monthName(const QString& t, int& pos, int& out)
{
    if (pos + 3 > t.size())
        return false;
    out = monthFromAbbrev(t.mid(pos, 3));
    pos += 3;
    // monthFromAbbrev gives 0 for an unknown name; pos has moved by then, but scan stops at the
    // failure.
    return out != 0;
}

struct Fields {
    // Parts the mask does not name stay 0. A missing time therefore means midnight, while a
    // missing day or month makes the QDate invalid.
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};

// Walks the mask token by token; literal mask characters must match exactly.
bool scan(const QString& text, const QString& mask, Fields& f)
{
    const QString t = text.trimmed();
    int pos = 0;
    int m = 0;
    while (m < mask.size()) {
        const QString rest = mask.mid(m);
        auto tok = [&](const char* token) { return rest.startsWith(QLatin1String(token), Qt::CaseInsensitive); };
        bool ok = true;
        if (tok("yyyy")) {
            ok = digits(t, pos, 4, f.year);
            m += 4;
        } else if (tok("mon")) {
            ok = monthName(t, pos, f.month);
            m += 3;
        } else if (tok("dd")) {
            ok = digits(t, pos, 2, f.day);
            m += 2;
        } else if (rest.startsWith(QLatin1String("mm")) && m > 0 && mask.at(m - 1) == ':') {
            ok = digits(t, pos, 2, f.minute); // minutes after "hh:"
            m += 2;
        } else if (tok("mm")) {
            // Reached by an "mm" that is upper case or does not follow a colon, so "DD/MM/YYYY"
            // reads a month here. The minutes test has to come first, or "hh:mm" would overwrite
            // the month.
            ok = digits(t, pos, 2, f.month);
            m += 2;
        } else if (tok("hh")) {
            ok = digits(t, pos, 2, f.hour);
            m += 2;
        } else if (tok("ss")) {
            ok = digits(t, pos, 2, f.second);
            m += 2;
        } else {
            // The bound is tested first, as the text may end before the mask does.
            ok = pos < t.size() && t.at(pos) == mask.at(m);
            ++pos;
            ++m;
        }
        if (!ok)
            return false;
    }
    // Text left over is a failure: "05-04-2024x" satisfies the mask dd-mm-yyyy but is refused
    // here.
    return pos == t.size();
}

} // namespace

QString monthAbbrev(int month)
{
    // The range test guards the table index; other numbers give an empty text.
    return month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString();
}

int monthFromAbbrev(const QString& abbrev)
{
    const QString up = abbrev.toUpper();
    for (int i = 0; i < 12; ++i)
        if (up == QLatin1String(kMonths[i]))
            return i + 1;
    return 0;
}

std::optional<QDate> parse(const QString& text, const QString& mask)
{
    Fields f;
    if (!scan(text, mask, f))
        return std::nullopt;
    const QDate d(f.year, f.month, f.day);
    // scan checks only the shape, so "31-02-2024" gets this far and is refused by the calendar.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> parseDateTime(const QString& text, const QString& mask)
{
    Fields f;
    if (!scan(text, mask, f))
        return std::nullopt;
    const QDate d(f.year, f.month, f.day);
    const QTime tm(f.hour, f.minute, f.second);
    if (!d.isValid() || !tm.isValid())
        return std::nullopt;
    return QDateTime(d, tm);
}

QString format(const QDate& date, const QString& mask)
{
    // An invalid date gives an empty text, which toDmy passes on to its callers.
    if (!date.isValid())
        return {};
    QString out;
    int m = 0;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // The mask's spelling of the month picks the case: MON, Mon and mon give "APR", "Apr" and
    // "apr". Unlike in scan, "mm" is the month even after a colon, and time letters such as "hh"
    // are copied as they stand.
    while (m < mask.size()) {
        const QString rest = mask.mid(m);
        if (rest.startsWith(QLatin1String("yyyy"), Qt::CaseInsensitive)) {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            m += 4;
        } else if (rest.startsWith(QLatin1String("MON"))) {
            out += monthAbbrev(date.month());
            m += 3;
        } else if (rest.startsWith(QLatin1String("Mon"))) {
            const QString a = monthAbbrev(date.month());
            out += a.left(1) + a.mid(1).toLower();
            m += 3;
        } else if (rest.startsWith(QLatin1String("mon"))) {
            out += monthAbbrev(date.month()).toLower();
            m += 3;
        } else if (rest.startsWith(QLatin1String("dd"), Qt::CaseInsensitive)) {
            out += two(date.day());
            m += 2;
        } else if (rest.startsWith(QLatin1String("mm"), Qt::CaseInsensitive)) {
            out += two(date.month());
            m += 2;
        } else {
            out += mask.at(m);
            ++m;
        }
    }
    return out;
}

} // namespace dates

namespace dates {

QString normaliseTyped(const QString& text)
{
    // The size test keeps at(2) within the text.
    if (text.isEmpty() || (text.size() >= 3 && text.at(2) == QLatin1Char('-')))
        return text;
    // "050424" becomes "05" - "04" - "20" + "24", that is "05-04-2024"; "05042024" has eight
    // characters and keeps its own century. Digits are not checked here, so the result need not be
    // a date.
    return text.left(2) + "-" + text.mid(2, 2) + "-" + (text.size() == 6 ? "20" : "") + text.mid(4);
}

bool isDayMonthYear(const QString& text)
{
    // Needs two-digit days and months, so "5-4-2024" is false; spaces around the text are allowed,
    // as scan trims them.
    return parse(text, "dd-mm-yyyy").has_value();
}

} // namespace dates
