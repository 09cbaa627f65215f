/*
 * Lists the contracts traded on a working date that lack a price, lists the prices stored for it,
 * and replaces prices with keyed ones. Both lists come from queries with the same six columns and
 * pass through readRates(), which depends on their order. pricesMissing() shares its SQL with
 * missingPrices(), so the two cannot disagree on what counts as missing. Saving uses the identity
 * rule of the price lookup, under the price table lock.
 */
#include "prices/keyedrates.h"

#include "foundation/columnscale.h"
#include "foundation/con3.h"
#include "prices/contractname.h"
#include "prices/pricelookup.h"
#include "prices/writelocks.h"

#include <algorithm>
#include <tuple>

namespace prices {
namespace {

std::vector<RateRow> readRates(QSqlQuery& q)
{
    std::vector<RateRow> rows;
    while (q.next()) {
        RateRow r;
        r.exchange = q.value(0).toString();
        r.contractName = q.value(1).toString();
        r.expiry = Con3::toDate(q.value(2));
        // For missing contracts this column is the literal 0 in the SQL, which keeps both queries
        // in one layout.
        r.price = q.value(3).toDouble();
        r.strike = q.value(4).toDouble();
        r.optionType = q.value(5).toString();
        rows.push_back(r);
    }
    // Each symbol's contracts together, nearest expiry first: the contract
    // name alone would put 26FEB before 31DEC.
    std::stable_sort(rows.begin(), rows.end(), [](const RateRow& a, const RateRow& b) {
        return std::tuple(a.exchange, symbolOf(a.contractName), a.expiry, a.strike, a.optionType) <
               std::tuple(b.exchange, symbolOf(b.contractName), b.expiry, b.strike, b.optionType);
    });
    return rows;
}

// Strikes compare with an empty one as 0 on both sides, as the position
// build finds prices, so a contract it values is never listed as missing.
const char* kMissing =
    "SELECT EXCHANGE, SECURITYNAME, EXPIRYDATE, 0, COALESCE(STRIKEPRICE, 0), COALESCE(OPTIONTYPE, 'FF') "
    "FROM COTRNMAST WHERE TRADE_DATE = ? "
    "EXCEPT "
    "SELECT EXCHANGE, CONTNAME, EXPIRYDATE, 0, COALESCE(STRIKEPRICE, 0), COALESCE(OPTIONTYPE, 'FF') "
    "FROM CODAILYPRICE WHERE WDATE = ? AND COALESCE(CLOSPRICE, 0) <> 0 ";

} // namespace

std::vector<RateRow> missingPrices(Con3& con, const QDate& workDate)
{
    // The date is bound twice, once for each side of EXCEPT. EXCEPT also drops duplicates, so a
    // contract traded ten times is listed once.
    QSqlQuery q = con.exec(QString::fromLatin1(kMissing) + QStringLiteral("ORDER BY 1, 2, 3, 5, 6"),
                           {workDate, workDate});
    return readRates(q);
}

bool pricesMissing(Con3& con, const QDate& workDate)
{
    // One row settles the question, so no list is built or sorted.
    return con.exists(QString::fromLatin1(kMissing) + QStringLiteral("LIMIT 1"), {workDate, workDate});
}

std::vector<RateRow> storedPrices(Con3& con, const QDate& workDate)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT DISTINCT EXCHANGE, CONTNAME, EXPIRYDATE, CLOSPRICE, "
                                          "COALESCE(STRIKEPRICE, 0), COALESCE(OPTIONTYPE, 'FF') "
                                          "FROM CODAILYPRICE WHERE WDATE = ? AND COALESCE(CLOSPRICE, 0) <> 0 "
                                          "ORDER BY 1, 2, 3, 5, 6"),
                           {workDate});
    return readRates(q);
}

void saveKeyedRates(Con3& con, const QDate& workDate, const std::vector<RateRow>& rates)
{
    if (rates.empty())
        return;
    const ColumnScale stored(con, QStringLiteral("CODAILYPRICE"));
    Transaction tx(con);
    // Taken before the first delete, so that no other writer holding this lock can come between a
    // delete and its insert.
    con.lockExclusive(kPriceTableLock);
    QSqlQuery remove = prepareIdentityDelete(con);
    QSqlQuery insert = con.prepare(QStringLiteral(
        "INSERT INTO CODAILYPRICE (WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, EXCHANGE, UM, STRIKEPRICE, OPTIONTYPE) "
        "VALUES (?, ?, ?, ?, ?, 'P', ?, ?)"));
    for (const RateRow& r : rates) {
        // Delete and insert alternate, so a later entry also replaces an earlier one of the same
        // list: a future keyed at 100 and again at 105, both with strike 0, ends with 105 alone.
        deleteIdentity(remove, workDate, priceIdentity(r.exchange, r.contractName, r.strike, r.optionType));
        Con3::execPrepared(insert, {workDate, r.contractName, stored(QStringLiteral("CLOSPRICE"), r.price), r.expiry,
                                    r.exchange, stored(QStringLiteral("STRIKEPRICE"), r.strike), r.optionType});
    }
    tx.commit();
}

} // namespace prices
