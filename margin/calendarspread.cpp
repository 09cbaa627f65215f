/*
 * Tests whether positions net to zero over their live expiries, and margins such a pair from
 * percentage rates. Rows are first merged into legs, each leg then takes the rates matching its
 * expiry month, and the sums are rounded only at the end.
 */
#include "margin/calendarspread.h"

#include "margin/amounts.h"

#include <cmath>
#include <vector>

namespace margin {

bool isZeroNet(std::span<const Position> positions, const QDate& tradeDate)
{
    bool live = false;
    double net = 0;
    for (const Position& p : positions) {
        if (onOrAfter(p.expiry, tradeDate)) {
            live = true;
            net += p.netQty;
        }
    }
    // Without `live`, a pair whose rows have all expired would sum to 0 and pass.
    return live && net == 0;
}

SymbolMarginRow spancalc(std::span<const Position> positions, std::span<const DailyMargin> rates,
                         const QString& exchange)
{
    // Legs of one expiry, multiplier and rate net before their value is taken.
    struct Leg {
        QDate expiry;
        double multiplier;
        double closeRate;
        double netQty = 0;
    };
    std::vector<Leg> legs;
    for (const Position& p : positions) {
        auto it = std::find_if(legs.begin(), legs.end(), [&p](const Leg& l) {
            // Rows that differ in close rate stay separate legs, so their opposite quantities do
            // not offset.
            return l.expiry == p.expiry && l.multiplier == p.multiplier && l.closeRate == p.closeRate;
        });
        if (it == legs.end())
            it = legs.insert(legs.end(), Leg{p.expiry, p.multiplier, p.closeRate});
        it->netQty += p.netQty;
    }

    double initial = 0;
    double exposure = 0;
    for (const Leg& leg : legs) {
        // The absolute quantity makes long and short legs both add margin. Net -10 with multiplier
        // 5 and rate 2000 is worth 100000; at 8 percent that adds 8000 to `initial`, hence 2000 to
        // `span`.
        const double value = std::fabs(leg.netQty) * leg.multiplier * leg.closeRate;
        for (const DailyMargin& rate : rates) {
            if (!sameMonth(rate.expiry, leg.expiry))
                continue;
            initial += value * rate.initMargin / 100;
            exposure += value * rate.expMargin / 100;
        }
    }

    SymbolMarginRow row;
    row.client = positions.empty() ? QString() : positions.front().client;
    row.symbol = positions.empty() ? QString() : positions.front().symbol;
    row.exchange = exchange;
    row.span = storedAmount(initial / 4);
    row.mtmValue = storedAmount(exposure);
    return row;
}

} // namespace margin
