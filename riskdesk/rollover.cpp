#include "riskdesk/rollover.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/functions.h"

namespace {

// Trades stored without a multiplier take their contract's; two contract rows
// for one contract would make the choice arbitrary, so they stop the step.
void fillMissingMultipliers(Con3& con)
{
    if (!con.exists(QStringLiteral("SELECT 1 FROM COTRNMAST WHERE MULTIPLIER IS NULL")))
        return;
    QSqlQuery twice = con.exec(QStringLiteral(
        "SELECT t.EXCHANGE, t.SECURITYNAME FROM "
        "(SELECT DISTINCT EXCHANGE, SECURITYNAME FROM COTRNMAST WHERE MULTIPLIER IS NULL) t "
        "JOIN COCONTRACTS c ON c.EXCHANGE = t.EXCHANGE AND c.CONTNAME = t.SECURITYNAME "
        "GROUP BY t.EXCHANGE, t.SECURITYNAME HAVING COUNT(*) > 1"));
    if (twice.next())
        throw DbError(QStringLiteral("COCONTRACTS has more than one row for the %1 contract %2; correct it and refresh again")
                          .arg(twice.value(0).toString(), twice.value(1).toString()));
    twice.finish();
    con.exec(QStringLiteral("UPDATE COTRNMAST SET MULTIPLIER = (SELECT c.COMULTIPLIER FROM COCONTRACTS c "
                            "WHERE c.EXCHANGE = COTRNMAST.EXCHANGE AND c.CONTNAME = COTRNMAST.SECURITYNAME) "
                            "WHERE MULTIPLIER IS NULL"));
}

} // namespace

void RollOverExpiry(Con3& con, const QString& oldExpiry, const QString& newExpiry, bool copyCnew)
{
    const QDate from = GetOraDate(oldExpiry);
    const QDate to = GetOraDate(newExpiry);
    const QString expiryText = dates::format(to, QStringLiteral("DDMONYYYY")).toUpper();

    Transaction tx(con);
    // The old expiry's prices replace the new one's, in the cycle that
    // renames them; once none is left to rename, the prices of the new
    // expiry (imported or keyed since) stay.
    if (!copyCnew && con.exists(QStringLiteral("SELECT 1 FROM CODAILYPRICE WHERE EXPIRYDATE = ?"), {from}))
        con.exec(QStringLiteral("DELETE FROM CODAILYPRICE WHERE EXPIRYDATE = ?"), {to});
    con.exec(QStringLiteral("UPDATE COTRNMAST SET EXPIRYDATE = ?, "
                            "SECURITYNAME = COALESCE(INSTRUMENT_TYPE, '') || COALESCE(SYMBOL, '') || ? "
                            "WHERE EXPIRYDATE = ?"),
             {to, expiryText, from});
    con.exec(QStringLiteral("UPDATE COCONTRACTS SET EXPIRYDATE = ?, "
                            "CONTNAME = COALESCE(INSTRUMENT_TYPE, '') || COALESCE(SYMBOL, '') || ? "
                            "WHERE EXPIRYDATE = ?"),
             {to, expiryText, from});
    // A price row's name keeps its own instrument type and symbol part (the
    // name less its first 6 and last 9 characters).
    con.exec(QStringLiteral("UPDATE CODAILYPRICE SET EXPIRYDATE = ?, "
                            "CONTNAME = COALESCE(SUBSTR(CONTNAME, 1, 6), '') || "
                            "CASE WHEN LENGTH(CONTNAME) > 15 THEN SUBSTR(CONTNAME, 7, LENGTH(CONTNAME) - 15) ELSE '' END || ? "
                            "WHERE EXPIRYDATE = ?"),
             {to, expiryText, from});
    fillMissingMultipliers(con);
    tx.commit();
}
