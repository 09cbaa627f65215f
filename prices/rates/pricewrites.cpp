/*
 * Builds the text key that tells one stored price from another and bulk-inserts new price rows for
 * a date. It opens no transaction of its own; insertPrices relies on the caller's.
 */
#include "prices/rates/pricewrites.h"

#include "foundation/con3.h"

namespace prices::rates {

QString priceIdentity(const QString& exchange, const QString& contractName, double strike,
                      const QString& optionType)
{
    const bool future = contractName.startsWith(QLatin1String("FUT"));
    // The separator keeps neighbouring fields apart, so "AB" with "C" differs from "A" with "BC".
    // Seventeen digits are enough to tell any two different strikes apart.
    return exchange + QLatin1Char('\x1f') + contractName + QLatin1Char('\x1f') + QString::number(strike, 'g', 17)
           + QLatin1Char('\x1f') + (future ? QString() : optionType);
}

void insertPrices(Con3& con, const QDate& date, const std::vector<PriceRow>& rows)
{
    if (rows.empty())
        return;
    const auto out = con.bulkInsert(QStringLiteral("CODAILYPRICE"),
                                    {"WDATE", "EXCHANGE", "CONTNAME", "STRIKEPRICE", "OPTIONTYPE", "CLOSPRICE",
                                     "EXPIRYDATE"});
    // The values must be added in the order of the column list above.
    for (const PriceRow& r : rows) {
        out->addDate(date);
        out->add(r.exchange);
        out->add(r.contractName);
        out->addReal(r.strike);
        out->add(r.optionType);
        if (r.price.isNull())
            out->addNull();
        else
            out->addReal(r.price.toDouble());
        if (r.expiry.isValid())
            out->addDate(r.expiry);
        else
            out->addNull();
        out->endRow();
    }
    out->finish();
}

} // namespace prices::rates
