#include "positions/positionfile.h"

#include "capture/linereader.h"
#include "capture/linetext.h"
#include "foundation/dates.h"
#include "foundation/dberror.h"
#include "foundation/rounding.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <cctype>
#include <charconv>
#include <cmath>

namespace positions {

namespace {

// Files come as UTF-8 or in a single-byte code page, as the trade files do.
QString shown(QByteArrayView v)
{
    return capture::lineText(v);
}

std::optional<QDate> dashedDayMonthYear(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})-([A-Za-z]{3})-(\\d{2}|\\d{4})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int month = dates::monthFromAbbrev(m.captured(2));
    int year = m.captured(3).toInt();
    if (m.capturedLength(3) == 2)
        year += QDate::currentDate().year() / 100 * 100;
    const QDate d(year, month, m.captured(1).toInt());
    if (month == 0 || !d.isValid())
        return std::nullopt;
    return d;
}

void splitLine(QByteArrayView line, LineFields& fields)
{
    fields.clear();
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = line.indexOf(',', start);
        if (at < 0) {
            fields.append(line.sliced(start));
            return;
        }
        fields.append(line.sliced(start, at - start));
        start = at + 1;
    }
}

} // namespace

void PositionLine::requireFields(int count) const
{
    if (m_fields.size() < count)
        fail(m_fields.size() == 1 && m_fields.front().isEmpty()
                 ? QStringLiteral("the line is empty; it needs at least %1 fields").arg(count)
                 : QStringLiteral("the line has %1 fields; it needs at least %2").arg(m_fields.size()).arg(count));
}

QByteArrayView PositionLine::raw(int field) const
{
    return field < m_fields.size() ? m_fields[field] : QByteArrayView();
}

QString PositionLine::text(int field) const
{
    const QByteArrayView t = raw(field);
    if (t.isEmpty())
        return QString();
    // Codes, names and dates repeat from line to line: one copy of each.
    auto it = m_file.m_texts.constFind(QByteArray::fromRawData(t.data(), t.size()));
    if (it == m_file.m_texts.cend())
        it = m_file.m_texts.insert(t.toByteArray(), shown(t));
    return *it;
}

bool PositionLine::isEmpty(int field) const
{
    return raw(field).trimmed().isEmpty();
}

double PositionLine::leadingNumber(int field) const
{
    // Only ASCII can make a number: the bytes widen to UTF-16 as they stand.
    const QByteArrayView t = raw(field);
    QVarLengthArray<char16_t, 64> wide(t.size());
    for (qsizetype i = 0; i < t.size(); ++i)
        wide[i] = char16_t(static_cast<unsigned char>(t[i]));
    return ::leadingNumber(QStringView(wide.data(), wide.size()));
}

std::optional<double> PositionLine::optionalNumber(int field, const QString& what) const
{
    const QByteArrayView t = raw(field).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A whole decimal number, as the database converts text: sign, digits
    // with one point, an exponent; nothing before or after.
    const char* first = t.data() + (t.front() == '+' ? 1 : 0);
    const char* last = t.data() + t.size();
    double v = 0;
    const auto [end, error] = std::from_chars(first, last, v, std::chars_format::general);
    const bool plain = first < last && (std::isdigit(static_cast<unsigned char>(*first)) || *first == '.'
                                        || (*first == '-' && t.front() != '+'));
    if (error != std::errc() || end != last || !plain || !std::isfinite(v))
        fail(QStringLiteral("the %1 \"%2\" is not a number").arg(what, shown(raw(field))));
    return v;
}

double PositionLine::requiredNumber(int field, const QString& what) const
{
    const std::optional<double> v = optionalNumber(field, what);
    if (!v)
        fail(QStringLiteral("the %1 is empty").arg(what));
    return *v;
}

QDate PositionLine::date(int field, const QString& mask, const QString& what) const
{
    const QByteArrayView t = raw(field);
    QHash<QByteArray, QDate>& parsed = m_file.m_dates[mask];
    // A view of the line as key: no copy unless the text is new.
    auto hit = parsed.constFind(QByteArray::fromRawData(t.data(), t.size()));
    if (hit == parsed.cend()) {
        const std::optional<QDate> d =
            mask.isEmpty() ? dashedDayMonthYear(shown(t)) : dates::parse(shown(t), mask);
        hit = parsed.insert(t.toByteArray(), d.value_or(QDate()));
    }
    if (!hit->isValid())
        fail(QStringLiteral("the %1 \"%2\" is not a date written %3")
                 .arg(what, shown(t), mask.isEmpty() ? QStringLiteral("DD-MON-YYYY") : mask));
    return *hit;
}

QDate PositionLine::dashedDate(int field, const QString& what) const
{
    return date(field, QString(), what);
}

void PositionLine::fail(const QString& what) const
{
    throw DbError(QStringLiteral("Line %1 of the position file %2: %3").arg(m_number).arg(m_file.path(), what));
}

void PositionFile::readLines(const std::function<void(const PositionLine&)>& onLine) const
{
    capture::LineReader reader(m_path);
    if (!reader.open())
        throw DbError(QStringLiteral("Cannot open the position file %1: %2").arg(m_path, reader.error()));
    QByteArrayView line;
    LineFields fields;
    bool any = false;
    while (reader.next(line)) {
        any = true;
        splitLine(line, fields);
        onLine(PositionLine(*this, reader.lineNumber(), fields));
    }
    if (!any)
        throw DbError(QStringLiteral("The position file %1 is empty").arg(m_path));
}

} // namespace positions
