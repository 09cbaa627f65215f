#include "riskdesk/newclients.h"

#include "daystart/backoffice.h"
#include "foundation/con3.h"

#include <QList>
#include <memory>
#include <utility>

int AddNewClients(Con3& con)
{
    // The codes are read from the trade table's index: where it has the
    // position index (schema definitions), which begins with the code, each
    // code is one step from the one before, so that the few thousand codes
    // cost as many probes of it, not a read of every trade; else the client
    // index hands them over per exchange, and the codes are merged. Two desks
    // adding clients take turns, and a code added meanwhile is skipped.
    Transaction tx(con);
    con.lockExclusive(QStringLiteral("PARTYMST new clients"));
    const QString code = con.bytewiseExpr(QStringLiteral("t.CLIENTCODE"));
    const QString codes = con.dialect().hasCoveringIndexes()
        ? QStringLiteral("WITH RECURSIVE codes (CLIENTCODE) AS ("
                         "  SELECT MIN(%1) FROM COTRNMAST t WHERE %1 > '' "
                         "  UNION ALL "
                         "  SELECT (SELECT MIN(%1) FROM COTRNMAST t WHERE %1 > codes.CLIENTCODE) "
                         "  FROM codes WHERE codes.CLIENTCODE IS NOT NULL) "
                         "SELECT CLIENTCODE FROM codes WHERE CLIENTCODE IS NOT NULL")
              .arg(code)
        : QStringLiteral("SELECT DISTINCT x.CLIENTCODE FROM "
                         "(SELECT DISTINCT t.EXCHANGE, t.CLIENTCODE FROM COTRNMAST t "
                         " WHERE t.CLIENTCODE IS NOT NULL AND t.CLIENTCODE <> '') x");
    QSqlQuery q = con.exec(QStringLiteral("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1) "
                                          "SELECT c.CLIENTCODE, c.CLIENTCODE, 'Sundry Debtors/Creditors', "
                                          "'Sundry Debtors/Creditors' FROM (%1) c "
                                          "WHERE NOT EXISTS (SELECT 1 FROM PARTYMST p WHERE p.PAR_CODE = c.CLIENTCODE) "
                                          "ON CONFLICT DO NOTHING")
                               .arg(codes));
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
