/*
 * Works out exposure margin from a client's positions in one symbol by three separate rules,
 * without touching a database or keeping state. The MCX rule nets signed exposure per expiry
 * percentage, the NCDEX rule offsets opposite contracts before pricing what is left, and the
 * client rule charges gross exposure.
 */
#include "margin/exposure.h"

#include "margin/amounts.h"

#include <QMap>
#include <cmath>
#include <vector>

namespace margin {
namespace {

double futuresPrice(const SymbolRisk& risk, const QDate& expiry)
{
    // No price row means a price of 0, so that contract adds no margin. A row that is returned
    // must carry a price, as it is read unchecked.
    const RiskRow* row = risk.futuresPriceRow(expiry);
    return row ? *row->price : 0;
}

} // namespace

double mcxExposureLotSize(std::optional<double> marketLot)
{
    if (!marketLot)
        return 1;
    // A lot of 0.4 rounds to 0 and so gives 1; the divisor in CalcExpoMgn_MCX never becomes 0.
    const double whole = roundedHalfEven(*marketLot, 0);
    return whole > 0 ? whole : 1;
}

double CalcExpoMgn_MCX(std::span<const Position> positions, std::span<const ExposurePercent> percents,
                       double lotSize)
{
    double sum = 0;
    bool any = false;
    for (const Position& p : positions) {
        for (const ExposurePercent& e : percents) {
            if (e.exchange != QLatin1String("MCX") || !e.expiry.isValid() || e.expiry != p.expiry || !e.percent)
                continue;
            // Signed amounts are summed first: 1000 and -600 at 5% give 50 - 30 = 20, and a lot
            // size of 10 makes that 2.
            sum += p.expo * *e.percent / 100;
            any = true;
        }
    }
    return any ? std::fabs(sum) / lotSize : 0;
}

double CalcExpoMgn_NCDEX(std::span<const Position> positions, std::span<const TradeLot> trades,
                         const SymbolRisk& risk, std::optional<double> percent, const PassDates& dates,
                         bool considerSpreadBenefit)
{
    const double pct = percent.value_or(0);

    // One slot per live contract row with a position, in expiry order.
    struct Slot {
        double qty;
        QDate expiry;
    };
    std::vector<Slot> legs;
    for (const Position& p : positions) {
        if (!onOrAfter(p.expiry, dates.tradeDate) || p.netQty == 0)
            continue;
        double q = roundedHalfEven(p.netQty * p.multiplier, 0);
        // With all quantities positive, the loop below finds no opposite pair and each leg pays
        // the full rate.
        if (!considerSpreadBenefit)
            q = std::fabs(q);
        legs.push_back({q, p.expiry});
    }
    std::stable_sort(legs.begin(), legs.end(), [](const Slot& a, const Slot& b) { return a.expiry < b.expiry; });

    // Opposite legs up to five expiries apart offset each other at half the
    // rate, priced at the later slot's month.
    double futuresTotal = 0;
    const int n = static_cast<int>(legs.size());
    // When a near expiry is given, the earliest slot takes no part in offsetting but still pays
    // the full rate below.
    for (int i = dates.nearExpiry ? 1 : 0; i < n; ++i) {
        for (int j = i + 1; j <= i + 5 && j < n; ++j) {
            // References, so lots matched here are gone for later pairs and for the full-rate
            // step.
            double& qi = legs[i].qty;
            double& qj = legs[j].qty;
            if (qi == 0 || qj == 0 || (qi > 0) == (qj > 0))
                continue;
            // Example: +100 against a later -60 at 4% and price 50 matches 60 lots for 60 * 4 * 50
            // / 200 = 60; the remaining 40 cost 80 at the same price.
            const double m = std::min(std::fabs(qi), std::fabs(qj));
            if (std::fabs(qi) < std::fabs(qj)) {
                qi = 0;
                qj = std::copysign(std::fabs(qj) - m, qj);
            } else {
                qj = 0;
                qi = std::copysign(std::fabs(qi) - m, qi);
            }
            futuresTotal += m * pct * futuresPrice(risk, legs[j].expiry) / 200;
        }
    }
    // What is left of every leg at the full rate.
    for (const Slot& s : legs) {
        if (s.qty != 0)
            futuresTotal += std::fabs(s.qty) * pct / 100 * futuresPrice(risk, s.expiry);
    }

    // Short option series, never offset by long ones, at the underlying price.
    QMap<std::tuple<QDate, QString, double, bool>, double> seriesQty;
    for (const TradeLot& t : trades) {
        if (!t.isOption() || t.carried || !t.tradedByWorkDate || !onOrAfter(t.expiry, dates.tradeDate))
            continue;
        // The has_value flag keeps a missing strike apart from a strike of 0.
        seriesQty[{t.expiry, t.optionType, t.strike.value_or(0), t.strike.has_value()}] += t.qty;
    }
    double shortQty = 0;
    for (double q : seriesQty) {
        if (q < 0)
            shortQty += -q;
    }
    const RiskRow* underlying = risk.physicalPriceRow();
    const double optionsTotal = underlying ? shortQty * pct / 100 * *underlying->price : 0;

    return roundedHalfEven(futuresTotal + optionsTotal, 2);
}

double CalcClientExpoMgn(std::span<const Position> positions, std::optional<double> clientPercent)
{
    if (!clientPercent || *clientPercent == 0)
        return 0;
    double absolute = 0;
    double net = 0;
    for (const Position& p : positions) {
        // The charge is on the gross: 1000 and -600 at 5% cost 80, while the net only decides
        // whether anything is due.
        absolute += std::fabs(p.expo);
        net += p.expo;
    }
    // EXPO carries two decimals: a net below a cent is a net of 0.
    if (roundedHalfAway(net, 2) == 0)
        return 0;
    return absolute * *clientPercent / 100;
}

} // namespace margin
