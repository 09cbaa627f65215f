/*
 * Checks the margin per lot worked out for the MCX and NCDEX reports. The tests fill the tables,
 * run perLotMargins and compare the groups as text, one line per group, so an empty figure, a
 * different rounding or a changed order shows as a different string.
 */
#include "margin/dailymargin/perlotmargin.h"
#include "tests/dailymargin/perlotfixture.h"

using namespace dailymargin;

namespace {

QString figure(const std::optional<double>& v)
{
    // An empty figure prints as "-", which keeps it apart from a true 0.
    return v ? QString::number(*v, 'g', 15) : QString("-");
}

// symbol|expiry|L|p|x|m|S|P|E|total|total %|per unit
QString line(const PerLotGroup& g)
{
    return QStringList{g.symbol,
                       g.expiry.toString(Qt::ISODate),
                       figure(g.lotSize),
                       figure(g.price),
                       figure(g.percent),
                       figure(g.multiplier),
                       figure(g.span),
                       figure(g.spanPercent),
                       figure(g.exposure),
                       figure(g.totalMargin),
                       figure(g.totalPercent),
                       figure(g.perUnit)}
        .join('|');
}

QStringList lines(const std::vector<PerLotGroup>& groups)
{
    QStringList out;
    for (const PerLotGroup& g : groups)
        out << line(g);
    return out;
}

} // namespace

class PerLotMargin : public PerLotTest {};
INSTANTIATE_DB_TEST(PerLotMargin);

TEST_P(PerLotMargin, McxReportSumsTheMonthsOfEachSymbol)
{
    addMarket();
    // GOLD with lot size 100: the exposure is 60000 * 100 * 3 / 100 = 180000, and with the span of
    // 3600 the total is 183600. That is 3.06 % of the value 6000000, and 1836 per unit of the lot.
    EXPECT_EQ(lines(perLotMargins(con, PerLotReport::Mcx)),
              QStringList({
                  // A lot size of 0 leaves what divides by it empty.
                  "COPPER|2024-02-29|0|700|2|1|0|-|0|0|-|-",
                  // Typed on the entry screen: no exposure in the MCX report.
                  "GOLD|2024-02-05|10|60000|0|1|360|0.06|0|360|0.06|36",
                  "GOLD|2024-02-05|100|60000|3|1|3600|0.06|180000|183600|3.06|1836",
                  // No lot size: every figure built on it stays empty.
                  "ZINC|2024-02-29|-|200|2|5000|-|-|-|-|-|-",
              }));
}

TEST_P(PerLotMargin, NcdexReportShowsTheFirstGroupOfEachSymbol)
{
    addMarket();
    // The multiplier enters the value: 5 * 5000 * 10 = 250000. The span 165 is 0.066 % of it,
    // rounded to 0.07, while the figure per unit divides by the lot size alone: 10165 / 5 = 2033.
    const QStringList expected{"CASTOR|2024-01-20|5|5000|4|10|165|0.07|10000|10165|4.07|2033"};
    EXPECT_EQ(lines(perLotMargins(con, PerLotReport::Ncdex)), expected);
    EXPECT_EQ(perLotReportFor("TAVRO"), PerLotReport::Ncdex);
    EXPECT_EQ(perLotReportFor("NCDEX"), PerLotReport::Ncdex);
    EXPECT_EQ(perLotReportFor("MCX"), PerLotReport::Mcx);
}

TEST_P(PerLotMargin, EmptyTablesGiveNoGroup)
{
    EXPECT_TRUE(perLotMargins(con, PerLotReport::Mcx).empty());
    EXPECT_TRUE(perLotMargins(con, PerLotReport::Ncdex).empty());
}

TEST_P(PerLotMargin, NegativeScenariosGiveANegativeSpan)
{
    addRisk("REPCAT$_PARAM_FILE", "C", "LEAD", "OPT", 180, {}, [](int) { return 0.0; });
    // The span keeps its sign and is not raised to 0: -1 per unit, the value for k = 1, times 5000
    // gives -5000.
    addRisk("REPCAT$_PARAM_FILE", "C", "LEAD", "FUT", 0, QDate(2024, 2, 29), [](int k) { return -1.0 * k; });
    addContract("MCX", "FUTCOM", "LEAD", QDate(2024, 2, 29), 1);
    addPercent("LEAD", 5000, 0, "MCX", QDate(2024, 2, 29));
    EXPECT_EQ(lines(perLotMargins(con, PerLotReport::Mcx)),
              QStringList({"LEAD|2024-02-29|5000|180|0|1|-5000|-0.56|0|-5000|-0.56|-1"}));
}
