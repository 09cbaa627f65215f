/*
 * Loads a delimited text file into one database table, as a control file describes. runBulkLoad
 * has a Load object do the work and then writes the log, for a failed load as well as a finished
 * one. Load::run checks the control file, table and columns before it touches any row, then
 * loadLines splits, converts and inserts line by line. Text values are views into the current line
 * or into Scratch, so they must be used before the next line is read. A bad line is counted and
 * passed over, whereas a database error ends the load.
 */
#include "capture/bulkloader.h"

#include "capture/controlfile.h"
#include "capture/linereader.h"
#include "foundation/linetext.h"
#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace capture {
namespace {

struct PlannedField {
    ControlField field;
    ColumnLimits type;
    double limit = 0; // numbers must stay below it; 0 for no limit
};

using Value = LoadedValue;

// Copies that a row's values may point into: unescaped enclosures, cut texts.
class Scratch {
public:
    Scratch() { m_parts.reserve(kMax); }
    // Only the count goes back to zero; the byte arrays stay and are overwritten for the next
    // line, which ends the life of views into them.
    void clear() { m_used = 0; }
    QByteArray& next()
    {
        if (m_used == m_parts.size())
            m_parts.emplace_back();
        return m_parts[m_used++];
    }

private:
    // A reserve, not a cap: a line that needs more copies makes the vector grow.
    static constexpr size_t kMax = 256;
    std::vector<QByteArray> m_parts;
    size_t m_used = 0;
};

// In pure ASCII one byte is one character, which lets convert cut by bytes. The cast matters
// because char may be signed.
bool isAscii(QByteArrayView v)
{
    for (char c : v)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so "é" with its two bytes
// counts once.
qsizetype characters(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (char c : utf8)
        n += (uchar(c) & 0xC0) != 0x80;
    return n;
}

// Strips spaces only; a tab at either end stays part of a text value.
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

// Strips tabs too, for numbers, where neither blank can carry meaning.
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
    // The fields are views into the line, or into scratch where an enclosure had to be unescaped.
    // An empty line gives one empty field.
    out.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        // j looks ahead past blanks for an enclosure while i stays put, so an unenclosed field
        // keeps its leading blanks. An enclosure of 0 means there is none.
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
                // Two enclosures in a row stand for one inside the field, and only a single one
                // closes it: "a""b" is read as a"b.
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
            // Only a field with doubled enclosures needs a copy; the others point straight into
            // the line.
            if (doubled) {
                QByteArray& copy = scratch.next();
                copy = field.toByteArray().replace(QByteArray(2, encl), QByteArray(1, encl));
                field = copy;
            }
            out.push_back(field);
            i = k + 1;
            while (i < n && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            // Ending here adds no further field. A separator at the very end does: the next round
            // starts at the end of the line and pushes an empty field.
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
    // Digits as written, trailing zeros included: 1.50 has two.
    int fractionDigits = 0;
    // With an exponent fractionDigits no longer tells the decimals (1.5e-3 has four), so convert
    // then rounds whatever the count.
    bool exponent = false;
};

// Checks the form by hand before converting, because from_chars alone would also take words such
// as "inf" and "nan".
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
    // "5." and ".5" pass, while "", "-" and "." have no digit and fail.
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
    // from_chars takes a minus sign but no plus. Reading t[0] is fine here, as at least one digit
    // was found.
    const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, t.data() + size, n.value);
    // A value beyond the range of a double, such as 1e999, is refused instead of becoming
    // infinity.
    if (ec != std::errc() || end != t.data() + size || !std::isfinite(n.value))
        return std::nullopt;
    return n;
}

// Converts one field into `out`, or says why the line is rejected.
QString convert(const PlannedField& p, QByteArrayView raw, Scratch& scratch, Value& out)
{
    // Starts as Null, so the early returns for empty fields leave a null value behind.
    out = Value{};
    QByteArrayView text = raw;
    // The start counts from 1, and 0 means no cut: start 3 and length 4 take "CDEF" from
    // "ABCDEFGH". A start past the end gives an empty text, hence null.
    if (p.field.substrStart > 0) {
        if (isAscii(text)) {
            text = text.sliced(std::min<qsizetype>(p.field.substrStart - 1, text.size()));
            text = text.first(std::min<qsizetype>(p.field.substrLength, text.size()));
        } else {
            // Cutting bytes could split a multi-byte character, so other text is cut as a QString
            // and kept in scratch.
            QByteArray& copy = scratch.next();
            copy = QString::fromUtf8(text).mid(p.field.substrStart - 1, p.field.substrLength).toUtf8();
            text = copy;
        }
    }
    if (p.field.trim)
        text = trimBlanks(text);

    if (p.type.kind == ColumnLimits::Kind::Number) {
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
        // Checked after rounding, which can add a digit: with precision 4 and scale 2 the limit is
        // 100, and 99.996 becomes 100.00 and is rejected.
        if (p.limit > 0 && std::fabs(v) >= p.limit)
            return QStringLiteral("%1 does not fit %2 digits").arg(QString::fromUtf8(text)).arg(p.type.precision);
        // Below 9.0e15, just under 2^53, a double holds each whole number exactly, so the cast
        // loses nothing. Larger values stay real.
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
    // The length limit counts characters, not bytes. A text that is too long rejects the line and
    // is not cut short.
    if (p.type.kind == ColumnLimits::Kind::Text && p.type.length > 0 && characters(text) > p.type.length)
        return QStringLiteral("value \"%1\" is longer than %2 characters").arg(QString::fromUtf8(text)).arg(p.type.length);
    out.kind = Value::Kind::Text;
    out.text = text;
    return {};
}

// Hands a converted row to the engine's bulk insert.
void insertRow(BulkInserter& out, const Value* row, int columns)
{
    // The values must follow the order of the column list given to bulkInsert, since nothing here
    // names a column.
    for (int c = 0; c < columns; ++c) {
        const Value& v = row[c];
        switch (v.kind) {
        case Value::Kind::Null: out.addNull(); break;
        case Value::Kind::Text: out.addText(v.text); break;
        case Value::Kind::Integer: out.addInteger(v.integer); break;
        case Value::Kind::Real: out.addReal(v.real); break;
        }
    }
    out.endRow();
}

// Each line read ends in exactly one of the other four counts, so they add up to the first.
QString summaryText(const LoadReport& r)
{
    auto line = [](const char* what, qint64 n) {
        return QStringLiteral("Total logical records %1 %2\n").arg(QLatin1String(what)).arg(n, 12);
    };
    return line("read:     ", r.read) + line("skipped:  ", r.skipped) + line("discarded:", r.discarded)
           + line("loaded:   ", r.loaded) + line("rejected: ", r.rejected);
}

// QSaveFile puts the file in place only on commit, so a half-written log never appears under this
// name.
void writeLog(const QString& logFile, const QString& text)
{
    QSaveFile out(logFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(text.toUtf8()) < 0 || !out.commit())
        throw DbError(QStringLiteral("Cannot write the loader log %1: %2").arg(logFile, out.errorString()));
}

// One load from start to end. The target and skip rule are held by reference and must outlive the
// object.
class Load {
public:
    Load(Con3& con, const QString& controlFile, const LoadTarget& target, const SkipRule& skip)
        : m_con(con), m_controlFile(controlFile), m_target(target), m_skip(skip) {}

    // Returns a report with ran set only when everything succeeded; otherwise fatalError says why.
    // logHead is filled once the control file has been parsed, so a failure before that leaves it
    // empty.
    LoadReport run(QString& logHead)
    {
        LoadReport report;
        QFile control(m_controlFile);
        if (!control.open(QIODevice::ReadOnly | QIODevice::Text))
            return fatal(report, 500, QStringLiteral("cannot open the control file %1: %2")
                                          .arg(m_controlFile, control.errorString()));
        ControlRules ctl;
        try {
            ctl = parseControlText(QString::fromLocal8Bit(control.readAll()));
        } catch (const ControlSyntaxError& e) {
            return fatal(report, 350, QStringLiteral("syntax error in the control file: %1").arg(e.text()));
        }
        logHead = QStringLiteral("Kelvora bulk loader\nControl file: %1\nData file:    %2\nTable:        %3%4\n\n")
                      .arg(m_controlFile, ctl.dataFile, ctl.table,
                           ctl.truncate ? QStringLiteral(" (emptied before the load)") : QString());
        // Only the table the caller asked for: an edited control file must
        // not be able to empty and fill any other.
        const QString expected = m_target.expectedTable.toUpper();
        if (ctl.table != expected)
            return fatal(report, 951, QStringLiteral("the control file names table %1, but this load may only fill %2; "
                                                     "nothing was loaded")
                                          .arg(ctl.table, expected));
        // splitLine compares single bytes of UTF-8 text, where a character above 127 takes several
        // bytes and could not match.
        if (ctl.separator.unicode() > 127 || ctl.enclosure.unicode() > 127)
            return fatal(report, 350, QStringLiteral("separator and enclosure must be plain ASCII characters"));

        QVector<PlannedField> plan;
        QStringList columns;
        try {
            if (!m_con.tableExists(expected))
                return fatal(report, 941, QStringLiteral("table %1 does not exist").arg(ctl.table));
            // Limits given by the caller take the place of those declared in the database.
            const QHash<QString, ColumnLimits> types =
                m_target.limits.isEmpty() ? declaredLimits(m_con, expected) : m_target.limits;
            if (types.isEmpty())
                return fatal(report, 941, QStringLiteral("table %1 does not exist").arg(ctl.table));
            for (const ControlField& f : ctl.fields) {
                if (!types.contains(f.column))
                    return fatal(report, 941, QStringLiteral("column %1 is not in table %2").arg(f.column, ctl.table));
                const ColumnLimits type = types.value(f.column);
                // The first value too large for the column: precision 10 and scale 2 give 10^8. A
                // negative scale counts as 0, and without a precision there is no limit.
                const double limit = type.precision > 0 ? std::pow(10.0, type.precision - std::max(0, type.scale)) : 0;
                plan.push_back({f, type, limit});
                columns << f.column;
            }
        } catch (const DbError& e) {
            return fatal(report, 941, e.message());
        }

        QVector<int> keyIndexes;
        // Kept in the order of the skip rule's columns, because alreadyStored gets the key values
        // by position.
        for (const QString& k : m_skip.columns) {
            const int at = int(columns.indexOf(k.toUpper()));
            if (at < 0)
                return fatal(report, 941, QStringLiteral("column %1 is not loaded").arg(k));
            keyIndexes << at;
        }

        LineReader reader(ctl.dataFile);
        reader.setCompleteLinesOnly(m_target.completeLinesOnly);
        reader.setConsumer(m_target.consumer);
        if (!reader.open(m_target.from, m_target.linesBefore))
            return fatal(report, 500, QStringLiteral("cannot open the data file %1: %2").arg(ctl.dataFile, reader.error()));

        // The rows may go to another table than the one the control file names; the columns and
        // limits were still checked against the expected one.
        const QString into = m_target.into.isEmpty() ? expected : m_target.into;
        try {
            std::optional<Transaction> tx;
            // A caller's open transaction is joined, and committing is then left to the caller.
            if (!m_con.inTransaction())
                tx.emplace(m_con);
            // Emptying happens inside the transaction, so the old rows go only together with the
            // arrival of the new ones.
            if (ctl.truncate)
                m_con.exec(QStringLiteral("DELETE FROM ") + Con3::checkedTableName(into));
            std::unique_ptr<BulkInserter> sink = m_con.bulkInsert(into, columns);
            loadLines(reader, ctl, plan, keyIndexes, *sink, report);
            // Must precede the commit, so that anything the inserter still has to write belongs to
            // the transaction.
            sink->finish();
            if (tx)
                tx->commit();
        } catch (const DbError& e) {
            // The counts so far describe rows that this load did not commit, so they are dropped.
            report = LoadReport{};
            return fatal(report, 700, e.message());
        }
        // Set on success only; a failed load leaves both at their defaults.
        report.readEnd = reader.endOfLastLine();
        report.linesEnd = reader.lineNumber();
        report.ran = true;
        return report;
    }

private:
    void loadLines(LineReader& reader, const ControlRules& ctl, const QVector<PlannedField>& plan,
                   const QVector<int>& keyIndexes, BulkInserter& sink, LoadReport& report)
    {
        // The casts lose nothing, since run has refused characters above 127.
        const char sep = char(ctl.separator.unicode());
        const char encl = char(ctl.enclosure.unicode());
        QVarLengthArray<QByteArrayView, 64> raw;
        std::vector<Value> row(plan.size());
        Scratch scratch;
        std::vector<Value> key(keyIndexes.size());
        // Lives outside the loop because the view from lineAsUtf8 may point into it.
        QByteArray decoded;
        QByteArrayView line;
        while (reader.next(line)) {
            ++report.read;
            line = lineAsUtf8(line, decoded);
            auto reject = [&](const QString& why) {
                ++report.rejected;
                // Only the first reason is kept for the log; later ones are just counted.
                if (report.firstRejection.isEmpty())
                    report.firstRejection = QStringLiteral("Record %1: Rejected - %2").arg(reader.lineNumber()).arg(why);
            };
            scratch.clear();
            QString why = splitLine(line, sep, encl, raw, scratch);
            if (!why.isEmpty()) {
                reject(why);
                continue;
            }
            // Names the first missing column: three fields for five columns report the fourth.
            // Surplus fields are ignored.
            if (raw.size() < plan.size() && !ctl.trailingNullCols) {
                reject(QStringLiteral("column %1 not found before the end of the line").arg(plan[raw.size()].field.column));
                continue;
            }
            bool allNull = true;
            // Stops at the first bad field. Columns past the end of the line, allowed by
            // trailingNullCols, become null.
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
            // An empty line ends up here when trailingNullCols is set, and so counts as discarded,
            // not rejected.
            if (allNull) {
                ++report.discarded;
                continue;
            }
            // Asked only after conversion, so the key holds trimmed and rounded values as they
            // would be stored. Its texts are views that last only for this line.
            if (m_skip.alreadyStored) {
                for (int k = 0; k < keyIndexes.size(); ++k)
                    key[k] = row[keyIndexes[k]];
                if (m_skip.alreadyStored(key.data())) {
                    ++report.skipped;
                    continue;
                }
            }
            insertRow(sink, row.data(), int(plan.size()));
            ++report.loaded;
        }
    }

    // Marks the report as failed and hands it back, so that run can return in one statement.
    LoadReport& fatal(LoadReport& report, int code, const QString& what)
    {
        report.ran = false;
        report.fatalError = QStringLiteral("Loader-%1: Error: %2").arg(code).arg(what);
        return report;
    }

    Con3& m_con;
    QString m_controlFile;
    const LoadTarget& m_target;
    const SkipRule& m_skip;
};

} // namespace

QVariant LoadedValue::toVariant() const
{
    // Text is copied into the variant, which may therefore outlive the line it came from.
    switch (kind) {
    case Kind::Null: return QVariant();
    case Kind::Text: return QString::fromUtf8(text);
    case Kind::Integer: return integer;
    case Kind::Real: return real;
    }
    return {};
}

LoadReport runBulkLoad(Con3& con, const QString& controlFile, const QString& logFile, const LoadTarget& target,
                       const SkipRule& skip)
{
    // The old log goes first, so an earlier run's result cannot be taken for this one's.
    QFile::remove(logFile);
    QString head;
    Load load(con, controlFile, target, skip);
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
