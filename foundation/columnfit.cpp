/*
 * Turns declared column types into limits and tests text and numbers against them. The limits come
 * from the live table, from the schema definitions with their upgrade steps, or from the live
 * table with the type changes applied; all of them pass through parseColumnLimits. A check returns
 * a ColumnMisfit, which words its own message, or nothing when the value fits. ColumnFit looks a
 * column up by name, while RowFit resolves its columns once and then checks rows by position. A
 * text length or a number precision of zero means no size limit.
 */
#include "foundation/columnfit.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"

#include <QRegularExpression>

#include <cmath>

// NUMERIC(12,2) gives precision 12 and scale 2; NUMERIC(12) gives scale 0, as the missing capture
// converts to 0; bare NUMERIC gives scale -1, meaning don't round. VARCHAR(40) gives length 40,
// and bare TEXT length 0. A type that isn't recognised, such as DATE, keeps the default limits.
ColumnLimits parseColumnLimits(const QString& declared)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([A-Za-z0-9 ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const auto m = shape.match(declared);
    ColumnLimits t;
    if (!m.hasMatch())
        return t;
    const QString name = m.captured(1).toUpper();
    const bool sized = m.capturedLength(2) > 0;
    if (name.contains("CHAR") || name == "TEXT" || name == "CLOB") {
        t.kind = ColumnLimits::Kind::Text;
        t.length = m.captured(2).toInt();
    } else if (name == "NUMERIC" || name == "NUMBER" || name == "DECIMAL") {
        t.kind = ColumnLimits::Kind::Number;
        t.precision = m.captured(2).toInt();
        t.scale = sized ? m.captured(3).toInt() : -1;
    } else if (name.contains("INT")) {
        // Covers INTEGER, BIGINT and the like. No precision is set, so only the scale is known.
        t.kind = ColumnLimits::Kind::Number;
        t.scale = 0;
    } else if (name == "REAL" || name.contains("DOUBLE") || name == "FLOAT") {
        t.kind = ColumnLimits::Kind::Number;
    }
    return t;
}

QHash<QString, ColumnLimits> declaredLimits(Con3& con, const QString& table)
{
    QHash<QString, ColumnLimits> limits;
    for (const schema::ColumnLayout& c : schema::readTableLayout(con, table))
        limits.insert(c.name, parseColumnLimits(c.type));
    return limits;
}

namespace {

// Strips a DEFAULT clause or key words: only the type counts here.
QString typeOf(const QString& declared)
{
    // "NUMERIC(12,2) DEFAULT 0" becomes "NUMERIC(12,2)". The cut is at the first blank, so a type
    // in the definitions has to be written without one.
    return declared.section(QLatin1Char(' '), 0, 0);
}

} // namespace

// Works from the definitions alone, with no database: the table's first layout, then the steps
// that alter it. An unknown table gives an empty result.
QHash<QString, ColumnLimits> upgradedLimits(const QString& table)
{
    const QString name = table.toUpper();
    QHash<QString, ColumnLimits> limits;
    bool found = false;
    for (const schema::Table& t : schema::deskTables()) {
        if (t.name != name)
            continue;
        found = true;
        for (const schema::Column& c : t.columns)
            limits.insert(c.name, parseColumnLimits(typeOf(c.type)));
    }
    if (!found)
        return limits;
    // The schema run, the start-up, then the run again, as a new database is
    // prepared: a column is added once, with its first type, and every type
    // change applies.
    auto apply = [&](const QList<schema::Step>& steps) {
        for (const schema::Step& s : steps) {
            if (s.table != name)
                continue;
            switch (s.op) {
            case schema::Op::AddColumn:
            case schema::Op::AddColumnWithPrevious:
                if (!limits.contains(s.column))
                    limits.insert(s.column, parseColumnLimits(typeOf(s.type)));
                break;
            case schema::Op::ChangeType:
            case schema::Op::ChangeTypeIfPresent:
                if (limits.contains(s.column))
                    limits.insert(s.column, parseColumnLimits(typeOf(s.type)));
                break;
            default:
                break;
            }
        }
    };
    apply(schema::schemaRunSteps());
    apply(schema::startupUpgradeSteps());
    apply(schema::schemaRunSteps());
    return limits;
}

// Names are compared as given, with no change of case. A table or column not found gives default
// limits.
ColumnLimits backOfficeLimits(const QString& table, const QString& column)
{
    for (const schema::Table& t : schema::backOfficeTables()) {
        if (t.name != table)
            continue;
        for (const schema::Column& c : t.columns)
            if (c.name == column)
                return parseColumnLimits(typeOf(c.type));
    }
    return {};
}

// Unlike upgradedLimits, this starts from the live table and ignores added columns, so a column
// the table lacks stays absent. Where several steps change one column, the last one applied wins.
QHash<QString, ColumnLimits> changedLimits(Con3& con, const QString& table)
{
    const QString name = table.toUpper();
    QHash<QString, ColumnLimits> limits = declaredLimits(con, name);
    // In the order a desk applies them: the run, the start-up, the run again.
    for (const QList<schema::Step>* steps :
         {&schema::schemaRunSteps(), &schema::startupUpgradeSteps(), &schema::schemaRunSteps()}) {
        for (const schema::Step& s : *steps) {
            const bool change = s.op == schema::Op::ChangeType || s.op == schema::Op::ChangeTypeIfPresent;
            if (change && s.table == name && limits.contains(s.column))
                limits.insert(s.column, parseColumnLimits(typeOf(s.type)));
        }
    }
    return limits;
}

// A negative scale leaves the value untouched. At scale 0, 2.5 becomes 3 and -2.5 becomes -3.
double roundedToScale(const ColumnLimits& limits, double value)
{
    if (limits.kind != ColumnLimits::Kind::Number || limits.scale < 0)
        return value;
    return rounding::halfAwayFromZero(value, limits.scale);
}

QString ColumnMisfit::text() const
{
    switch (kind) {
    case Kind::TooLong:
        return QStringLiteral("\"%1\" is longer than the %2 characters of %3").arg(value).arg(limit).arg(column);
    case Kind::TooLarge: return QStringLiteral("%1 is too large for %2").arg(value, column);
    case Kind::NotFinite: break;
    }
    return QStringLiteral("%1 is not a number %2 can hold").arg(value, column);
}

// For TooLarge the limit is the column's total digits, not the digits before the point. A value
// that isn't finite is worded by text().
QString ColumnMisfit::heldText() const
{
    switch (kind) {
    case Kind::TooLong:
        return QStringLiteral("\"%1\" is longer than the %2 characters %3 holds").arg(value).arg(limit).arg(column);
    case Kind::TooLarge: return QStringLiteral("%1 does not fit the %2 digits of %3").arg(value).arg(limit).arg(column);
    case Kind::NotFinite: break;
    }
    return text();
}

std::optional<ColumnMisfit> textMisfit(const ColumnLimits& limits, const QString& column, const QString& text)
{
    // A text exactly as long as the limit fits. The size counts UTF-16 units, so a character
    // outside the basic plane counts as two.
    if (limits.kind == ColumnLimits::Kind::Text && limits.length > 0 && text.size() > limits.length)
        return ColumnMisfit{ColumnMisfit::Kind::TooLong, column, text, limits.length};
    return std::nullopt;
}

namespace {

// What is wrong with a number for the column, if anything; the value's text
// is made only for a misfit, as nearly every value fits.
std::optional<ColumnMisfit::Kind> numberMisfitKind(const ColumnLimits& limits, double value)
{
    // Tested before the column's kind, so infinity and NaN are refused even where no limit is
    // known.
    if (!std::isfinite(value))
        return ColumnMisfit::Kind::NotFinite;
    if (limits.kind != ColumnLimits::Kind::Number || limits.precision <= 0)
        return std::nullopt;
    // NUMERIC(5,2) leaves three whole digits, so the bound is 1000. The value is rounded first:
    // 999.99 fits, but 999.996 would be stored as 1000.00 and is refused. A scale of -1 counts as
    // 0, or it would add a digit.
    const int whole = limits.precision - std::max(limits.scale, 0);
    if (std::fabs(roundedToScale(limits, value)) >= std::pow(10.0, whole))
        return ColumnMisfit::Kind::TooLarge;
    return std::nullopt;
}

ColumnMisfit numberMisfitOf(ColumnMisfit::Kind kind, const ColumnLimits& limits, const QString& column,
                            const QString& shown)
{
    return ColumnMisfit{kind, column, shown, kind == ColumnMisfit::Kind::TooLarge ? limits.precision : 0};
}

} // namespace

std::optional<ColumnMisfit> numberMisfit(const ColumnLimits& limits, const QString& column, double value)
{
    const auto kind = numberMisfitKind(limits, value);
    if (!kind)
        return std::nullopt;
    // Fifteen significant digits are what a double reliably holds, so 0.1 is shown without stray
    // digits.
    return numberMisfitOf(*kind, limits, column, QString::number(value, 'g', 15));
}

ColumnFit::ColumnFit(Con3& con, const QString& table)
    : m_table(table)
    , m_limits(declaredLimits(con, table))
{
    // A table with no columns is taken as missing. Without this stop, a mistyped name would give a
    // checker that lets any text through.
    if (m_limits.isEmpty())
        throw DbError(QStringLiteral("The table %1 does not exist").arg(table));
}

// Zero stands both for a column that isn't text and for text without a limit.
int ColumnFit::width(const QString& column) const
{
    const ColumnLimits l = limits(column);
    return l.kind == ColumnLimits::Kind::Text ? l.length : 0;
}

// Replaces whatever the column had, even number limits. A width of 0 lifts the limit.
void ColumnFit::setWidth(const QString& column, int width)
{
    ColumnLimits l;
    l.kind = ColumnLimits::Kind::Text;
    l.length = width;
    m_limits.insert(column.toUpper(), l);
}

std::optional<ColumnMisfit> ColumnFit::textMisfit(const QString& column, const QString& text) const
{
    // The leading :: is needed, as the member of the same name hides the free function.
    return ::textMisfit(limits(column), column, text);
}

std::optional<ColumnMisfit> ColumnFit::numberMisfit(const QString& column, double value) const
{
    return ::numberMisfit(limits(column), column, value);
}

void ColumnFit::requireText(const QString& column, const QString& text, qint64 line, const QString& what) const
{
    if (const auto m = ::textMisfit(limits(column), m_table + QLatin1Char('.') + column, text))
        throw DbError(QStringLiteral("Line %1: the %2 %3.").arg(line).arg(what, m->text()));
}

RowFit::RowFit(Con3& con, const QString& table, const QStringList& columns)
    : RowFit(declaredLimits(con, table), columns)
{
}

RowFit::RowFit(const QHash<QString, ColumnLimits>& limits, const QStringList& columns)
    : m_columns(columns)
{
    // A column without known limits still gets a default entry, which keeps the positions in step
    // with m_columns.
    for (const QString& column : columns)
        m_limits.append(limits.value(column.toUpper()));
}

// Values are matched to columns by position, and those beyond the shorter list are not checked.
// Only the first misfit is reported.
std::optional<QString> RowFit::problem(const QVariantList& row) const
{
    for (qsizetype i = 0; i < row.size() && i < m_limits.size(); ++i) {
        const QVariant& v = row[i];
        // Null has no size to test; whether the column accepts it is not decided here.
        if (v.isNull())
            continue;
        std::optional<ColumnMisfit> m;
        if (v.typeId() == QMetaType::QString)
            m = textMisfit(m_limits[i], m_columns[i], v.toString());
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) {
            // Values of other types, such as a plain int or a date, pass unchecked. The message
            // takes its text from the variant, so a large integer shows all its digits rather than
            // a rounded double.
            if (const auto kind = numberMisfitKind(m_limits[i], v.toDouble()))
                m = numberMisfitOf(*kind, m_limits[i], m_columns[i], v.toString());
        }
        if (m)
            return m->text();
    }
    return std::nullopt;
}
