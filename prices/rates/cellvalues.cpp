/*
 * Converts workbook cells into text, dates and numbers, and builds contract names or reads the
 * expiry at their end. The readers choose by the type the cell is stored with, and only strings
 * are parsed. An unusable cell gives an empty result, or 0 from leadingNumber(), so the caller
 * decides whether that is an error.
 */
#include "prices/rates/cellvalues.h"

#include "foundation/dates.h"

#include <QDateTime>
#include <QRegularExpression>

namespace prices::rates {

QString cellText(const QVariant& cell)
{
    if (cell.isNull())
        return {};
    switch (cell.typeId()) {
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as 0.3, and
        // 2500.0 as 2500.
        return QString::number(cell.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return cell.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return cell.toString();
    }
}

namespace {

int yearOf(const QString& digits)
{
    const int y = digits.toInt();
    return digits.size() == 2 ? 2000 + y : y;
}

int monthOf(const QString& text)
{
    bool ok = false;
    const int m = text.toInt(&ok);
    return ok ? m : dates::monthFromAbbrev(text);
}

std::optional<QDate> dateText(const QString& raw)
{
    // A time after the date plays no part.
    const QString text = raw.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // Four leading digits mark the year-first form. The other two patterns take the day first, so
    // 03-04-2010 is 3 April.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:T.*)?$"));
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,2})[-/. ]([A-Za-z]{3}|\\d{1,2})[-/. ](\\d{4}|\\d{2})$"));
    static const QRegularExpression joined(QStringLiteral("^(\\d{1,2})([A-Za-z]{3})(\\d{4}|\\d{2})$"));
    QDate d;
    if (const auto m = iso.match(text); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else {
        // Blanks between the parts: "16 Mar 2010".
        const QString compact = raw.trimmed().simplified();
        // The separated form needs the full text, because the first word of "16 Mar 2010" is only
        // "16"; the joined form has no inner blanks, so its first word is enough.
        for (const QRegularExpression* re : {&separated, &joined}) {
            const auto m = re->match(re == &separated ? compact : text);
            if (m.hasMatch()) {
                d = QDate(yearOf(m.captured(3)), monthOf(m.captured(2)), m.captured(1).toInt());
                break;
            }
        }
    }
    // An impossible day such as 31-02-2010 matches a pattern but makes an invalid QDate, and so
    // gives nothing.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

std::optional<QDate> cellDate(const QVariant& cell)
{
    if (cell.isNull())
        return std::nullopt;
    switch (cell.typeId()) {
    case QMetaType::QDate:
        return cell.toDate();
    case QMetaType::QDateTime:
        return cell.toDateTime().date();
    case QMetaType::Double: {
        // A day number that was not formatted as a date.
        const double serial = cell.toDouble();
        // Serial 61 is 1 March 1900. Spreadsheets count a 29 February 1900 that never existed, so
        // the base date below agrees with them only from there on. The upper limit is 31 December
        // 9999.
        if (serial < 61 || serial > 2958465)
            return std::nullopt;
        // The cast drops the fraction, which is the time of day: 40253.75 gives 16 March 2010.
        return QDate(1899, 12, 30).addDays(qint64(serial));
    }
    case QMetaType::QString:
        return dateText(cell.toString());
    default:
        return std::nullopt;
    }
}

std::optional<double> cellNumber(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::Double)
        return cell.toDouble();
    if (cell.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    // The whole text has to be a number in C locale form, so "12.5 Rs" gives nothing here while
    // leadingNumber() reads 12.5.
    const double v = cell.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double leadingNumber(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::Double)
        return cell.toDouble();
    if (cell.typeId() != QMetaType::QString)
        return 0;
    // An exponent counts only when digits follow it: "1e3" reads as 1000, "12e" as 12.
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)"));
    const auto m = number.match(cell.toString());
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QString futuresName(const QString& symbol, const QDate& expiry)
{
    return (QStringLiteral("FUTCOM") + symbol + dates::format(expiry, QStringLiteral("DDMONYYYY"))).toUpper();
}

std::optional<QDate> expiryOfName(const QString& contractName)
{
    // right(9) returns a shorter text whole, so the length is checked first.
    if (contractName.size() < 9)
        return std::nullopt;
    return dates::parse(contractName.right(9), QStringLiteral("DDMONYYYY"));
}

} // namespace prices::rates
