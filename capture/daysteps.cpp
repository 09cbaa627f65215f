/*
 * Holds the database steps that take a day's trades from capture to COTRNMAST. New rows are
 * collected either in a day's table made by this run or in a private temporary table, checked
 * against COCONTRACTS, given their multiplier and units, copied with serial numbers, and then
 * stored or marked in the day's table. IMP_FLAG carries the state between runs: NULL means not yet
 * copied, 'Y' copied. Rows must therefore be copied before they are marked, and the indexes that
 * guard the trade key come after a bulk load.
 */
#include "capture/daysteps.h"

#include "capture/keyedupdate.h"
#include "foundation/con3.h"

namespace capture {
namespace {

const QStringList kBulkKeyColumns = {"TRADENO", "ORDERNO", "TRADE_TIME"};

// The trade key as the unique index holds it: an empty order number or time
// is a value of its own, equal to another empty one.
QStringList tradeKeyParts(Exchange exchange, const QString& alias)
{
    // A unique index treats two NULLs as different, so ORDERNO goes in as a value plus a flag:
    // NULL becomes (0, 1) and a real 0 becomes (0, 0). Tavro's key leaves the trade time out.
    QStringList parts = {alias + QStringLiteral("TRADENO"),
                         QStringLiteral("(COALESCE(%1ORDERNO, 0))").arg(alias),
                         QStringLiteral("(CASE WHEN %1ORDERNO IS NULL THEN 1 ELSE 0 END)").arg(alias)};
    if (exchange != Exchange::Tavro)
        parts << QStringLiteral("(COALESCE(%1TRADE_TIME, ''))").arg(alias);
    return parts;
}

} // namespace

void lockDay(Con3& con, const DayTable& day)
{
    // The table's name is part of the lock's name, so runs on different day tables take different
    // locks.
    con.lockExclusive(QStringLiteral("trade capture ") + day.name());
}

// Returns true only when it made the table. An existing table is left as it is, and its index is
// not checked even with indexNow set.
bool EnsureDayTable(Con3& con, const DayTable& day, const QStringList& keyColumns, bool indexNow)
{
    if (con.tableExists(day.name()))
        return false;
    con.createEmptyCopy(QStringLiteral("COTRNMAST"), day.name());
    if (indexNow)
        EnsureKeyIndex(con, day, keyColumns);
    return true;
}

void EnsureKeyIndex(Con3& con, const DayTable& day, const QStringList& keyColumns)
{
    QStringList columns;
    // Column names become part of the SQL text and cannot be bound, hence the check.
    for (const QString& c : keyColumns)
        columns << Con3::checkedIdentifier(c);
    con.exec(day.sql(QStringLiteral("CREATE INDEX IF NOT EXISTS {day}_IDX ON {day} (")
                     + columns.join(QStringLiteral(", ")) + QStringLiteral(")")));
}

void EnsureImpFlagIndex(Con3& con, const DayTable& day)
{
    // A partial index holds only the uncopied rows, so it stays small as the day fills and serves
    // the tests for IMP_FLAG IS NULL.
    con.exec(day.sql(u"CREATE INDEX IF NOT EXISTS {day}_IDX1 ON {day} (IMP_FLAG) WHERE IMP_FLAG IS NULL"));
}

namespace {

// `index` is "{day}_IDX" or "{day}_KEY".
void createTradeKeyIndex(Con3& con, const DayTable& day, const QString& index)
{
    const QString create = day.sql(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ") + index
                                   + QStringLiteral(" ON {day} (")
                                   + tradeKeyParts(day.exchange(), QString()).join(QStringLiteral(", "))
                                   + QStringLiteral(")"));
    try {
        con.exec(create);
    } catch (const DbError& e) {
        // The index is built over the rows already there, so duplicates surface here. The engine's
        // own message is kept in brackets.
        throw DbError(QStringLiteral("The day's table %1 holds a trade more than once, so its trade key cannot be "
                                     "made unique; remove the extra rows and refresh again (%2)")
                          .arg(day.name(), e.message()));
    }
}

} // namespace

void EnsureUniqueKeyIndex(Con3& con, const DayTable& day)
{
    createTradeKeyIndex(con, day, QStringLiteral("{day}_IDX"));
}

void EnsureTradeKeyIndex(Con3& con, const DayTable& day)
{
    // {day}_IDX may be the plain index of EnsureKeyIndex or the unique one of
    // EnsureUniqueKeyIndex. Only when it is not unique is a second index, {day}_KEY, needed to
    // keep trades single.
    if (con.uniqueIndexExists(day.name(), day.sql(u"{day}_IDX")))
        return;
    createTradeKeyIndex(con, day, QStringLiteral("{day}_KEY"));
}

// Compares a held row d with a staged row t by the same expressions as tradeKeyParts, plus the
// time in each case; a change there belongs here too. A NULL order number matches another NULL but
// not 0. The query that uses this must name its tables d and t.
QString heldTradeKeySql(const QString& stagedOrderNo, const QString& stagedTime)
{
    return QStringLiteral("d.TRADENO = t.TRADENO AND COALESCE(d.ORDERNO, 0) = COALESCE(%1, 0) "
                          "AND (CASE WHEN d.ORDERNO IS NULL THEN 1 ELSE 0 END) = (CASE WHEN %1 IS NULL THEN 1 ELSE 0 END) "
                          "AND COALESCE(d.TRADE_TIME, '') = COALESCE(%2, '')")
        .arg(stagedOrderNo, stagedTime);
}

bool hasUncopiedRows(Con3& con, const DayTable& day)
{
    // The existence test comes first because a SELECT on a missing table would fail.
    return con.tableExists(day.name()) && con.exists(day.sql(u"SELECT 1 FROM {day} WHERE IMP_FLAG IS NULL LIMIT 1"));
}

// Returns the contract names unknown for the exchange, sorted and without repeats; an empty list
// means the run may go on. A row with a NULL name matches no contract, so it is reported too, as
// an empty text. When names are missing, uncopied rows may be removed as well.
QStringList CheckMissingContracts(Con3& con, const DayTable& day, const TradeRows& newRows)
{
    // Distinct names of each table first: the tables are large, their
    // contracts few.
    static const QString missingOf = QStringLiteral(
        "SELECT x.SECURITYNAME FROM (SELECT DISTINCT SECURITYNAME FROM {day}) x WHERE NOT EXISTS "
        "(SELECT 1 FROM COCONTRACTS c WHERE c.CONTNAME = x.SECURITYNAME AND c.EXCHANGE = ?)");
    QString missingNames = newRows.sql(missingOf);
    QVariantList params = {day.exchangeCode()};
    const bool held = newRows.name() != day.name() && con.tableExists(day.name());
    if (held) {
        missingNames += QStringLiteral(" UNION ") + day.sql(missingOf);
        // Each half of the UNION has its own placeholder, so the code is bound once more.
        params << day.exchangeCode();
    }
    QSqlQuery q = con.exec(QStringLiteral("SELECT y.SECURITYNAME FROM (") + missingNames
                               + QStringLiteral(") y ORDER BY 1"),
                           params);
    QStringList missing;
    while (q.next())
        missing << q.value(0).toString();
    // Releases the read cursor, which could otherwise block the DROP or DELETE on the same tables.
    q.finish();
    if (missing.isEmpty())
        return missing;
    // A table made by this run holds nothing else.
    if (newRows.kind() == TradeRows::Kind::MadeByThisRun) {
        con.dropTable(newRows.name());
        return missing;
    }
    // Without a separate day's table there is nothing further to remove, and the new rows stay.
    if (!held)
        return missing;
    // Copied rows stay; the table itself goes only when no row is left.
    con.exec(day.sql(u"DELETE FROM {day} WHERE IMP_FLAG IS NULL"));
    if (!con.exists(day.sql(u"SELECT 1 FROM {day}")))
        con.dropTable(day.name());
    return missing;
}

// Sets MULTIPLIER from the contract and, where unitsScope holds, turns lots into units: a TRN_QTY
// of 3 with MKTLOT 100 becomes 300. The quantity is overwritten in place, so a second call on the
// same uncopied rows would multiply it again.
void applyContractValues(Con3& con, const TradeRows& rows, const Condition& scope,
                         const std::optional<Condition>& unitsScope, bool emptyWhenMissing)
{
    KeyedUpdate u;
    // The brackets keep an OR inside the scope from reaching rows outside {uncopied}.
    u.rows = QStringLiteral("{uncopied} AND (") + scope.sql + QStringLiteral(")");
    u.params = scope.params;
    u.dayKeys = {QStringLiteral("d.SECURITYNAME")};
    u.keyNames = {QStringLiteral("contract")};
    u.lookup = QStringLiteral("COCONTRACTS l");
    u.match = QStringLiteral("l.EXCHANGE = '") + rows.exchangeCode() + QStringLiteral("' AND l.CONTNAME = {K0}");
    u.values = {QStringLiteral("l.COMULTIPLIER"), QStringLiteral("l.MKTLOT")};
    u.valueTypes = {QStringLiteral("NUMERIC"), QStringLiteral("NUMERIC")};
    u.assignments = {QStringLiteral("MULTIPLIER = {V0}")};
    if (unitsScope) {
        u.assignments << QStringLiteral("TRN_QTY = CASE WHEN ") + unitsScope->sql
                             + QStringLiteral(" THEN d.TRN_QTY * {V1} ELSE d.TRN_QTY END");
        u.assignmentParams = unitsScope->params;
    }
    applyKeyedUpdate(con, rows, u);
    if (!emptyWhenMissing)
        return;
    QString set = QStringLiteral("MULTIPLIER = NULL");
    QVariantList params;
    if (unitsScope) {
        set += QStringLiteral(", TRN_QTY = CASE WHEN ") + unitsScope->sql + QStringLiteral(" THEN NULL ELSE d.TRN_QTY END");
        params = unitsScope->params;
    }
    // Rows without a contract lose their multiplier, and their quantity where unitsScope holds.
    // Values are bound by position: first those of SET, then the scope's, then the exchange code.
    con.exec(rows.sql(QStringLiteral("UPDATE {day} AS d SET ") + set
                     + QStringLiteral(" WHERE {uncopied} AND (") + scope.sql
                     + QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM COCONTRACTS c WHERE c.EXCHANGE = ? "
                                      "AND c.CONTNAME = d.SECURITYNAME)")),
             params + scope.params + QVariantList{rows.exchangeCode()});
}

namespace {

// Copies `count` rows chosen by `where` (over d; empty for all) into COTRNMAST.
qint64 copyRows(Con3& con, const TradeRows& rows, const QString& where, qint64 count,
                const QList<CopiedColumn>& columns)
{
    // The count must equal the number of rows the condition picks, as both the serial numbers and
    // the noted row count rely on it. The condition must not hold placeholders, because only the
    // columns' values are bound.
    if (count == 0)
        return 0;
    const QString condition = rows.sql(where);
    QStringList names;
    QStringList values;
    QVariantList params;
    for (const CopiedColumn& c : columns) {
        names << c.column;
        values << c.expression;
        params += c.params;
    }
    // TRN_SLNO is added here, so the caller's columns must not contain it.
    names << QStringLiteral("TRN_SLNO");
    values << con.serialsInStoredOrder(rows.name(), QStringLiteral("d"), condition, {}, count);
    con.exec(rows.sql(QStringLiteral("INSERT INTO COTRNMAST (") + names.join(QStringLiteral(", "))
                      + QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM {day} d"))
                 + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition),
             params);
    con.noteRowsAdded(QStringLiteral("COTRNMAST"), count);
    return count;
}

} // namespace

qint64 CopyNewTrades(Con3& con, const TradeRows& rows, const QList<CopiedColumn>& columns)
{
    // Counted with the same condition as the copy, so no uncopied row may be added between the two
    // statements.
    const qint64 count = con.scalar(rows.sql(u"SELECT COUNT(*) FROM {day} d WHERE {uncopied}")).toLongLong();
    return copyRows(con, rows, QStringLiteral("{uncopied}"), count, columns);
}

// Copies the whole table without a condition, so count must be its full number of rows.
qint64 CopyNewRows(Con3& con, const TradeRows& newRows, qint64 count, const QList<CopiedColumn>& columns)
{
    return copyRows(con, newRows, QString(), count, columns);
}

void MarkCopied(Con3& con, const DayTable& day)
{
    con.exec(day.sql(u"UPDATE {day} SET IMP_FLAG = 'Y' WHERE IMP_FLAG IS NULL"));
}

QList<CopiedColumn> sameNamed(const QStringList& columns)
{
    QList<CopiedColumn> out;
    for (const QString& c : columns)
        out.push_back({c, QStringLiteral("d.") + c});
    return out;
}

// IMP_FLAG is written as NULL whatever the source row holds; the given columns must not name it
// again.
QList<CopiedColumn> copiedAsCaptured(const QStringList& columns)
{
    QList<CopiedColumn> out = sameNamed(columns);
    out.push_back({QStringLiteral("IMP_FLAG"), QStringLiteral("NULL")});
    return out;
}

QString textForColumn(const QHash<QString, ColumnLimits>& columns, const QString& column, const QString& expr)
{
    // A column missing from the map yields the default kind Other, so its expression passes
    // through without a cast.
    if (columns.value(column).kind == ColumnLimits::Kind::Number)
        return QStringLiteral("CAST(") + expr + QStringLiteral(" AS NUMERIC)");
    return expr;
}

TradeRows rowsForNewTrades(Con3& con, const DayTable& day, qint64* takenOver)
{
    if (takenOver)
        *takenOver = 0;
    if (!con.tableExists(day.name())) {
        // No index yet: storeCopiedRows builds them after the rows are in, which is cheaper than
        // keeping them up to date for each insert.
        EnsureDayTable(con, day, kBulkKeyColumns, false);
        return TradeRows(day.exchange(), day.name(), TradeRows::Kind::MadeByThisRun);
    }
    return privateRowsForNewTrades(con, day, takenOver);
}

// Needs an existing day's table. Builds an empty temporary table with its columns and moves into
// it the rows an earlier run left uncopied, so they are handled together with the new ones;
// takenOver, if given, receives their number.
TradeRows privateRowsForNewTrades(Con3& con, const DayTable& day, qint64* takenOver)
{
    const TradeRows rows(day.exchange(), con.tempTable(QStringLiteral("CAPTURE_NEWROWS")));
    // A table left by an earlier run on this connection would make the CREATE fail.
    con.exec(QStringLiteral("DROP TABLE IF EXISTS ") + rows.name());
    con.exec(day.sql(u"CREATE TEMP TABLE CAPTURE_NEWROWS AS SELECT * FROM {day} WHERE 1 = 0"));
    qint64 taken = 0;
    if (hasUncopiedRows(con, day)) {
        taken = con.execCounted(QStringLiteral("INSERT INTO ") + rows.name()
                                + day.sql(u" SELECT * FROM {day} WHERE IMP_FLAG IS NULL"));
        // Uses the same condition as the INSERT before it, so exactly the rows taken over leave
        // the day's table.
        con.exec(day.sql(u"DELETE FROM {day} WHERE IMP_FLAG IS NULL"));
    }
    if (takenOver)
        *takenOver = taken;
    return rows;
}

void storeCopiedRows(Con3& con, const DayTable& day, const TradeRows& newRows, bool inRowIdOrder)
{
    // A table made by this run holds its rows already; its indexes are built
    // in one pass each, after them.
    if (newRows.kind() == TradeRows::Kind::MadeByThisRun) {
        // This path does not touch IMP_FLAG; MarkCopied sets it.
        EnsureUniqueKeyIndex(con, day);
        EnsureImpFlagIndex(con, day);
        return;
    }
    QStringList names;
    QStringList values;
    for (const QString& c : con.columnNames(day.name())) {
        // The day's table numbers its own rows, in the order they come.
        if (c == QLatin1String("ROW_ID"))
            continue;
        names << Con3::checkedIdentifier(c);
        // The rows enter as copied already. The name is appended first, so names.last() is the
        // current column.
        values << (c == QLatin1String("IMP_FLAG") ? QStringLiteral("'Y'") : names.last());
    }
    con.exec(day.sql(QStringLiteral("INSERT INTO {day} (") + names.join(QStringLiteral(", "))
                     + QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM "))
             + newRows.name() + (inRowIdOrder ? QStringLiteral(" ORDER BY ROW_ID") : QString()));
    // Order matters: this leaves an existing {day}_IDX alone or makes a plain one, and the next
    // call adds {day}_KEY only if that index is not unique.
    EnsureKeyIndex(con, day, kBulkKeyColumns);
    EnsureTradeKeyIndex(con, day);
    EnsureImpFlagIndex(con, day);
}

} // namespace capture
