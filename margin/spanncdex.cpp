/*
 * Prices a symbol from two inputs: the scan risk is built from net positions, the option value and
 * the spread charge from summed trade lots. CalcSpanMgn_NCDEX runs the scan first, because the
 * flag it returns decides whether the spread is worked out at all. The steps share no state and
 * meet through the symbol's risk rows and the pass dates, against which expired contracts drop
 * out.
 */
#include "margin/spanncdex.h"

#include "foundation/functions.h"
#include "margin/expirysums.h"


namespace margin {

ScanRisk CalcScanRisk_NCDEX(std::span<const Position> positions, const SymbolRisk& risk, const PassDates& dates)
{
    ExpiryGroups groups;
    for (const Position& p : positions) {
        if (!onOrAfter(p.expiry, dates.tradeDate))
            continue;
        // Rows match by month, not by exact expiry day. They carry the position's own index type,
        // so the FUT test below also leaves option positions out of the scan.
        for (const RiskRow& r : risk.inMonth(p.indexType(), p.expiry)) {
            if (r.indexType != QLatin1String("FUT") || !r.priceIsZero())
                continue;
            ExpiryGroupSums& group = groups[dates.isNear(p.expiry) ? kNearGroup : kOtherGroup];
            group.present = true;
            for (int i = 0; i < 16; ++i)
                group.scenarios[i] += p.mktLot * r.scenarios[i];
        }
    }
    return evaluateScanGroups(groups);
}

double CalcNetOptVal_NCDEX(std::span<const TradeLot> trades, const SymbolRisk& risk, const QDate& tradeDate)
{
    double value = 0;
    for (const TradeLot& t : trades) {
        if (t.carried || !t.isOption() || !after(t.expiry, tradeDate) || t.optionType.isEmpty())
            continue;
        for (const RiskRow& r : risk.inMonth(t.indexType(), t.expiry)) {
            // An option's price needs the exact expiry, strike and side, where the first letter is
            // enough: "CE" matches a row with "C". Sold quantity is negative, so -10 at a price of
            // 5 gives -50, which raises the margin by 50 once subtracted.
            if (r.expiry == t.expiry && sameStrike(t.strike, r.strike) && !r.callPut.isEmpty()
                && r.callPut == t.optionType.left(1))
                value += t.qty * r.price.value_or(0);
        }
    }
    return value;
}

double CalcSpreadMgn_NCDEX(std::span<const TradeLot> trades, const SymbolRisk& risk, const PassDates& dates)
{
    DistinctDates expiries;
    for (const TradeLot& t : trades) {
        if (t.tradedByWorkDate && onOrAfter(t.expiry, dates.tradeDate) && !dates.isNear(t.expiry))
            expiries.add(t.expiry);
    }
    // A calendar spread needs two different expiries beyond the near one.
    if (expiries.size() < 2)
        return 0;
    const RiskRow* rate = risk.spreadRateRow(u"FUT");
    if (!rate)
        return 0;

    ExpirySums netPerExpiry;
    for (const TradeLot& t : trades) {
        if (t.isFuture() && !t.carried && onOrAfter(t.expiry, dates.tradeDate) && !dates.isNear(t.expiry))
            netPerExpiry.add(t.expiry, t.qty);
    }
    return DbRound(netPerExpiry.smallerSide() * rate->spreadVal, 0);
}

double CalcSpanMgn_NCDEX(std::span<const Position> positions, std::span<const TradeLot> trades,
                         const SymbolRisk& risk, const PassDates& dates)
{
    const ScanRisk scan = CalcScanRisk_NCDEX(positions, risk, dates);
    const double optionValue = CalcNetOptVal_NCDEX(trades, risk, dates.tradeDate);
    const double spread = scan.shortOptMinDominates ? 0 : CalcSpreadMgn_NCDEX(trades, risk, dates);
    return scan.total - optionValue + spread;
}

} // namespace margin
