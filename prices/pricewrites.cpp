/*
 * Writes price rows to CODAILYPRICE in bulk and tells beforehand whether a row fits its columns.
 * Inserting neither deletes old prices nor looks for duplicates, so both must be settled before
 * insertPrices() is called.
 */
#include "prices/pricewrites.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"

namespace prices {

void insertPrices(Con3& con, const QDate& date, const std::vector<PriceRow>& rows)
{
    if (rows.empty())
        return;
    const auto out = con.bulkInsert(QStringLiteral("CODAILYPRICE"),
                                    {"WDATE", "EXCHANGE", "CONTNAME", "STRIKEPRICE", "OPTIONTYPE", "CLOSPRICE",
                                     "EXPIRYDATE"});
    for (const PriceRow& r : rows) {
        // Values go in by position: these calls must keep the order of the column list above, and
        // a NULL must still fill its place.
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

std::optional<QString> priceRowProblem(const ColumnFit& fit, const PriceRow& row)
{
    const std::pair<const char*, QVariant> values[] = {
        {"EXCHANGE", row.exchange},  {"CONTNAME", row.contractName}, {"STRIKEPRICE", row.strike},
        {"OPTIONTYPE", row.optionType}, {"CLOSPRICE", row.price},    {"EXPIRYDATE", row.expiry},
    };
    // The first misfit ends the check, so a row with several reports only the earliest in the
    // array.
    for (const auto& [column, value] : values)
        if (const auto m = fit.misfit(QLatin1String(column), value))
            return m->text();
    return std::nullopt;
}

} // namespace prices
