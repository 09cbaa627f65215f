#include "capture/keyedupdate.h"

#include "foundation/con3.h"

namespace capture {
namespace {

QString withKeys(QString text, const QStringList& keys)
{
    for (const QString& k : keys)
        text = text.arg(k);
    return text;
}

} // namespace

void applyKeyedUpdate(Con3& con, const QString& table, Exchange exchange, const KeyedUpdate& u)
{
    // Named in the session's own temporary schema, so that no table of the
    // desk's schema can ever be meant.
    const QString kMap = con.tempTable(QStringLiteral("CAPTURE_KEYMAP"));
    QStringList mapKeys;      // K0, K1 ...
    QStringList keySelect;
    QStringList keyJoin;
    for (int i = 0; i < u.dayKeys.size(); ++i) {
        mapKeys << QStringLiteral("K%1").arg(i);
        keySelect << QStringLiteral("%1 AS K%2").arg(u.dayKeys[i]).arg(i);
        keyJoin << QStringLiteral("m.K%1 = %2").arg(i).arg(u.dayKeys[i]);
    }
    QStringList keyColumns;
    for (const QString& k : mapKeys)
        keyColumns << QStringLiteral("k.") + k;
    QStringList columns;
    for (const QString& k : mapKeys)
        columns << k + QStringLiteral(" VARCHAR(100)");
    QStringList valueColumns;
    for (int i = 0; i < u.values.size(); ++i) {
        valueColumns << QStringLiteral("V%1").arg(i);
        columns << QStringLiteral("V%1 %2").arg(i).arg(i < u.valueTypes.size() ? u.valueTypes[i] : QStringLiteral("VARCHAR(100)"));
    }
    columns << QStringLiteral("MATCHES INTEGER");

    con.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kMap));
    // Created first and filled apart: a statement that creates a table
    // cannot take bound values on every engine.
    con.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(kMap, columns.join(", ")));
    con.exec(QStringLiteral("INSERT INTO %1 (%2, %3, MATCHES) SELECT %4, %5, COUNT(*) OVER (PARTITION BY %4) "
                            "FROM (SELECT DISTINCT %6 FROM %7 d WHERE %8) k JOIN %9 ON %10")
                 .arg(kMap, mapKeys.join(", "), valueColumns.join(", "), keyColumns.join(", "), u.values.join(", "),
                      keySelect.join(", "), table, u.rows, u.lookup)
                 .arg(withKeys(u.match, keyColumns)),
             u.params);
    QStringList what;
    {
        QSqlQuery twice = con.exec(QStringLiteral("SELECT %1 FROM %2 WHERE MATCHES > 1 LIMIT 1").arg(mapKeys.join(", "), kMap));
        if (twice.next())
            for (int i = 0; i < u.keyNames.size(); ++i)
                what << QStringLiteral("%1 %2").arg(u.keyNames[i], twice.value(i).toString());
    }
    if (!what.isEmpty()) {
        con.exec(QStringLiteral("DROP TABLE %1").arg(kMap));
        throw DbError(QStringLiteral("%1 has more than one row for the %2 trades of %3; correct it and refresh again")
                          .arg(u.lookup.section(' ', 0, 0), exchangeCode(exchange), what.join(", ")));
    }
    if (con.exists(QStringLiteral("SELECT 1 FROM %1").arg(kMap))) {
        con.exec(con.createTempIndex(QStringLiteral("CAPTURE_KEYMAP_KEYS"), kMap, mapKeys, true));
        QStringList assignments;
        for (QString a : u.assignments) {
            for (int i = 0; i < u.values.size(); ++i)
                a.replace(QStringLiteral("{V%1}").arg(i), QStringLiteral("m.V%1").arg(i));
            assignments << a;
        }
        con.exec(QStringLiteral("UPDATE %1 AS d SET %2 FROM %3 m WHERE (%4) AND %5")
                     .arg(table, assignments.join(", "), kMap, u.rows, keyJoin.join(" AND ")),
                 u.assignmentParams + u.params);
    }
    con.exec(QStringLiteral("DROP TABLE %1").arg(kMap));
}

} // namespace capture
