#include "riskdesk/newclients.h"

#include "foundation/con3.h"

int AddNewClients(Con3& con)
{
    // The client codes are read per exchange, which the trade table's client
    // index hands over in order; the few thousand codes are then merged. Two
    // desks adding clients take turns, and a code added meanwhile is skipped.
    Transaction tx(con);
    con.lockExclusive(QStringLiteral("PARTYMST new clients"));
    QSqlQuery q = con.exec(QStringLiteral(
        "INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) "
        "SELECT c.CLIENTCODE, c.CLIENTCODE, 'Sundry Debtors/Creditors', 'Sundry Debtors/Creditors' "
        "FROM (SELECT DISTINCT x.CLIENTCODE FROM "
        "      (SELECT DISTINCT t.EXCHANGE, t.CLIENTCODE FROM COTRNMAST t "
        "       WHERE t.CLIENTCODE IS NOT NULL AND t.CLIENTCODE <> '') x) c "
        "WHERE NOT EXISTS (SELECT 1 FROM PARTYMST p WHERE p.PAR_CODE = c.CLIENTCODE) "
        "ON CONFLICT DO NOTHING"));
    const int added = q.numRowsAffected();
    q.finish();
    tx.commit();
    return added;
}

void CopyBranchCodes(Con3& con, const QString& comLink)
{
    const QString backOffice = con.linkPrefix(comLink) + QStringLiteral("PARTYMST");
    Transaction tx(con);
    con.exec(QStringLiteral("UPDATE PARTYMST SET BRANCHIND = (SELECT b.BRANCHIND FROM %1 b "
                            "WHERE b.PAR_CODE = PARTYMST.PAR_CODE) "
                            "WHERE PAR_CODE IN (SELECT b.PAR_CODE FROM %1 b)")
                 .arg(backOffice));
    tx.commit();
}
