#include "foundation/sqldialect.h"

#include "foundation/postgresdialect.h"
#include "foundation/sqlitedialect.h"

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

std::unique_ptr<SqlDialect> makeDialect(ConnectionSettings::Engine engine)
{
    if (engine == ConnectionSettings::Engine::Postgres)
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}
