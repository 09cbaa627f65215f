#include "riskdesk/newclients.h"

#include "daystart/backoffice.h"
#include "foundation/con3.h"

#include <QList>
#include <memory>
#include <utility>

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
    con.noteRowsAdded(QStringLiteral("PARTYMST"), added);
    tx.commit();
    return added;
}

void CopyBranchCodes(Con3& con, const QString& comLink, const QString& linkSchema)
{
    QList<std::pair<QVariant, QVariant>> branches;
    {
        daystart::BackOfficeLink link(con, comLink);
        QSqlQuery q = link.reader().exec(QStringLiteral("SELECT PAR_CODE, BRANCHIND FROM %1 WHERE PAR_CODE IS NOT NULL")
                                             .arg(link.table(linkSchema, QStringLiteral("PARTYMST"))));
        while (q.next())
            branches.push_back({q.value(0), q.value(1)});
    }

    const QString table = con.tempTable(QStringLiteral("CYCLE_BRANCHES"));
    con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (PAR_CODE VARCHAR(100), BRANCHIND VARCHAR(100))").arg(table));
    Transaction tx(con);
    con.emptyWorkTable(table);
    const std::unique_ptr<BulkInserter> out = con.bulkInsert(table, {QStringLiteral("PAR_CODE"), QStringLiteral("BRANCHIND")});
    for (const auto& [code, branch] : branches)
        out->addRow({code, branch});
    out->finish();
    con.exec(QStringLiteral("UPDATE PARTYMST SET BRANCHIND = b.BRANCHIND FROM %1 b WHERE b.PAR_CODE = PARTYMST.PAR_CODE")
                 .arg(table));
    tx.commit();
}
