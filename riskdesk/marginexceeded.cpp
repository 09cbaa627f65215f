/*
 * Picks one of two queries by edition and reads its result into grid rows. Both add up LIVEMARGIN
 * per client over the exchanges, take the limit from PARTYMST and keep a client only when its used
 * percentage is above that limit, so one exactly at it is not listed. In the loss query, a deposit
 * of 1000 with a PL of -250 gives 25 %, and a deposit of -1000 with the same PL gives 125 %.
 */
#include "riskdesk/marginexceeded.h"

#include "foundation/con3.h"

#include <QSqlQuery>

namespace {

// Margin against deposit and profit/loss. The original divided by a deposit
// of exactly 0 and failed the whole query; such a client is fully used.
const char* const kMarginQuery =
    "SELECT CLIENTCD, PAR_NAME, DEPOSIT_PL, MARGIN, LIMIT_PER, USED_PER FROM ("
    " SELECT l.CLIENTCD, p.PAR_NAME, l.DEPOSIT_PL, l.MARGIN, p.LIMIT_PER,"
    "  CASE WHEN l.DEPOSIT_PL <= 0 THEN 100 ELSE l.MARGIN * 1.0 / l.DEPOSIT_PL * 100 END AS USED_PER"
    " FROM (SELECT CLIENTCD, SUM(PL) + SUM(FINBAL) AS DEPOSIT_PL, SUM(SPAN + MTMVALUE) AS MARGIN"
    "       FROM LIVEMARGIN GROUP BY CLIENTCD HAVING SUM(SPAN + MTMVALUE) <> 0) l"
    " JOIN PARTYMST p ON p.PAR_CODE = l.CLIENTCD"
    " WHERE p.LIMIT_PER IS NOT NULL) x"
    " WHERE USED_PER > LIMIT_PER";

// Loss against the ledger balance, the heaviest first.
const char* const kLossQuery =
    "SELECT CLIENTCD, PAR_NAME, DEPOSIT, PL, LIMIT_PER, USED_PER FROM ("
    " SELECT l.CLIENTCD, p.PAR_NAME, l.DEPOSIT, l.PL, p.LIMIT_PER,"
    "  CASE WHEN l.DEPOSIT > 0 THEN ABS(l.PL * 1.0 / l.DEPOSIT * 100)"
    "       ELSE ABS((l.PL + l.DEPOSIT) * 100.0 / l.DEPOSIT) END AS USED_PER"
    " FROM (SELECT CLIENTCD, SUM(FINBAL) AS DEPOSIT, SUM(PL) AS PL FROM LIVEMARGIN GROUP BY CLIENTCD"
    "       HAVING SUM(FINBAL) <> 0 AND SUM(PL) < 0) l"
    " JOIN PARTYMST p ON p.PAR_CODE = l.CLIENTCD) x"
    " WHERE LIMIT_PER < USED_PER"
    " ORDER BY USED_PER DESC";

} // namespace

bool ListsLosses(const Edition& edition)
{
    return edition.dovr || edition.keldan || edition.edK;
}

MarginExceeded ReadMarginExceeded(Con3& con, const Edition& edition)
{
    MarginExceeded result;
    result.lossVariant = ListsLosses(edition);
    QSqlQuery q = con.exec(QLatin1String(result.lossVariant ? kLossQuery : kMarginQuery));
    // The 6 must match the select list of both queries. Their fourth column is margin in one and
    // profit/loss in the other, which lossVariant tells the caller.
    result.rows = readGridRows(q, 6);
    return result;
}
