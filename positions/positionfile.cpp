/*
 * Splits a position file at commas and turns the fields of each line into texts, numbers and
 * dates. readLines steps a DelimitedFile and hands the callback a short-lived PositionLine, whose
 * field readers start from the current line's raw bytes. Decoded texts are kept in the
 * PositionFile, so they outlast the line they came from.
 */
#include "positions/positionfile.h"

#include "foundation/linetext.h"
#include "foundation/dberror.h"
#include "foundation/delimitedfile.h"
#include "foundation/rounding.h"
#include "prices/contractname.h"
#include "prices/fieldvalues.h"

#include <QVarLengthArray>

namespace positions {

qint64 PositionLine::number() const
{
    return m_line.lineNumber();
}

void PositionLine::requireFields(int count) const
{
    m_line.need(count);
}

QByteArrayView PositionLine::raw(int field) const
{
    return m_line.raw(field);
}

QString PositionLine::text(int field) const
{
    const QByteArrayView t = raw(field);
    if (t.isEmpty())
        return QString();
    // The lookup key borrows the line's bytes without copying; the insert below makes its own
    // copy, because the stored key must outlive the line.
    auto it = m_file.m_texts.constFind(QByteArray::fromRawData(t.data(), t.size()));
    if (it == m_file.m_texts.cend())
        it = m_file.m_texts.insert(t.toByteArray(), lineText(t));
    return *it;
}

double PositionLine::leadingNumber(int field) const
{
    // Only ASCII can make a number: the bytes widen to UTF-16 as they stand.
    const QByteArrayView t = raw(field);
    QVarLengthArray<char16_t, 64> wide(t.size());
    // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (qsizetype i = 0; i < t.size(); ++i)
        wide[i] = char16_t(static_cast<unsigned char>(t[i]));
    // The leading :: picks the free function; without it the name would resolve to this member.
    return ::leadingNumber(QStringView(wide.data(), wide.size()));
}

std::optional<double> PositionLine::optionalNumber(int field, const QString& what) const
{
    if (raw(field).trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> v = prices::readNumber(raw(field));
    // fail never returns, so an empty result from here means only a blank field, which
    // requiredNumber relies on.
    if (!v)
        fail(QStringLiteral("the %1 \"%2\" is not a number").arg(what, text(field)));
    return v;
}

double PositionLine::requiredNumber(int field, const QString& what) const
{
    const std::optional<double> v = optionalNumber(field, what);
    if (!v)
        fail(QStringLiteral("the %1 is empty").arg(what));
    return *v;
}

QDate PositionLine::date(int field, const QString& what) const
{
    const std::optional<QDate> d = prices::readDayMonthYear(raw(field));
    if (!d)
        fail(QStringLiteral("the %1 \"%2\" is not a date").arg(what, text(field)));
    return *d;
}

void PositionLine::fail(const QString& what) const
{
    m_line.fail(what);
}

void PositionFile::readLines(const std::function<void(const PositionLine&)>& onLine) const
{
    DelimitedFile file(m_path, ',');
    file.open();
    bool any = false;
    while (file.next()) {
        any = true;
        onLine(PositionLine(*this, file));
    }
    // A file with a single line, even just a heading, passes this check.
    if (!any)
        throw DbError(QStringLiteral("The position file %1 is empty").arg(m_path));
}

} // namespace positions
