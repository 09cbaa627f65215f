/*
 * Fills a temporary map with the distinct keys of the selected rows and the look-up values they
 * match, refuses keys matched more than once, then updates the rows by joining them to the map.
 * The caller's conditions and expressions are spliced into the SQL as they stand; only the
 * parameter lists are bound. A map left by a run that failed midway is dropped at the start of the
 * next call.
 */
#include "capture/keyedupdate.h"

#include "foundation/con3.h"

namespace capture {
namespace {

// Replaces {<letter>0}, {<letter>1} ... by the given texts.
QString withTokens(QString text, QChar letter, const QStringList& values)
{
    // With letter K and values k.K0, k.K1, the text "l.A = {K0}" becomes "l.A = k.K0".
    for (qsizetype i = 0; i < values.size(); ++i)
        text.replace(QStringLiteral("{%1%2}").arg(letter).arg(i), values[i]);
    return text;
}

} // namespace

void applyKeyedUpdate(Con3& con, const TradeRows& rows, const KeyedUpdate& u)
{
    // Named in the session's own temporary schema, so that no table of the
    // desk's schema can ever be meant.
    const QString kMap = con.tempTable(QStringLiteral("CAPTURE_KEYMAP"));
    QStringList mapKeys;      // K0, K1 ...
    QStringList keySelect;
    QStringList keyJoin;
    QStringList keyColumns;
    for (int i = 0; i < u.dayKeys.size(); ++i) {
        const QString k = QStringLiteral("K%1").arg(i);
        mapKeys << k;
        keySelect << u.dayKeys[i] + QStringLiteral(" AS ") + k;
        // The day's expression is evaluated again in the update. Being a plain equality, it never
        // matches an empty (NULL) key, so such rows keep their values.
        keyJoin << QStringLiteral("m.") + k + QStringLiteral(" = ") + u.dayKeys[i];
        keyColumns << QStringLiteral("k.") + k;
    }
    QStringList columns;
    for (const QString& k : mapKeys)
        columns << k + QStringLiteral(" VARCHAR(100)");
    QStringList valueColumns;
    for (int i = 0; i < u.values.size(); ++i) {
        valueColumns << QStringLiteral("V%1").arg(i);
        columns << valueColumns.last() + QLatin1Char(' ')
                       + (i < u.valueTypes.size() ? u.valueTypes[i] : QStringLiteral("VARCHAR(100)"));
    }
    columns << QStringLiteral("MATCHES INTEGER");

    con.exec(QStringLiteral("DROP TABLE IF EXISTS ") + kMap);
    // Created first and filled apart: a statement that creates a table
    // cannot take bound values on every engine.
    con.exec(QStringLiteral("CREATE TABLE ") + kMap + QStringLiteral(" (") + columns.join(", ") + QStringLiteral(")"));
    const QString partition = keyColumns.join(", ");
    // DISTINCT comes first, so MATCHES counts look-up rows and not trades: a key on 500 trades
    // with one entry gets 1, a key with two entries gets two map rows, each with 2. The inner join
    // leaves out keys without an entry. Only the parameters of `rows` are bound here, so the keys,
    // values and match can hold no placeholders.
    con.exec(rows.sql(QStringLiteral("INSERT INTO ") + kMap + QStringLiteral(" (") + mapKeys.join(", ")
                     + QStringLiteral(", ") + valueColumns.join(", ") + QStringLiteral(", MATCHES) SELECT ") + partition
                     + QStringLiteral(", ") + u.values.join(", ") + QStringLiteral(", COUNT(*) OVER (PARTITION BY ")
                     + partition + QStringLiteral(") FROM (SELECT DISTINCT ") + keySelect.join(", ")
                     + QStringLiteral(" FROM {day} d WHERE ") + u.rows + QStringLiteral(") k JOIN ") + u.lookup
                     + QStringLiteral(" ON ") + withTokens(u.match, QLatin1Char('K'), keyColumns)),
             u.params);
    QStringList what;
    {
        // The block ends this query before the map is dropped; a read still open on a table can
        // keep an engine from dropping it.
        QSqlQuery twice = con.exec(QStringLiteral("SELECT ") + mapKeys.join(", ") + QStringLiteral(" FROM ") + kMap
                                   + QStringLiteral(" WHERE MATCHES > 1 LIMIT 1"));
        if (twice.next())
            for (int i = 0; i < u.keyNames.size(); ++i)
                what << u.keyNames[i] + QLatin1Char(' ') + twice.value(i).toString();
    }
    if (!what.isEmpty()) {
        con.exec(QStringLiteral("DROP TABLE ") + kMap);
        throw DbError(QStringLiteral("%1 has more than one row for the %2 trades of %3; correct it and refresh again")
                          .arg(u.lookup.section(' ', 0, 0), rows.exchangeCode(), what.join(", ")));
    }
    // An empty map means no key had an entry, so there is nothing to update. Otherwise each key
    // now has exactly one map row, and the update cannot pick between two values.
    if (con.exists(QStringLiteral("SELECT 1 FROM ") + kMap)) {
        con.exec(con.createTempIndex(QStringLiteral("CAPTURE_KEYMAP_KEYS"), kMap, mapKeys, true));
        QStringList mapValues;
        for (const QString& v : valueColumns)
            mapValues << QStringLiteral("m.") + v;
        QStringList assignments;
        for (const QString& a : u.assignments)
            assignments << withTokens(a, QLatin1Char('V'), mapValues);
        // The SET clause precedes the WHERE clause, so the assignments' parameters are bound
        // first. The parentheses keep an OR inside `rows` from bypassing the key join.
        con.exec(rows.sql(QStringLiteral("UPDATE {day} AS d SET ") + assignments.join(", ") + QStringLiteral(" FROM ")
                         + kMap + QStringLiteral(" m WHERE (") + u.rows + QStringLiteral(") AND ")
                         + keyJoin.join(" AND ")),
                 u.assignmentParams + u.params);
    }
    con.exec(QStringLiteral("DROP TABLE ") + kMap);
}

} // namespace capture
