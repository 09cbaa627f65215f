/*
 * Builds the queries that total clients' balances in the back office, and reads their results into
 * rows. The fragments at the top are shared by the statements and expect the ledger under the
 * alias t. Table names come from the link and the statements run on its reader, where those names
 * hold. Balances are credit less debit, so money a client has paid in counts as positive.
 * ReadBackOfficeDeposits() joins up to three sources into one total, while ReadLeastDeposits()
 * takes a cautious figure from the ledger alone.
 */
#include "daystart/backofficedeposits.h"

#include "daystart/backoffice.h"
#include "foundation/con3.h"

#include <QSqlQuery>

namespace daystart {
namespace {

const QString kClientGroup = QStringLiteral("'Sundry Debtors/Creditors'");
// A missing credit or debit counts as 0; without COALESCE one NULL would make the whole difference
// NULL and SUM would pass over the entry.
const QString kAmount = QStringLiteral("COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)");

QString notZero(const QString& amount)
{
    // Decimal, as the back office stores its amounts: float sums of 0.1 and
    // 0.2 less 0.3 are 0 here.
    return QStringLiteral("ROUND(CAST(%1 AS NUMERIC), 2) <> 0").arg(amount);
}

QString withoutMarginEntries(bool includeMargin)
{
    // The NULL test is needed because NULL NOT IN (...) is not true in SQL, and entries without a
    // SCRIPCD would be lost. The text begins with AND, so it must follow another condition.
    return includeMargin ? QString()
                         : QStringLiteral(" AND (t.SCRIPCD IS NULL OR t.SCRIPCD NOT IN ('F&OMAR', 'F&OADMG'))");
}

// Columns are read by position: each statement passed here must select exchange, client and amount
// in that order. Rows are checked one at a time before they are kept, so a DbError leaves the
// caller with no partial list.
std::vector<DepositRow> readRows(Con3& con, const QString& sql, const QVariantList& params)
{
    std::vector<DepositRow> rows;
    QSqlQuery q = con.exec(sql, params);
    while (q.next()) {
        DepositRow row{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()};
        CheckFitsLedger(row.exchange, row.client, row.balance, QStringLiteral("The back office's deposits"));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<DepositRow> ReadBackOfficeDeposits(BackOfficeLink& link, const BackOfficeOwners& owners,
                                               const BackOfficeDepositParts& parts)
{
    const QString ledger = link.table(owners.schemaOwner, QStringLiteral("PARTYTRN"));
    const QString clients = link.table(owners.linkSchema, QStringLiteral("PARTYMST"));
    QVariantList params;

    QString ignore;
    const QStringList ignored = IgnoredCodes(parts.ignoreCodes);
    if (!ignored.isEmpty()) {
        QStringList marks;
        // One "?" for each code, with the codes bound in the same order: "A,B" gives NOT IN (?,
        // ?). The fragment stands in the ledger source alone; used in a second place, it would
        // need the codes added to `params` again.
        for (const QString& code : ignored) {
            marks << QStringLiteral("?");
            params << code;
        }
        ignore = QStringLiteral(" AND t.PARTY_CD NOT IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    QStringList sources;
    // The ledger is summed before the client master is joined, so ADJUSTAMT is added once to each
    // exchange's balance and not once per entry: balances of 100 and 40 with an adjustment of 10
    // give 110 and 50. The test for 0 looks at the ledger balance before the adjustment, so a
    // client whose entries cancel out gets no row from this source, whatever its ADJUSTAMT.
    sources << QStringLiteral("SELECT l.EXCHANGE AS EXCHANGE, l.PARTY_CD AS PARTY_CD, l.BAL%1 AS BAL "
                              "FROM (SELECT t.EXCHANGE, t.PARTY_CD, SUM(%2) AS BAL FROM %3 t "
                              "      WHERE t.PARTY_CD IS NOT NULL%4%5 GROUP BY t.EXCHANGE, t.PARTY_CD) l "
                              "JOIN %6 m ON m.PAR_CODE = l.PARTY_CD "
                              "WHERE m.GROUPCODE = %7 AND %8")
                   .arg(parts.addAdjustAmt ? QStringLiteral(" + COALESCE(m.ADJUSTAMT, 0)") : QString(), kAmount,
                        ledger, withoutMarginEntries(parts.includeMargin), ignore, clients, kClientGroup,
                        notZero(QStringLiteral("l.BAL")));
    if (parts.cashMarginAC) {
        // Sums the entries of the account named in CASHMARGINACCOUNTCODE but reports them under
        // the client that names it, exchange by exchange. Two clients naming the same account each
        // get its full balance. Neither the margin filter nor the ignored codes apply to this
        // source.
        sources << QStringLiteral("SELECT f.EXCHANGE AS EXCHANGE, f.PARTY_CD AS PARTY_CD, SUM(%1) AS BAL "
                                  "FROM %2 f JOIN %3 t ON t.PARTY_CD = f.CASHMARGINACCOUNTCODE "
                                  "AND t.EXCHANGE = f.EXCHANGE "
                                  "GROUP BY f.EXCHANGE, f.PARTY_CD HAVING %4")
                       .arg(kAmount, link.table(owners.linkSchema, QStringLiteral("PARTYMST_FIXES")), ledger,
                            notZero(QStringLiteral("SUM(%1)").arg(kAmount)));
    }
    if (parts.secValue) {
        const QString rates = link.table(owners.linkSchema, QStringLiteral("RATEFILE"));
        // Stands both in the select list and in HAVING, so holdings that net to nothing drop out
        // before they are priced.
        const QString net = QStringLiteral("SUM(COALESCE(DQTYCREDIT, 0) - COALESCE(DQTYDEBIT, 0))");
        // Values each net holding at its closing rate and the security's VARIANCE as a percentage:
        // 10 pieces at 50 with 80 give 400, and with no VARIANCE 500. Rates come from the latest
        // date on which some security has a close other than 0; a security without a rate on that
        // very date adds nothing. EXISTS asks for a known client without multiplying rows, as a
        // join could. Dividing by 100.0 keeps the fraction where the columns hold integers.
        sources << QStringLiteral("SELECT d.EXCHANGE AS EXCHANGE, d.CLIENTCD AS PARTY_CD, "
                                  "SUM(d.NETQTY * r.CLOS * COALESCE(s.VARIANCE, 100) / 100.0) AS BAL "
                                  "FROM (SELECT EXCHANGE, CLIENTCD, SCRIPCD, %1 AS NETQTY FROM %2 "
                                  "      GROUP BY EXCHANGE, CLIENTCD, SCRIPCD HAVING %1 <> 0) d "
                                  "JOIN %3 s ON s.SH_CODE = d.SCRIPCD "
                                  "JOIN %4 r ON r.RATE_CODE = d.SCRIPCD "
                                  "WHERE r.CLOS IS NOT NULL "
                                  "AND r.WDATE = (SELECT MAX(x.WDATE) FROM %4 x WHERE x.CLOS IS NOT NULL "
                                  "AND x.CLOS <> 0) "
                                  "AND EXISTS (SELECT 1 FROM %5 m WHERE m.PAR_CODE = d.CLIENTCD) "
                                  "GROUP BY d.EXCHANGE, d.CLIENTCD")
                       .arg(net, link.table(owners.linkSchema, QStringLiteral("SECURITYDEPOSIT")),
                            link.table(owners.linkSchema, QStringLiteral("SHAREMST")), rates, clients);
    }
    // UNION ALL, because UNION would merge equal rows: a client with 500 in the ledger and 500 in
    // securities would end up with 500 instead of 1000. Parts that cancel out still give a row
    // with 0.
    const QString sql = QStringLiteral("SELECT p.EXCHANGE, p.PARTY_CD, SUM(p.BAL) FROM (%1) p "
                                       "GROUP BY p.EXCHANGE, p.PARTY_CD ORDER BY p.EXCHANGE, p.PARTY_CD")
                            .arg(sources.join(QStringLiteral(" UNION ALL ")));
    return readRows(link.reader(), sql, params);
}

std::vector<DepositRow> ReadLeastDeposits(BackOfficeLink& link, const BackOfficeOwners& owners, bool includeMargin)
{
    Con3& con = link.reader();
    // Later debits lower a balance while later credits do not raise it. With 100 to date and 80 in
    // all on one exchange, and 50 and 70 on another, the client gets 80 + 50 = 130. The inner
    // query must group by exchange as well, since the lower figure is chosen for each exchange
    // before adding. The fixed 'MCX' fills the exchange column readRows() expects.
    const QString sql =
        QStringLiteral("SELECT 'MCX', x.PARTY_CD, SUM(CASE WHEN x.TODATE < x.TOTAL THEN x.TODATE ELSE x.TOTAL END) "
                       "FROM (SELECT t.EXCHANGE, t.PARTY_CD, "
                       "      SUM(CASE WHEN t.WDATE <= %1 THEN %2 ELSE 0 END) AS TODATE, SUM(%2) AS TOTAL "
                       "      FROM %3 t WHERE t.PARTY_CD IS NOT NULL%4 "
                       "      AND EXISTS (SELECT 1 FROM %5 m WHERE m.PAR_CODE = t.PARTY_CD AND m.GROUPCODE = %6) "
                       "      GROUP BY t.EXCHANGE, t.PARTY_CD) x "
                       "WHERE %7 GROUP BY x.PARTY_CD ORDER BY x.PARTY_CD")
            .arg(con.currentDateExpr(), kAmount, link.table(QStringLiteral("SYSADM"), QStringLiteral("PARTYTRN")),
                 withoutMarginEntries(includeMargin), link.table(owners.schemaOwner, QStringLiteral("PARTYMST")),
                 kClientGroup, notZero(QStringLiteral("x.TODATE")));
    return readRows(con, sql, {});
}

std::vector<ShortCode> ReadShortCodes(BackOfficeLink& link, const QString& linkSchema)
{
    std::vector<ShortCode> codes;
    QSqlQuery q = link.reader().exec(QStringLiteral("SELECT PARTY_CD, EXCHANGE, SHORTCODE FROM %1")
                                         .arg(link.table(linkSchema, QStringLiteral("PARTYMST_FIXES"))));
    // A NULL column arrives as empty text, so a row without a short code is still returned.
    while (q.next())
        codes.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return codes;
}

} // namespace daystart
