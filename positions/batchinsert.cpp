/*
 * Turns a stream of rows into multi-row INSERT statements, holding values back until a statement's
 * worth has gathered. The constructor picks a sink by engine: with an SQLite handle, values become
 * typed cells bound through the SQLite C API; otherwise they wait in one flat list passed to a Qt
 * query. Both sinks build their SQL with insertText, keep the full-size statement prepared for
 * reuse and make a smaller one for the remainder. finish() must follow the last add(), since
 * destruction drops the rows still waiting.
 */
#include "positions/batchinsert.h"

#include "foundation/con3.h"

#include <QDate>
#include <QHash>
#include <QSqlDriver>
#include <sqlite3.h>

namespace positions {

namespace {

// Both engines take thousands of parameters per statement (SQLite from 3.32
// on: 32,766; PostgreSQL 65,535); a few thousand keeps each statement modest.
constexpr int kParametersPerStatement = 4000;

QString insertText(const QString& table, const QStringList& columns, const QList<BatchInsert::Fixed>& fixed,
                   int rows)
{
    // Two bound columns A and B with C fixed to 0, over two rows, give (A, B, C) VALUES (?, ?, 0),
    // (?, ?, 0). Fixed columns come last and take no parameter, so the bound values keep the order
    // in which add() got them.
    QStringList names = columns;
    QStringList one;
    for (qsizetype i = 0; i < columns.size(); ++i)
        one << QStringLiteral("?");
    for (const BatchInsert::Fixed& f : fixed) {
        names << Con3::checkedIdentifier(f.column);
        one << f.literal;
    }
    const QString tuple = QLatin1Char('(') + one.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList tuples;
    tuples.reserve(rows);
    for (int r = 0; r < rows; ++r)
        tuples << tuple;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(Con3::checkedIdentifier(table), names.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")));
}

sqlite3* sqliteHandle(Con3& con)
{
    // Qt hands out the driver's handle as a variant whose type name tells the engine. Under any
    // other name the pointer must not be read as sqlite3*.
    const QVariant handle = con.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

class BatchInsert::Sink {
public:
    virtual ~Sink() = default;
    virtual void add(const QVariantList& values) = 0;
    virtual void finish() = 0;
    qint64 written = 0;
};

namespace {

// SQLite: values bound as Qt's own driver binds them (an empty text as NULL,
// a date as its ISO text) through the connection's handle, without the
// driver's per-statement cost. Rows go in groups, so that what a statement
// costs besides its rows (the AUTOINCREMENT counter among it) is paid once a
// group.
class SqliteSink : public BatchInsert::Sink {
public:
    // Twelve bound columns give 4000 / 12 = 333 rows a statement, or 3,996 parameters; qMax keeps
    // at least one row for a very wide table. The division needs a column, which BatchInsert's
    // constructor ensures. Cells and texts are sized once for a full group and then reused.
    SqliteSink(sqlite3* db, const QString& table, const QStringList& columns, const QList<BatchInsert::Fixed>& fixed)
        : m_db(db)
        , m_table(table)
        , m_columns(columns)
        , m_fixed(fixed)
        , m_rowsPerStatement(qMax(1, kParametersPerStatement / int(columns.size())))
        , m_cells(m_rowsPerStatement * columns.size())
        , m_texts(m_rowsPerStatement * columns.size())
    {
    }
    // SQLite does not fully close a connection with unfinalized statements, so the sink has to go
    // first. Finalizing null does nothing.
    ~SqliteSink() override { sqlite3_finalize(m_full); }

    void add(const QVariantList& values) override
    {
        // Each row owns a run of cells: with three columns the third row fills 6, 7 and 8. This
        // holds only if the caller gives one value per bound column.
        const qsizetype first = m_rows * m_columns.size();
        for (qsizetype i = 0; i < values.size(); ++i)
            keep(first + i, values[i]);
        if (++m_rows == m_rowsPerStatement) {
            if (!m_full)
                m_full = prepare(m_rowsPerStatement);
            run(m_full);
        }
    }

    void finish() override
    {
        if (m_rows == 0)
            return;
        sqlite3_stmt* rest = prepare(m_rows);
        try {
            run(rest);
        } catch (...) {
            sqlite3_finalize(rest);
            throw;
        }
        sqlite3_finalize(rest);
    }

private:
    // A value as it will be bound; a text's UTF-8 waits in m_texts.
    struct Cell {
        enum class Kind : quint8 { Null, Text, Real, Integer } kind = Kind::Null;
        double real = 0;
        qint64 integer = 0;
    };

    sqlite3_stmt* prepare(int rows)
    {
        const QByteArray sql = insertText(m_table, m_columns, m_fixed, rows).toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            fail();
        return stmt;
    }

    void run(sqlite3_stmt* stmt)
    {
        // Bindings survive sqlite3_reset, so nulls are bound explicitly too; a skipped cell would
        // repeat the previous group's value.
        const qsizetype values = m_rows * m_columns.size();
        for (qsizetype i = 0; i < values; ++i) {
            const Cell& c = m_cells[i];
            const int at = int(i + 1);
            int rc = SQLITE_OK;
            switch (c.kind) {
            case Cell::Kind::Null: rc = sqlite3_bind_null(stmt, at); break;
            case Cell::Kind::Text:
                // SQLITE_STATIC makes SQLite read the buffer in place, so m_texts must not change
                // before the step has run. add() refills it only afterwards.
                rc = sqlite3_bind_text(stmt, at, m_texts[i].constData(), int(m_texts[i].size()), SQLITE_STATIC);
                break;
            case Cell::Kind::Real: rc = sqlite3_bind_double(stmt, at, c.real); break;
            case Cell::Kind::Integer: rc = sqlite3_bind_int64(stmt, at, c.integer); break;
            }
            if (rc != SQLITE_OK)
                fail();
        }
        const int rc = sqlite3_step(stmt);
        // Resetting before the check ends the statement on failure as well, and the connection's
        // error text is still there for fail().
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            fail();
        written += m_rows;
        m_rows = 0;
    }

    // The text as UTF-8 in the value's buffer, kept from group to group.
    void keepText(qsizetype index, const QString& s)
    {
        QByteArray& buffer = m_texts[index];
        const auto* u = reinterpret_cast<const char16_t*>(s.utf16());
        const qsizetype n = s.size();
        // ASCII text is narrowed straight into the buffer; the first unit from 0x80 up abandons
        // that and converts the whole string. Writing detaches a buffer shared with m_dates, so
        // the cached date stays intact.
        buffer.resize(n);
        char* out = buffer.data();
        for (qsizetype i = 0; i < n; ++i) {
            if (u[i] >= 0x80) {
                buffer = s.toUtf8();
                return;
            }
            out[i] = char(u[i]);
        }
    }

    void keep(qsizetype index, const QVariant& v)
    {
        Cell& c = m_cells[index];
        // The cell still holds the last group's kind, so it is reset first; an empty text or
        // invalid date then simply stays Null. Both need their own test, as isNull() in Qt 6 does
        // not look inside the variant's value.
        c.kind = Cell::Kind::Null;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType: break;
        case QMetaType::QString: {
            const QString* s = static_cast<const QString*>(v.constData());
            if (!s->isEmpty()) {
                keepText(index, *s);
                c.kind = Cell::Kind::Text;
            }
            break;
        }
        case QMetaType::Double:
            c.kind = Cell::Kind::Real;
            c.real = *static_cast<const double*>(v.constData());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            c.kind = Cell::Kind::Integer;
            c.integer = v.toLongLong();
            break;
        case QMetaType::QDate: {
            const QDate* d = static_cast<const QDate*>(v.constData());
            if (d->isValid()) {
                m_texts[index] = isoDate(*d);
                c.kind = Cell::Kind::Text;
            }
            break;
        }
        default:
            m_texts[index] = v.toString().toUtf8();
            c.kind = Cell::Kind::Text;
            break;
        }
    }

    const QByteArray& isoDate(const QDate& d)
    {
        // Each day is formatted once. The reference points into the hash, where a later insert may
        // move the entry, so keep() copies the array at once.
        auto it = m_dates.constFind(d.toJulianDay());
        if (it == m_dates.cend())
            it = m_dates.insert(d.toJulianDay(), d.toString(Qt::ISODate).toLatin1());
        return *it;
    }

    [[noreturn]] void fail() { throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    sqlite3* m_db;
    QString m_table;
    QStringList m_columns;
    QList<BatchInsert::Fixed> m_fixed;
    int m_rowsPerStatement;
    sqlite3_stmt* m_full = nullptr;
    int m_rows = 0; // rows waiting in m_cells
    QList<Cell> m_cells;
    QList<QByteArray> m_texts;
    QHash<qint64, QByteArray> m_dates;
};

// Other engines: many rows per statement, to save round trips.
class MultiRowSink : public BatchInsert::Sink {
public:
    MultiRowSink(Con3& con, const QString& table, const QStringList& columns, const QList<BatchInsert::Fixed>& fixed)
        : m_con(con)
        , m_table(table)
        , m_columns(columns)
        , m_fixed(fixed)
        , m_rowsPerStatement(qMax(1, kParametersPerStatement / int(qMax<qsizetype>(1, columns.size()))))
    {
    }

    void add(const QVariantList& values) override
    {
        m_pending += values;
        if (m_pending.size() >= m_rowsPerStatement * m_columns.size())
            flush();
    }

    void finish() override { flush(); }

private:
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // The flat list holds whole rows, so the division is exact as long as add() gets one value
        // per column. With 333 rows a statement, 343 rows run once through the prepared query and
        // leave 10 for a one-off statement.
        const int rows = int(m_pending.size() / m_columns.size());
        if (rows == m_rowsPerStatement) {
            if (!m_full) {
                m_full = std::make_unique<QSqlQuery>(
                    m_con.prepare(insertText(m_table, m_columns, m_fixed, m_rowsPerStatement)));
            }
            Con3::execPrepared(*m_full, m_pending);
        } else {
            m_con.exec(insertText(m_table, m_columns, m_fixed, rows), m_pending);
        }
        written += rows;
        m_pending.clear();
    }

    Con3& m_con;
    QString m_table;
    QStringList m_columns;
    QList<BatchInsert::Fixed> m_fixed;
    int m_rowsPerStatement;
    std::unique_ptr<QSqlQuery> m_full;
    QVariantList m_pending;
};

} // namespace

BatchInsert::BatchInsert(Con3& con, const QString& table, const QStringList& boundColumns, const QList<Fixed>& fixed)
{
    if (boundColumns.isEmpty())
        throw DbError(QStringLiteral("Nothing to insert into %1").arg(table));
    // insertText checks the table and the fixed columns but takes bound names as they come, so
    // they pass the check here.
    for (const QString& c : boundColumns)
        Con3::checkedIdentifier(c);
    if (sqlite3* db = sqliteHandle(con))
        m_sink = std::make_unique<SqliteSink>(db, table, boundColumns, fixed);
    else
        m_sink = std::make_unique<MultiRowSink>(con, table, boundColumns, fixed);
}

BatchInsert::~BatchInsert() = default;

void BatchInsert::add(const QVariantList& values)
{
    m_sink->add(values);
}

void BatchInsert::finish()
{
    m_sink->finish();
}

qint64 BatchInsert::written() const
{
    return m_sink->written;
}

} // namespace positions
