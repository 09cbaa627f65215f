#include "prices/contractname.h"

#include "foundation/dates.h"

#include <QRegularExpression>

namespace prices {

QString contractName(const QString& instrument, const QString& symbol, const QDate& expiry)
{
    return (instrument + symbol + dates::format(expiry, "ddMONyyyy")).toUpper();
}

QString symbolOf(const QString& contractName)
{
    return contractName.size() > 15 ? contractName.mid(6, contractName.size() - 15) : QString();
}

bool isFuturesName(const QString& contractName)
{
    return contractName.startsWith(QLatin1String("FUT"));
}

std::optional<QDate> readDayMonthYear(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})[-/ ]?([A-Za-z]{3})[-/ ]?(\\d{4}|\\d{2})\\s*$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int month = dates::monthFromAbbrev(m.captured(2));
    int year = m.captured(3).toInt();
    if (m.capturedLength(3) == 2)
        year += 2000;
    const QDate d(year, month, m.captured(1).toInt());
    return month && d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDate> readSlashDate(const QString& text)
{
    return dates::parse(text, "dd/mm/yyyy");
}

std::optional<QDate> readDigitDate(const QString& text)
{
    return dates::parse(text, "ddmmyyyy");
}

namespace {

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
