/*
 * Holds the engine-neutral half of the bulk transfer: values and stored rows become typed calls on
 * an inserter, whose engine subclass does the writing. Rows copied by way of BulkTextRows are
 * first read into one text buffer and later replayed field by field, ending each row once its
 * columns are complete. Neither path calls finish(), so the caller must. The rest binds the
 * parameters of routine statements and picks the dialect for an engine.
 */
#include "foundation/sqldialect.h"

#include "foundation/postgresdialect.h"
#include "foundation/sqlitedialect.h"

#include "foundation/con3.h"

#include <QRegularExpression>
#include <cstdio>

QString PackageRoutine::name() const
{
    return Con3::checkedIdentifier(package + QLatin1Char('_') + routine);
}

// One pass from left to right: text between matches is copied and each match is replaced. What
// `reference` returns is not scanned again, so it may itself contain colons.
QString PackageRoutine::boundStatement(const QString& statement,
                                       const std::function<QString(int, const QString&)>& reference) const
{
    // A colon after a colon is a cast (::TYPE), not a parameter.
    static const QRegularExpression named(QStringLiteral("(?<!:):([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype from = 0;
    for (auto it = named.globalMatch(statement); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        int index = -1;
        for (int i = 0; i < parameters.size() && index < 0; ++i)
            if (parameters[i].name.compare(m.captured(1), Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            throw DbError(QStringLiteral("The routine %1 has no parameter %2").arg(name(), m.captured(1)));
        out += QStringView(statement).mid(from, m.capturedStart() - from);
        out += reference(index, Con3::checkedIdentifier(parameters[index].name));
        from = m.capturedEnd();
    }
    out += QStringView(statement).mid(from);
    return out;
}

void BulkInserter::add(const QVariant& value)
{
    if (value.isNull()) {
        addNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.isEmpty()) {
            addNull();
            return;
        }
        // Held until the row ends: the engine may bind it without a copy.
        m_texts.push_back(text.toUtf8());
        // The view stays valid when m_texts grows, since moving a QByteArray leaves its heap
        // buffer in place.
        addText(m_texts.back());
        return;
    }
    case QMetaType::QDate: addDate(value.toDate()); return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool: addInteger(value.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: addReal(value.toDouble()); return;
    // Types not listed above, an unsigned 64-bit integer for example, go as their text.
    default: {
        m_texts.push_back(value.toString().toUtf8());
        addText(m_texts.back());
        return;
    }
    }
}

void BulkInserter::addRow(const QVariantList& row)
{
    for (const QVariant& v : row)
        add(v);
    endRow();
}

QByteArrayView BulkInserter::isoDate(const QDate& date)
{
    const qint64 day = date.toJulianDay();
    // The day number picks one of 64 slots, so up to 64 consecutive days never collide. 2024-01-01
    // is day 2460311 and takes slot 23, as does 2024-03-05, 64 days later. The returned view
    // points into the slot and changes once such a date replaces it.
    DateText& slot = m_dateTexts[size_t(day) % m_dateTexts.size()];
    if (slot.day != day) {
        int y = 0, m = 0, d = 0;
        date.getDate(&y, &m, &d);
        if (y >= 0 && y <= 9999) {
            char* t = slot.text;
            t[0] = char('0' + y / 1000);
            t[1] = char('0' + y / 100 % 10);
            t[2] = char('0' + y / 10 % 10);
            t[3] = char('0' + y % 10);
            t[4] = '-';
            t[5] = char('0' + m / 10);
            t[6] = char('0' + m % 10);
            t[7] = '-';
            t[8] = char('0' + d / 10);
            t[9] = char('0' + d % 10);
            slot.size = 10;
        } else {
            slot.size = std::snprintf(slot.text, sizeof slot.text, "%04d-%02d-%02d", y, m, d);
        }
        slot.day = day;
    }
    return QByteArrayView(slot.text, slot.size);
}

std::unique_ptr<SqlDialect> makeDialect(ConnectionSettings::Engine engine)
{
    if (engine == ConnectionSettings::Engine::Postgres)
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}

void BulkTextRows::readAll(BulkReader& reader)
{
    while (readSome(reader, std::numeric_limits<size_t>::max())) {
    }
}

// True means only that the limit was reached: with 5 rows left, a limit of 5 gives true and the
// next call false. A limit of 8 gives false at once, with those 5 rows added.
bool BulkTextRows::readSome(BulkReader& reader, size_t rows)
{
    for (size_t r = 0; r < rows; ++r) {
        if (!reader.next())
            return false;
        for (int c = 0; c < m_columns; ++c) {
            const std::optional<QByteArrayView> field = reader.field(c);
            if (!field) {
                m_fields.push_back({});
                continue;
            }
            // An offset, not a pointer, because appending may move m_text. The bytes are copied
            // since the reader's field ends with its next row.
            m_fields.push_back({m_text.size(), field->size()});
            m_text.append(field->data(), field->size());
        }
    }
    return true;
}

void BulkTextRows::writeTo(BulkInserter& out) const
{
    const size_t columns = size_t(std::max(m_columns, 0));
    if (columns == 0)
        return;
    for (size_t f = 0; f < m_fields.size(); ++f) {
        const Field& field = m_fields[f];
        if (field.size <= 0)
            out.addNull();
        else
            out.addText(QByteArrayView(m_text.constData() + field.start, field.size));
        // With 3 columns, rows end after fields 2, 5 and so on. The early return above keeps this
        // from dividing by zero.
        if ((f + 1) % columns == 0)
            out.endRow();
    }
}
