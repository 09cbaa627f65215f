/*
 * Writes deposits into PARTYTRN and checks beforehand that values fit its columns. A write takes
 * the lock, removes the rows being replaced, inserts the new ones and, if asked, swaps client
 * codes for short codes, all before a single commit. The order matters: the swap works on the
 * table itself, so it has to find the new rows there. The fit check stands apart, so that readers
 * can refuse a value before any transaction is open.
 */
#include "daystart/ledger.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <cmath>

namespace daystart {
namespace {

// insertRows adds its values by position, so its calls must keep this order.
const QStringList kColumns{"PARTY_CD", "EXCHANGE", "WDATE", "VALUE_DATE", "CREDIT", "DEBIT", "TRN_TYPE"};

// Rows go by exchange or all together, whatever their TRN_TYPE. With Nothing, the new rows join
// those already there.
void removeReplacedRows(Con3& con, const LedgerScope& scope)
{
    // DELETE, not TRUNCATE: the other desks keep reading the old deposits
    // until this transaction commits.
    switch (scope.kind) {
    case LedgerScope::Kind::Everything:
        con.exec(QStringLiteral("DELETE FROM PARTYTRN"));
        break;
    case LedgerScope::Kind::OneExchange:
        con.exec(QStringLiteral("DELETE FROM PARTYTRN WHERE EXCHANGE = ?"), {scope.exchange});
        break;
    case LedgerScope::Kind::Nothing:
        break;
    }
}

int insertRows(Con3& con, const DepositWrite& write, const std::function<void(int, const QString&)>& onRow)
{
    auto insert = con.bulkInsert(QStringLiteral("PARTYTRN"), kColumns);
    int written = 0;
    for (const DepositRow& row : write.rows) {
        // The ledger keeps two decimals, rounded as the database rounds.
        const double amount = rounding::halfAwayFromZero(row.balance, 2);
        insert->add(row.client);
        insert->add(row.exchange);
        insert->addDate(write.date);
        insert->addDate(write.date);
        // The sign picks the column and the other gets 0: -125.456 is rounded to -125.46 and
        // stored as CREDIT 0, DEBIT 125.46. A balance that rounds to 0, such as 0.004, still gets
        // a row, with 0 in both.
        insert->addReal(amount > 0 ? amount : 0.0);
        insert->addReal(amount < 0 ? -amount : 0.0);
        insert->add(QStringLiteral("O"));
        insert->endRow();
        ++written;
        if (onRow)
            onRow(written, row.client);
    }
    // Finished before returning, because applyShortCodes then queries and updates these same rows.
    insert->finish();
    return written;
}

// Loads the codes into a work table and updates the ledger from it by client and exchange. This
// reaches the whole ledger, including rows kept from earlier runs. With codes A to B and B to C, a
// row of A ends as B, not C. A null short code leaves the client code as it is, through COALESCE.
void applyShortCodes(Con3& con, const std::vector<ShortCode>& codes)
{
    const QString map = con.tempTable(QStringLiteral("DEPOSIT_SHORTCODES"));
    // A table left under this name would make the CREATE fail or bring in old codes.
    con.exec(QStringLiteral("DROP TABLE IF EXISTS ") + map);
    con.exec(QStringLiteral("CREATE TABLE ") + map
             + QStringLiteral(" (PARTY_CD VARCHAR(100), EXCHANGE VARCHAR(100), SHORTCODE VARCHAR(100))"));
    {
        auto insert = con.bulkInsert(map, {"PARTY_CD", "EXCHANGE", "SHORTCODE"});
        for (const ShortCode& c : codes)
            insert->addRow({c.client, c.exchange, c.shortCode});
        insert->finish();
    }
    // Shared by the duplicate check and the update, so both agree on which codes apply to a ledger
    // row.
    const QString matches = QStringLiteral("f.PARTY_CD = PARTYTRN.PARTY_CD AND f.EXCHANGE = PARTYTRN.EXCHANGE");
    {
        // One code per client and exchange, or the ledger cannot say which.
        QSqlQuery twice = con.exec(QStringLiteral("SELECT f.PARTY_CD, f.EXCHANGE FROM %1 f "
                                                  "WHERE EXISTS (SELECT 1 FROM PARTYTRN WHERE %2) "
                                                  "GROUP BY f.PARTY_CD, f.EXCHANGE HAVING COUNT(*) > 1 "
                                                  "ORDER BY f.PARTY_CD, f.EXCHANGE LIMIT 1")
                                       .arg(map, matches));
        // Only pairs found in the ledger count, so a duplicate for a client without rows there
        // passes. Two identical short codes for one pair are still refused, since rows are
        // counted, not distinct codes.
        if (twice.next())
            throw DbError(QStringLiteral("The back office's PARTYMST_FIXES gives client %1 more than one short "
                                         "code on %2")
                              .arg(twice.value(0).toString(), twice.value(1).toString()));
    }
    // Every row at once, so that a short code that is another client's code
    // is not replaced a second time.
    con.exec(QStringLiteral("UPDATE PARTYTRN SET PARTY_CD = COALESCE((SELECT f.SHORTCODE FROM %1 f WHERE %2), "
                            "PARTY_CD) WHERE EXISTS (SELECT 1 FROM %1 f WHERE %2)")
                 .arg(map, matches));
    con.exec(QStringLiteral("DROP TABLE ") + map);
}

} // namespace

void CheckFitsLedger(const QString& exchange, const QString& client, double balance, const QString& where)
{
    // PARTYTRN's columns as a new installation declares them.
    static const ColumnLimits clientLimits = backOfficeLimits(QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD"));
    // The limits are static, so they are looked up on the first call only and not for each line of
    // a file.
    static const ColumnLimits exchangeLimits = backOfficeLimits(QStringLiteral("PARTYTRN"), QStringLiteral("EXCHANGE"));
    // CREDIT's limit serves DEBIT as well, since a balance of either sign is tested against it.
    static const ColumnLimits amountLimits = backOfficeLimits(QStringLiteral("PARTYTRN"), QStringLiteral("CREDIT"));
    if (textMisfit(clientLimits, QStringLiteral("PARTY_CD"), client))
        throw DbError(QStringLiteral("%1: the client code \"%2\" is longer than %3 characters")
                          .arg(where, client)
                          .arg(clientLimits.length));
    if (textMisfit(exchangeLimits, QStringLiteral("EXCHANGE"), exchange))
        throw DbError(QStringLiteral("%1: the exchange \"%2\" is longer than %3 characters")
                          .arg(where, exchange)
                          .arg(exchangeLimits.length));
    if (numberMisfit(amountLimits, QStringLiteral("CREDIT"), balance))
        throw DbError(QStringLiteral("%1: the balance %2 of client %3 is too large for the ledger")
                          .arg(where, QString::number(balance, 'f', 2), client));
}

int WriteDeposits(Con3& con, const DepositWrite& write, const std::function<void(int, const QString&)>& onRow)
{
    Transaction tx(con);
    // Taken before the delete, so a second desk cannot remove or add deposits between this run's
    // delete and its commit.
    con.lockExclusive(QStringLiteral("PARTYTRN deposits"));
    removeReplacedRows(con, write.replaces);
    // onRow is called inside the open transaction: its counts are not yet committed, and an
    // exception from it abandons the write.
    const int written = insertRows(con, write, onRow);
    if (write.shortCodes)
        applyShortCodes(con, *write.shortCodes);
    // Any throw above skips this, so the old deposits stay in place.
    tx.commit();
    return written;
}

} // namespace daystart
