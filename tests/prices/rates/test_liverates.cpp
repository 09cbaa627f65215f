/*
 * Checks the live rates list twice: as the rows liveRates finds and as the cells LiveRatesPanel
 * shows. Both read the working day's CODAILYPRICE rows through `con`, and the exchange, symbol and
 * expiry texts follow from what addPrice stored. The panel is filled again by each ShowLiveRates
 * call, also from the search handler when the search text changes.
 */
#include "foundation/ui/deskgrid.h"
#include "prices/rates/liverates.h"
#include "prices/rates/ui/liveratespanel.h"
#include "tests/prices/rates/ratesfixture.h"

#include <QLineEdit>
#include <QTableWidget>

using namespace prices::rates;

namespace {

const QVariant none;

class LiveRates : public RatesTest {
protected:
    QStringList symbols(const QString& search)
    {
        QStringList out;
        // The order is kept as returned, so the expected lists check the sorting too: by symbol,
        // then by exchange.
        for (const LiveRate& r : liveRates(con, workDate(), search))
            out << r.exchange + ":" + r.symbol;
        return out;
    }
};

TEST_P(LiveRates, PrefixSearchIgnoresTheCaseTypedAndKeepsWildcards)
{
    addPrice(workDate(), "NCDEX", "FUTCOMGOLD05FEB2024", 1);
    addPrice(workDate(), "MCX", "FUTCOMGOLD05FEB2024", 2);
    addPrice(workDate(), "MCX", "FUTCOMGOLDM05FEB2024", 3);
    addPrice(workDate(), "MCX", "FUTCOMSILVER05MAR2024", 0);
    addPrice(workDate(), "MCX", "SHORT", 4);                          // no symbol in it
    addPrice(workDate().addDays(-1), "MCX", "FUTCOMCOPPER05FEB2024", 5); // another day

    // A search matches the start of the symbol, and SQL wildcards keep their meaning: "%M" finds
    // GOLDM by its last letter, "_ILV" lets one character stand for the S. Empty text finds all of
    // the day's rows, even the one with a blank symbol.
    const struct {
        const char* search;
        QStringList found;
    } cases[] = {
        {"", {"MCX:", "MCX:GOLD", "NCDEX:GOLD", "MCX:GOLDM", "MCX:SILVER"}},
        {"gold", {"MCX:GOLD", "NCDEX:GOLD", "MCX:GOLDM"}},
        {"GOLDM", {"MCX:GOLDM"}},
        {"%M", {"MCX:GOLDM"}},
        {"_ILV", {"MCX:SILVER"}},
        {"copper", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(symbols(c.search), c.found) << c.search;
}

TEST_P(LiveRates, PanelListsTheDaysPricesWithOneSpareRow)
{
    LiveRatesPanel panel;
    panel.ShowLiveRates(con, workDate());
    // The grid keeps at least 10 rows, even with no prices.
    EXPECT_EQ(panel.Grid7->rowCount(), 10);
    EXPECT_EQ(deskgrid::cell(panel.Grid7, 1, 1), "");

    addPrice(workDate(), "MCX", "OPTFUTGOLD05FEB2024", 0, 62000, "CE", QDate(2024, 2, 5));
    addPrice(workDate(), "MCX", "FUTCOMLEAD31JAN2024", none, none, none);
    panel.ShowLiveRates(con, workDate());
    EXPECT_EQ(panel.Grid7->rowCount(), 10);
    // A price of 0 is shown as "0" but a NULL price as an empty cell. A NULL strike or option type
    // is shown as 0 or FF.
    const QStringList gold{"MCX", "GOLD", "CE", "62000", "05-02-2024", "0"};
    const QStringList lead{"MCX", "LEAD", "FF", "0", "", ""};
    for (int c = 1; c <= 6; ++c) {
        // Grid columns are counted from 1 here and the lists from 0, hence c - 1.
        EXPECT_EQ(deskgrid::cell(panel.Grid7, c, 1), gold[c - 1]) << c;
        EXPECT_EQ(deskgrid::cell(panel.Grid7, c, 2), lead[c - 1]) << c;
    }

    for (int i = 0; i < 10; ++i)
        addPrice(workDate(), "NCDEX", QStringLiteral("FUTCOMS%1X05FEB2024").arg(i), i);
    panel.ShowLiveRates(con, workDate());
    // Two earlier prices and these ten make 12, plus one row: 13, past the minimum of 10.
    EXPECT_EQ(panel.Grid7->rowCount(), 13);

    // Typing runs the window's handler.
    int searches = 0;
    panel.setSearchHandler([&] {
        ++searches;
        panel.ShowLiveRates(con, workDate());
    });
    panel.Text5->setText("le");
    EXPECT_EQ(searches, 1);
    // Only LEAD starts with "le"; the second row must be emptied of the earlier, longer list, and
    // the grid shrinks back to 10.
    EXPECT_EQ(deskgrid::cell(panel.Grid7, 2, 1), "LEAD");
    EXPECT_EQ(deskgrid::cell(panel.Grid7, 2, 2), "");
    EXPECT_EQ(panel.Grid7->rowCount(), 10);
}

INSTANTIATE_DB_TEST(LiveRates);

} // namespace
