/*
 * Computes the MCX span margin of a set of positions as scan risk plus spread charge less net
 * option value. CalcSpanMgn_MCX() runs the three parts, which share no state and only read the
 * positions and the symbol's risk rows. Each part pairs positions with rows of the same index type
 * and expiry month, but filters them by its own rules: the scan sorts expiries into near and
 * other, the spread leaves the near expiry out, and the option value takes options expiring after
 * the trade date. Their measures differ too: quantity by `basis`, market lots and net quantity.
 */
#include "margin/spanmcx.h"

#include "foundation/functions.h"
#include "margin/expirysums.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace margin {
namespace {

bool optionLegMatches(const Position& p, const RiskRow& r)
{
    // An empty flag on the risk row compares as "F", so that row pairs only with a position whose
    // flag also comes out as "F".
    return sameStrike(p.strike, r.strike) && p.callPutOrF() == r.callPutOrF();
}

bool isFuturesRiskRow(const RiskRow& r)
{
    // The price must be a stored 0; a row with a NULL price is not a futures row.
    return r.instrumentType == QLatin1String("C") && r.indexType == QLatin1String("FUT") && r.priceIsZero();
}

void addScenarios(ExpiryGroupSums& group, const RiskRow& r, double q)
{
    // The group becomes present even when q is 0. A q of -2 against a scenario of 150 takes 300
    // off that sum.
    group.present = true;
    for (int i = 0; i < 16; ++i)
        group.scenarios[i] += q * r.scenarios[i];
}

int groupOf(const PassDates& dates, const Position& p)
{
    return dates.isNear(p.expiry) ? kNearGroup : kOtherGroup;
}

} // namespace

ScanRisk CalcScanRisk_MCX(std::span<const Position> positions, const SymbolRisk& risk, bool inPartyMaster,
                          const PassDates& dates, QuantityBasis basis)
{
    ExpiryGroups groups;

    // Futures leg: positions of live expiries against the futures risk arrays.
    for (const Position& p : positions) {
        if (!onOrAfter(p.expiry, dates.tradeDate))
            continue;
        for (const RiskRow& r : risk.inMonth(p.indexType(), p.expiry)) {
            if (isFuturesRiskRow(r))
                addScenarios(groups[groupOf(dates, p)], r, quantity(p, basis));
        }
    }

    // Options leg: per expiry date and series row, of any expiry; a series the
    // client holds no net lots in adds nothing.
    struct SeriesHolding {
        QDate expiry;
        const RiskRow* row;
        double q = 0;
        double lots = 0;
    };
    std::vector<SeriesHolding> series;
    for (const Position& p : positions) {
        if (p.indexType() != QLatin1String("OPT"))
            continue;
        for (const RiskRow& r : risk.inMonth(p.indexType(), p.expiry)) {
            if (!r.priceIsNonZero() || !optionLegMatches(p, r))
                continue;
            // Rows are told apart by address, and one row met by two expiry dates of the same
            // month makes two holdings, since each date may fall in a different group.
            auto it = std::find_if(series.begin(), series.end(),
                                   [&](const SeriesHolding& s) { return s.row == &r && s.expiry == p.expiry; });
            if (it == series.end())
                it = series.insert(series.end(), SeriesHolding{p.expiry, &r});
            it->q += quantity(p, basis);
            it->lots += p.mktLot;
        }
    }
    for (const SeriesHolding& s : series) {
        ExpiryGroupSums& group = groups[dates.isNear(s.expiry) ? kNearGroup : kOtherGroup];
        group.present = true;
        // The test is on net lots, not on q: holdings of +5 and -5 lots add no scenarios, yet the
        // group stays present.
        if (s.lots != 0)
            addScenarios(group, *s.row, s.q);
    }

    // Short-option minimum: short options of live expiries, a call and a put of
    // one strike netted first.
    const RiskRow* minimum = risk.spreadRateRow(u"OPT");
    if (minimum && inPartyMaster) {
        struct Strike {
            QDate expiry;
            std::optional<double> strike;
            double q = 0;
        };
        std::vector<Strike> strikes;
        for (const Position& p : positions) {
            if (!p.isOption() || !onOrAfter(p.expiry, dates.tradeDate))
                continue;
            // Strikes must be exactly equal here, unlike the sameStrike() match of the options
            // leg. Calls of -10 and puts of +4 at one strike leave -6.
            auto it = std::find_if(strikes.begin(), strikes.end(),
                                   [&](const Strike& s) { return s.expiry == p.expiry && s.strike == p.strike; });
            if (it == strikes.end())
                it = strikes.insert(strikes.end(), Strike{p.expiry, p.strike});
            it->q += quantity(p, basis);
        }
        for (const Strike& s : strikes) {
            if (s.q >= 0)
                continue;
            ExpiryGroupSums& group = groups[dates.isNear(s.expiry) ? kNearGroup : kOtherGroup];
            group.present = true;
            // Only net short strikes get here, so with a positive rate the sum goes down: -6 at a
            // rate of 20 adds -120, and evaluateScanGroups() takes its size.
            group.som += s.q * minimum->spreadVal;
        }
    }

    return evaluateScanGroups(groups);
}

double CalcSpreadMgn_MCX(std::span<const Position> positions, const SymbolRisk& risk, const PassDates& dates,
                         const SpreadScale& scale)
{
    DistinctDates expiries;
    for (const Position& p : positions) {
        if (!dates.isNear(p.expiry))
            expiries.add(p.expiry);
    }
    // A spread needs two different expiries outside the near one; with fewer there is no charge.
    if (expiries.size() < 2)
        return 0;
    const RiskRow* rate = risk.spreadRateRow(u"OPT");
    if (!rate)
        return 0;

    ExpirySums lotsPerExpiry;
    for (const Position& p : positions) {
        if (!onOrAfter(p.expiry, dates.tradeDate) || dates.isNear(p.expiry))
            continue;
        for (const RiskRow& r : risk.inMonth(p.indexType(), p.expiry)) {
            if (!optionLegMatches(p, r))
                continue;
            // Futures count their lots in full. Rows without an instrument type count by delta, so
            // 10 option lots at a delta of 0.4 add 4.
            if (p.isFuture() && isFuturesRiskRow(r))
                lotsPerExpiry.add(p.expiry, p.mktLot);
            else if (r.instrumentType.isEmpty() && r.exchange == p.exchange)
                lotsPerExpiry.add(p.expiry, p.mktLot * r.delta);
        }
    }

    // Rounding comes before the division, so the charge can still carry a fraction: 1000.4 becomes
    // 1000, and a divideBy of 3 leaves 333.33. divideBy must not be zero.
    double charge = DbRound(lotsPerExpiry.smallerSide() * rate->spreadVal, 0) / scale.divideBy;
    // multiplyBy works as a switch for doubling, not as the factor itself.
    if (scale.multiplyBy)
        charge *= 2;
    return charge;
}

double CalcNetOptVal_MCX(std::span<const Position> positions, const SymbolRisk& risk, const QDate& tradeDate)
{
    double value = 0;
    for (const Position& p : positions) {
        // An option expiring on the trade date itself is left out here, while the short-option
        // minimum still counts it.
        if (p.indexType() != QLatin1String("OPT") || !after(p.expiry, tradeDate) || p.optionType.isEmpty())
            continue;
        for (const RiskRow& r : risk.inMonth(p.indexType(), p.expiry)) {
            // Only the first letter of the option type is compared, so "CE" matches a row flagged
            // "C". A NULL price adds nothing.
            if (sameStrike(p.strike, r.strike) && !r.callPut.isEmpty() && p.optionType.left(1) == r.callPut)
                value += p.netQty * r.price.value_or(0);
        }
    }
    return value;
}

double CalcSpanMgn_MCX(std::span<const Position> positions, const SymbolRisk& risk, bool inPartyMaster,
                       const PassDates& dates, QuantityBasis basis, const SpreadScale& scale)
{
    const double scan = CalcScanRisk_MCX(positions, risk, inPartyMaster, dates, basis).total;
    const double spread = CalcSpreadMgn_MCX(positions, risk, dates, scale);
    const double optionValue = CalcNetOptVal_MCX(positions, risk, dates.tradeDate);
    // A long option's value lowers the margin and a short one's raises it. There is no floor: a
    // scan of 500 and a spread of 50 against a value of 700 give -150.
    return scan + spread - optionValue;
}

} // namespace margin
