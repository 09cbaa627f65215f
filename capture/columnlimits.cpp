/*
 * Turns declared column types into the width, precision and scale that a loaded value must
 * respect. Both look-ups end in parseColumnLimits: declaredLimits feeds it the layout read from
 * the database, upgradedLimits the type texts of the schema definitions after replaying their
 * steps. A type text it cannot read gives Kind::Other, which carries no limit. Nothing is cached,
 * so each call reads its source again.
 */
#include "capture/columnlimits.h"

#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"

#include <QRegularExpression>

namespace capture {

ColumnLimits parseColumnLimits(const QString& declared)
{
    // The whole text must have this shape, so "VARCHAR2(15 CHAR)" does not match and stays Other.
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
        // A size without a scale means whole numbers: NUMERIC(9) gives scale 0, as the missing
        // capture converts to 0, NUMERIC(9,2) gives 2, and bare NUMERIC keeps -1.
        t.scale = sized ? m.captured(3).toInt() : -1;
    } else if (name.contains("INT")) {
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
    // The cut is at the first blank, so "NUMERIC(9,2) DEFAULT 0" becomes "NUMERIC(9,2)"; a type
    // must hold no blank inside its brackets.
    return declared.section(QLatin1Char(' '), 0, 0);
}

} // namespace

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
    // Steps alone do not make a table known: without a definition the result stays empty, even if
    // steps name the table.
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
    // A type change in the schema run is skipped in the first pass when only the start-up adds its
    // column; this pass applies it.
    apply(schema::schemaRunSteps());
    return limits;
}

} // namespace capture
