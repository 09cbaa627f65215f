#include "capture/bulkloader.h"

#include "capture/columntypes.h"
#include "capture/controlfile.h"
#include "foundation/linereader.h"
#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlDriver>
#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace capture {
namespace {

struct PlannedField {
    ControlField field;
    ColumnType type;
    double limit = 0; // numbers must stay below it; 0 for no limit
};

using Value = LoadedValue;

// Copies that a row's values may point into: unescaped enclosures, text
// re-encoded from the system code page.
class Scratch {
public:
    Scratch() { m_parts.reserve(kMax); }
    void clear() { m_used = 0; }
    QByteArray& next()
    {
        if (m_used == m_parts.size())
            m_parts.emplace_back();
        return m_parts[m_used++];
    }

private:
    static constexpr size_t kMax = 256;
    std::vector<QByteArray> m_parts;
    size_t m_used = 0;
};

bool isAscii(QByteArrayView v)
{
    for (char c : v)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

qsizetype characters(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (char c : utf8)
        n += (uchar(c) & 0xC0) != 0x80;
    return n;
}

QByteArrayView trimBlanks(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && v[b] == ' ')
        ++b;
    while (e > b && v[e - 1] == ' ')
        --e;
    return v.sliced(b, e - b);
}

QByteArrayView trimSpace(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && (v[b] == ' ' || v[b] == '\t'))
        ++b;
    while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t'))
        --e;
    return v.sliced(b, e - b);
}

// Splits one line into fields. Returns an empty text, or why the line is bad.
QString splitLine(QByteArrayView line, char sep, char encl, QVarLengthArray<QByteArrayView, 64>& out, Scratch& scratch)
{
    out.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        qsizetype j = i;
        while (encl && j < n && (line[j] == ' ' || line[j] == '\t'))
            ++j;
        if (encl && j < n && line[j] == encl) {
            qsizetype k = j + 1;
            const qsizetype start = k;
            bool doubled = false;
            for (;;) {
                if (k >= n)
                    return QStringLiteral("no closing %1 after an enclosed field").arg(QChar(encl));
                if (line[k] == encl) {
                    if (k + 1 < n && line[k + 1] == encl) {
                        doubled = true;
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            QByteArrayView field = line.sliced(start, k - start);
            if (doubled) {
                QByteArray& copy = scratch.next();
                copy = field.toByteArray().replace(QByteArray(2, encl), QByteArray(1, encl));
                field = copy;
            }
            out.push_back(field);
            i = k + 1;
            while (i < n && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i >= n)
                return {};
            if (line[i] != sep)
                return QStringLiteral("text after the closing %1 of an enclosed field").arg(QChar(encl));
            ++i;
            continue;
        }
        qsizetype k = i;
        while (k < n && line[k] != sep)
            ++k;
        out.push_back(line.sliced(i, k - i));
        if (k >= n)
            return {};
        i = k + 1;
    }
}

// A plain decimal number: sign, digits, one point, optional exponent.
struct ScannedNumber {
    double value = 0;
    int fractionDigits = 0;
    bool exponent = false;
};

std::optional<ScannedNumber> strictNumber(QByteArrayView t)
{
    ScannedNumber n;
    qsizetype i = 0;
    const qsizetype size = t.size();
    if (i < size && (t[i] == '+' || t[i] == '-'))
        ++i;
    int digits = 0;
    while (i < size && t[i] >= '0' && t[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < size && t[i] == '.') {
        ++i;
        while (i < size && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++digits;
            ++n.fractionDigits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < size && (t[i] == 'e' || t[i] == 'E')) {
        n.exponent = true;
        ++i;
        if (i < size && (t[i] == '+' || t[i] == '-'))
            ++i;
        int exp = 0;
        while (i < size && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++exp;
        }
        if (exp == 0)
            return std::nullopt;
    }
    if (i != size)
        return std::nullopt;
    const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + size, n.value);
    if (ec != std::errc() || end != t.data() + size || !std::isfinite(n.value))
        return std::nullopt;
    return n;
}

// Converts one field into `out`, or says why the line is rejected.
QString convert(const PlannedField& p, QByteArrayView raw, Scratch& scratch, Value& out)
{
    out = Value{};
    QByteArrayView text = raw;
    if (!isAscii(text)) {
        // Text in the system code page, kept as UTF-8.
        QByteArray& copy = scratch.next();
        copy = QString::fromLocal8Bit(text).toUtf8();
        text = copy;
    }
    if (p.field.substrStart > 0) {
        if (isAscii(text)) {
            text = text.sliced(std::min<qsizetype>(p.field.substrStart - 1, text.size()));
            text = text.first(std::min<qsizetype>(p.field.substrLength, text.size()));
        } else {
            QByteArray& copy = scratch.next();
            copy = QString::fromUtf8(text).mid(p.field.substrStart - 1, p.field.substrLength).toUtf8();
            text = copy;
        }
    }
    if (p.field.trim)
        text = trimBlanks(text);

    if (p.type.kind == ColumnType::Kind::Number) {
        text = trimSpace(text);
        if (text.isEmpty())
            return {};
        const std::optional<ScannedNumber> number = strictNumber(text);
        if (!number)
            return QStringLiteral("\"%1\" is not a number").arg(QString::fromUtf8(text));
        double v = number->value;
        // Only a value with more decimals than the column keeps is rounded,
        // decimally, halves away from zero.
        if (p.type.scale >= 0 && (number->exponent || number->fractionDigits > p.type.scale))
            v = p.type.scale == 0 ? std::round(v) : rounding::halfAwayFromZero(v, p.type.scale);
        if (p.limit > 0 && std::fabs(v) >= p.limit)
            return QStringLiteral("%1 does not fit %2 digits").arg(QString::fromUtf8(text)).arg(p.type.precision);
        if (p.type.scale == 0 && std::fabs(v) < 9.0e15) {
            out.kind = Value::Kind::Integer;
            out.integer = qint64(v);
        } else {
            out.kind = Value::Kind::Real;
            out.real = v;
        }
        return {};
    }
    if (text.isEmpty())
        return {};
    if (p.type.kind == ColumnType::Kind::Text && p.type.length > 0 && characters(text) > p.type.length)
        return QStringLiteral("value \"%1\" is longer than %2 characters").arg(QString::fromUtf8(text)).arg(p.type.length);
    out.kind = Value::Kind::Text;
    out.text = text;
    return {};
}

// Where loaded rows go: the engine's own prepared insert.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void add(const Value* row) = 0;
    virtual void finish() = 0;
};

QString insertText(const QString& table, const QStringList& columns, int rows)
{
    QString one = QStringLiteral("(");
    for (int c = 0; c < columns.size(); ++c)
        one += c ? QStringLiteral(", ?") : QStringLiteral("?");
    one += ')';
    QStringList all;
    for (int r = 0; r < rows; ++r)
        all << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table, columns.join(QStringLiteral(", ")), all.join(QStringLiteral(", ")));
}

// SQLite: the connection's own handle, so that binding costs no conversion.
class SqliteSink : public RowSink {
public:
    SqliteSink(sqlite3* db, const QString& table, const QStringList& columns)
        : m_db(db), m_columns(int(columns.size()))
    {
        const QByteArray sql = insertText(table, columns, 1).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~SqliteSink() override { sqlite3_finalize(m_stmt); }

    void add(const Value* row) override
    {
        for (int c = 0; c < m_columns; ++c) {
            const Value& v = row[c];
            int rc = SQLITE_OK;
            switch (v.kind) {
            case Value::Kind::Null: rc = sqlite3_bind_null(m_stmt, c + 1); break;
            case Value::Kind::Text:
                rc = sqlite3_bind_text(m_stmt, c + 1, v.text.data(), int(v.text.size()), SQLITE_STATIC);
                break;
            case Value::Kind::Integer: rc = sqlite3_bind_int64(m_stmt, c + 1, v.integer); break;
            case Value::Kind::Real: rc = sqlite3_bind_double(m_stmt, c + 1, v.real); break;
            }
            if (rc != SQLITE_OK)
                fail();
        }
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_stmt);
    }

    void finish() override {}

private:
    [[noreturn]] void fail() { throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    sqlite3* m_db;
    int m_columns;
    sqlite3_stmt* m_stmt = nullptr;
};

// Other engines: many rows per prepared statement, to save round trips.
class BatchSink : public RowSink {
public:
    static constexpr int kRows = 64;

    BatchSink(Con3& con, const QString& table, const QStringList& columns)
        : m_con(con), m_table(table), m_columns(columns), m_full(con.prepare(insertText(table, columns, kRows)))
    {
    }

    void add(const Value* row) override
    {
        for (int c = 0; c < m_columns.size(); ++c)
            m_pending << row[c].toVariant();
        if (m_pending.size() == kRows * m_columns.size()) {
            Con3::execPrepared(m_full, m_pending);
            m_pending.clear();
        }
    }

    void finish() override
    {
        if (m_pending.isEmpty())
            return;
        QSqlQuery rest = m_con.prepare(insertText(m_table, m_columns, int(m_pending.size() / m_columns.size())));
        Con3::execPrepared(rest, m_pending);
        m_pending.clear();
    }

private:
    Con3& m_con;
    QString m_table;
    QStringList m_columns;
    QSqlQuery m_full;
    QVariantList m_pending;
};

sqlite3* nativeSqlite(Con3& con)
{
    if (!con.isSqlite())
        return nullptr;
    const QVariant handle = con.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

std::unique_ptr<RowSink> makeSink(Con3& con, const QString& table, const QStringList& columns)
{
    if (sqlite3* db = nativeSqlite(con))
        return std::make_unique<SqliteSink>(db, table, columns);
    return std::make_unique<BatchSink>(con, table, columns);
}

QString summaryText(const LoadReport& r)
{
    auto line = [](const char* what, qint64 n) {
        return QStringLiteral("Total logical records %1 %2\n").arg(QLatin1String(what)).arg(n, 12);
    };
    return line("read:     ", r.read) + line("skipped:  ", r.skipped) + line("discarded:", r.discarded)
           + line("loaded:   ", r.loaded) + line("rejected: ", r.rejected);
}

void writeLog(const QString& logFile, const QString& text)
{
    QSaveFile out(logFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(text.toUtf8()) < 0 || !out.commit())
        throw DbError(QStringLiteral("Cannot write the loader log %1: %2").arg(logFile, out.errorString()));
}

class Load {
public:
    Load(Con3& con, const QString& controlFile, const SkipRule& skip)
        : m_con(con), m_controlFile(controlFile), m_skip(skip) {}

    LoadReport run(QString& logHead)
    {
        LoadReport report;
        QFile control(m_controlFile);
        if (!control.open(QIODevice::ReadOnly | QIODevice::Text))
            return fatal(report, 500, QStringLiteral("cannot open the control file %1: %2")
                                          .arg(m_controlFile, control.errorString()));
        ControlSpec spec;
        try {
            spec = parseControlText(QString::fromLocal8Bit(control.readAll()));
        } catch (const ControlSyntaxError& e) {
            return fatal(report, 350, QStringLiteral("syntax error in the control file: %1").arg(e.text()));
        }
        logHead = QStringLiteral("Kelvora bulk loader\nControl file: %1\nData file:    %2\nTable:        %3%4\n\n")
                      .arg(m_controlFile, spec.dataFile, spec.table,
                           spec.truncate ? QStringLiteral(" (emptied before the load)") : QString());
        if (spec.separator.unicode() > 127 || spec.enclosure.unicode() > 127)
            return fatal(report, 350, QStringLiteral("separator and enclosure must be plain ASCII characters"));

        QVector<PlannedField> plan;
        QStringList columns;
        try {
            const QHash<QString, ColumnType> types = columnTypes(m_con, spec.table);
            if (types.isEmpty())
                return fatal(report, 941, QStringLiteral("table %1 does not exist").arg(spec.table));
            for (const ControlField& f : spec.fields) {
                if (!types.contains(f.column))
                    return fatal(report, 941, QStringLiteral("column %1 is not in table %2").arg(f.column, spec.table));
                const ColumnType type = types.value(f.column);
                const double limit = type.precision > 0 ? std::pow(10.0, type.precision - std::max(0, type.scale)) : 0;
                plan.push_back({f, type, limit});
                columns << f.column;
            }
        } catch (const DbError& e) {
            return fatal(report, 941, e.message());
        }

        QVector<int> keyIndexes;
        for (const QString& k : m_skip.columns) {
            const int at = int(columns.indexOf(k.toUpper()));
            if (at < 0)
                return fatal(report, 941, QStringLiteral("column %1 is not loaded").arg(k));
            keyIndexes << at;
        }

        LineReader reader(spec.dataFile);
        if (!reader.open())
            return fatal(report, 500, QStringLiteral("cannot open the data file %1: %2").arg(spec.dataFile, reader.error()));

        try {
            Transaction tx(m_con);
            if (spec.truncate)
                m_con.truncateTable(spec.table);
            std::unique_ptr<RowSink> sink = makeSink(m_con, spec.table, columns);
            loadLines(reader, spec, plan, keyIndexes, *sink, report);
            sink->finish();
            tx.commit();
        } catch (const DbError& e) {
            report = LoadReport{};
            return fatal(report, 700, e.message());
        }
        report.ran = true;
        return report;
    }

private:
    void loadLines(LineReader& reader, const ControlSpec& spec, const QVector<PlannedField>& plan,
                   const QVector<int>& keyIndexes, RowSink& sink, LoadReport& report)
    {
        const char sep = char(spec.separator.unicode());
        const char encl = char(spec.enclosure.unicode());
        QVarLengthArray<QByteArrayView, 64> raw;
        std::vector<Value> row(plan.size());
        Scratch scratch;
        std::vector<Value> key(keyIndexes.size());
        QByteArrayView line;
        while (reader.next(line)) {
            ++report.read;
            auto reject = [&](const QString& why) {
                ++report.rejected;
                if (report.firstRejection.isEmpty())
                    report.firstRejection = QStringLiteral("Record %1: Rejected - %2").arg(reader.lineNumber()).arg(why);
            };
            scratch.clear();
            QString why = splitLine(line, sep, encl, raw, scratch);
            if (!why.isEmpty()) {
                reject(why);
                continue;
            }
            if (raw.size() < plan.size() && !spec.trailingNullCols) {
                reject(QStringLiteral("column %1 not found before the end of the line").arg(plan[raw.size()].field.column));
                continue;
            }
            bool allNull = true;
            for (int c = 0; c < plan.size() && why.isEmpty(); ++c) {
                if (c < raw.size())
                    why = convert(plan[c], raw[c], scratch, row[c]);
                else
                    row[c] = Value{};
                if (!why.isEmpty())
                    why = QStringLiteral("column %1: %2").arg(plan[c].field.column, why);
                allNull = allNull && row[c].kind == Value::Kind::Null;
            }
            if (!why.isEmpty()) {
                reject(why);
                continue;
            }
            if (allNull) {
                ++report.discarded;
                continue;
            }
            if (m_skip.alreadyStored) {
                for (int k = 0; k < keyIndexes.size(); ++k)
                    key[k] = row[keyIndexes[k]];
                if (m_skip.alreadyStored(key.data())) {
                    ++report.skipped;
                    continue;
                }
            }
            sink.add(row.data());
            ++report.loaded;
        }
    }

    LoadReport& fatal(LoadReport& report, int code, const QString& what)
    {
        report.ran = false;
        report.fatalError = QStringLiteral("Loader-%1: Error: %2").arg(code).arg(what);
        return report;
    }

    Con3& m_con;
    QString m_controlFile;
    const SkipRule& m_skip;
};

} // namespace

QVariant LoadedValue::toVariant() const
{
    switch (kind) {
    case Kind::Null: return QVariant();
    case Kind::Text: return QString::fromUtf8(text);
    case Kind::Integer: return integer;
    case Kind::Real: return real;
    }
    return {};
}

LoadReport runBulkLoad(Con3& con, const QString& controlFile, const QString& logFile, const SkipRule& skip)
{
    QFile::remove(logFile);
    QString head;
    Load load(con, controlFile, skip);
    LoadReport report = load.run(head);
    QString text = head;
    if (!report.ran) {
        text += report.fatalError + '\n';
    } else {
        if (!report.firstRejection.isEmpty())
            text += report.firstRejection + "\n\n";
        text += summaryText(report);
    }
    writeLog(logFile, text);
    return report;
}

} // namespace capture
