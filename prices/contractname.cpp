/*
 * Builds and takes apart the desk's contract names and reads the date forms of the exchange files.
 * A name has a fixed frame, six characters in front and nine of date behind, and symbolOf relies
 * on it. The text readers return no value for a date they cannot read, so the caller decides what
 * that means, while the epoch functions count whole days from a start date.
 */
#include "prices/contractname.h"

#include "foundation/dates.h"

#include <cctype>
#include <cstring>


namespace prices {

QString contractName(const QString& instrument, const QString& symbol, const QDate& expiry)
{
    return (instrument + symbol + dates::format(expiry, "ddMONyyyy")).toUpper();
}

QString symbolOf(const QString& contractName)
{
    // "FUTCOMGOLD05FEB2024" has 19 characters, so 4 are taken from position 6: "GOLD". A name of
    // 15 or fewer leaves no symbol and gives an empty string.
    return contractName.size() > 15 ? contractName.mid(6, contractName.size() - 15) : QString();
}

bool isFuturesName(const QString& contractName)
{
    return contractName.startsWith(QLatin1String("FUT"));
}

std::optional<QDate> readDayMonthYear(QByteArrayView text)
{
    // Read by hand from the file's bytes: the closing files carry one on every line.
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QByteArrayView t = text.trimmed();
    qsizetype pos = 0;
    // Reads up to maxDigits digits at pos, moves past them and returns how many there were, which
    // lets the year check tell "24" from "2024".
    const auto number = [&](int maxDigits, int& out) {
        int digits = 0;
        out = 0;
        while (pos < t.size() && digits < maxDigits && t[pos] >= '0' && t[pos] <= '9') {
            out = out * 10 + (t[pos] - '0');
            ++pos;
            ++digits;
        }
        return digits;
    };
    const auto separator = [&] {
        if (pos < t.size() && (t[pos] == '-' || t[pos] == '/' || t[pos] == ' '))
            ++pos;
    };
    int day = 0;
    int year = 0;
    if (number(2, day) == 0)
        return std::nullopt;
    separator();
    if (pos + 3 > t.size())
        return std::nullopt;
    char abbrev[3];
    for (int i = 0; i < 3; ++i)
        abbrev[i] = char(std::toupper(static_cast<unsigned char>(t[pos + i])));
    pos += 3;
    int month = 0;
    for (int m = 0; m < 12 && !month; ++m)
        if (std::memcmp(abbrev, months[m], 3) == 0)
            month = m + 1;
    separator();
    const int yearDigits = number(4, year);
    // Text left after the year, or a year of one or three digits, makes the whole date unreadable.
    if ((yearDigits != 2 && yearDigits != 4) || pos != t.size())
        return std::nullopt;
    if (yearDigits == 2)
        year += 2000;
    // An unknown month leaves 0 here, which makes the date invalid.
    const QDate d(year, month, day);
    return month && d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDate> readSlashDate(QByteArrayView text)
{
    return dates::parse(QString::fromLatin1(text), "dd/mm/yyyy");
}

std::optional<QDate> readDigitDate(QByteArrayView text)
{
    return dates::parse(QString::fromLatin1(text), "ddmmyyyy");
}

namespace {

// Plain division would round -1 up to day 0; the negative branch gives -1, the day before the
// epoch.
QDate epochDate(const QDate& epoch, qint64 seconds)
{
    // Whole days, rounded down: a time of day never moves the date on.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return epoch.addDays(days);
}

} // namespace

QDate mcxEpochDate(qint64 seconds)
{
    return epochDate(QDate(1970, 1, 1), seconds);
}

QDate ncdexEpochDate(qint64 seconds)
{
    return epochDate(QDate(1980, 1, 1), seconds);
}

} // namespace prices
