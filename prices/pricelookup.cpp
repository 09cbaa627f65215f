/*
 * Holds the rule that matches trades to prices in three forms: a SQL join condition, a single
 * lookup, and an identity for hashing and deleting. The lookups recognise a future by its
 * instrument type, the identities by its contract name, and both then ignore the option type. A
 * change to the rule has to reach each form, or prices would be stored under one rule and sought
 * under another.
 */
#include "prices/pricelookup.h"

#include "foundation/con3.h"
#include "prices/contractname.h"

#include <QHashFunctions>

namespace prices {

QString tradePriceCondition(const QString& price, const QString& trade)
{
    // The aliases become part of the SQL text, where bound parameters cannot stand, so they are
    // checked as identifiers.
    const QString p = Con3::checkedIdentifier(price);
    const QString t = Con3::checkedIdentifier(trade);
    return QStringLiteral("%1.EXCHANGE = %2.EXCHANGE AND %1.CONTNAME = %2.SECURITYNAME "
                          "AND COALESCE(%1.STRIKEPRICE, 0) = COALESCE(%2.STRIKEPRICE, 0) "
                          "AND (substr(%2.INSTRUMENT_TYPE, 1, 3) = 'FUT' OR %1.OPTIONTYPE = %2.OPTIONTYPE)")
        .arg(p, t);
}

double closingPriceOf(Con3& con, const QDate& date, const TradeKey& trade)
{
    const bool future = trade.instrumentType.startsWith(QLatin1String("FUT"));
    // Several rows of one identity are not written by the desk; should an
    // older database hold them, the highest price answers, always the same.
    const QVariant price = con.scalar(
        QStringLiteral("SELECT MAX(CLOSPRICE) FROM CODAILYPRICE WHERE WDATE = ? AND EXCHANGE = ? AND CONTNAME = ? "
                       "AND COALESCE(STRIKEPRICE, 0) = ? AND (? = 1 OR OPTIONTYPE = ?)"),
        {date, trade.exchange, trade.contractName, trade.strike.isNull() ? 0.0 : trade.strike.toDouble(),
         future ? 1 : 0, trade.optionType});
    return price.isNull() ? 0.0 : price.toDouble();
}

// operator== still compares the exchange, so leaving it out here can only cause collisions, not
// false matches.
size_t qHash(const PriceIdentity& id, size_t seed)
{
    // An import's rows share their exchange: the other parts tell them apart.
    return qHashMulti(seed, id.contractName, id.strike, id.optionType);
}

PriceIdentity priceIdentity(const QString& exchange, const QString& contractName, const QVariant& strike,
                            const QString& optionType)
{
    // Adding 0.0 turns a strike of -0.0 into 0.0, so strikes that compare equal are also the same
    // bit for bit.
    return {exchange, contractName, strike.isNull() ? 0.0 : strike.toDouble() + 0.0,
            isFuturesName(contractName) ? QString() : optionType};
}

QSqlQuery prepareIdentityDelete(Con3& con)
{
    return con.prepare(QStringLiteral("DELETE FROM CODAILYPRICE WHERE WDATE = ? AND EXCHANGE = ? AND CONTNAME = ? "
                                      "AND COALESCE(STRIKEPRICE, 0) = ? AND (? = 1 OR COALESCE(OPTIONTYPE, 'FF') = ?)"));
}

void deleteIdentity(QSqlQuery& statement, const QDate& date, const PriceIdentity& id)
{
    const int future = isFuturesName(id.contractName) ? 1 : 0;
    // 'FF' meets the COALESCE in the prepared statement; for a future the flag makes the type
    // irrelevant.
    const QString optionType = id.optionType.isEmpty() ? QStringLiteral("FF") : id.optionType;
    Con3::execPrepared(statement, {date, id.exchange, id.contractName, id.strike, future, optionType});
}

} // namespace prices
