/*
 * Tests the list of clients who have used more than their limit, from the query over LIVEMARGIN
 * and the client's LIMIT_PER to the panel on the main window and the exported workbook. The
 * edition picks one of two queries: margin as a share of deposit plus profit or loss, or loss as a
 * share of the ledger balance. Each refresh reads the list again and fills the panel, which comes
 * up once there is something to list and stays until the user closes it. Clients and margins must
 * therefore be stored before the refresh.
 */
#include "foundation/ui/gridmodel.h"
#include "foundation/workbook/workbook.h"
#include "riskdesk/marginexceeded.h"
#include "riskdesk/ui/exceededpanel.h"
#include "tests/riskdesk/displayfixture.h"

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class ExceededTest : public DisplayTest {
protected:
    // Stores one row for a client on one exchange. A client may have several, and the queries add
    // them up before comparing with the limit.
    void addLiveMargin(const QString& client, const QString& exchange, const QVariant& span,
                       const QVariant& exposure, const QVariant& finbal, const QVariant& pl)
    {
        insertRow("LIVEMARGIN", {{"CLIENTCD", client}, {"EXCHANGE", exchange}, {"SPAN", span},
                                 {"MTMVALUE", exposure}, {"FINBAL", finbal}, {"PL", pl}});
    }
    // Rows of the list as "code|used %" texts, in list order.
    static QStringList listed(const MarginExceeded& m)
    {
        // Two fixed decimals make the percentages comparable as text, whatever binary rounding the
        // division leaves.
        QStringList out;
        for (int r = 0; r < m.rows.rowCount(); ++r)
            out << m.rows.at(r, 0).toString() + "|" + QString::number(m.rows.at(r, 5).toDouble(), 'f', 2);
        return out;
    }
};
INSTANTIATE_DB_TEST(ExceededTest);

// Each client stands for one case, named by its code. A client is listed when (SPAN + exposure) *
// 100 / (FINBAL + PL), over the sums of its rows, exceeds LIMIT_PER.
TEST_P(ExceededTest, MarginQueryListsClientsOverTheirLimit)
{
    addClient("OVER", {{"LIMIT_PER", 50}});
    addLiveMargin("OVER", "MCX", 6000, 2000, 10000, 0); // 8000 of 10000: 80 %
    // The same 80 % as OVER, but below this limit of 90.
    addClient("UNDER", {{"LIMIT_PER", 90}});
    addLiveMargin("UNDER", "MCX", 6000, 2000, 10000, 0);
    // Taken singly, the MCX row would be 4000 of 4000 and the NCDEX row 4000 of 6000. The sums
    // give 8000 of 10000, which is 80 % against a limit of 70.
    addClient("SPLIT", {{"LIMIT_PER", 70}});
    addLiveMargin("SPLIT", "MCX", 3000, 1000, 5000, -1000); // summed over exchanges: 8000 of 10000
    addLiveMargin("SPLIT", "NCDEX", 3000, 1000, 6000, 0);
    addClient("NEG", {{"LIMIT_PER", 99}});
    addLiveMargin("NEG", "MCX", 100, 0, 1000, -5000); // nothing left: 100 %
    addClient("ZERO", {{"LIMIT_PER", 99}});
    addLiveMargin("ZERO", "MCX", 100, 0, 2000, -2000); // exactly nothing: 100 %, no division
    // Without a limit a client is not listed, however little deposit covers the margin.
    addClient("NOLIMIT", {{"LIMIT_PER", QVariant()}});
    addLiveMargin("NOLIMIT", "MCX", 6000, 2000, 10, 0);
    // The deposit is negative here as well, but with no margin in use the 100 % rule does not
    // apply, even against a limit of 0.
    addClient("NOMARGIN", {{"LIMIT_PER", 0}});
    addLiveMargin("NOMARGIN", "MCX", 0, 0, -50, -10);
    // Has margin but no client record, so there is no limit to compare with and the client is left
    // out.
    addLiveMargin("NOCLIENT", "MCX", 6000, 2000, 10, 0);

    const MarginExceeded m = ReadMarginExceeded(con, Edition::fromCompanyName("Kelvora"));
    EXPECT_FALSE(m.lossVariant);
    QStringList rows = listed(m);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"NEG|100.00", "OVER|80.00", "SPLIT|80.00", "ZERO|100.00"}));
    for (int r = 0; r < m.rows.rowCount(); ++r) {
        if (m.rows.at(r, 0) == "SPLIT") {
            EXPECT_EQ(m.rows.at(r, 1).toString(), "Client SPLIT");
            EXPECT_DOUBLE_EQ(m.rows.at(r, 2).toDouble(), 10000); // deposit plus P/L
            EXPECT_DOUBLE_EQ(m.rows.at(r, 3).toDouble(), 8000);  // margin
            EXPECT_DOUBLE_EQ(m.rows.at(r, 4).toDouble(), 70);
        }
    }
}

// The loss query ignores margin: LOSS has 999999 of SPAN, yet its figure is 3000 of 10000, or 30
// %. SMALL stays out with 10 % against 20, GAIN because it has no loss, and FLAT because its
// ledger sums to 0 and cannot be a divisor.
TEST_P(ExceededTest, LossQueryOfTheLossEditions)
{
    addClient("LOSS", {{"LIMIT_PER", 20}});
    addLiveMargin("LOSS", "MCX", 999999, 0, 10000, -3000); // 30 % of the ledger
    addClient("SMALL", {{"LIMIT_PER", 20}});
    addLiveMargin("SMALL", "MCX", 0, 0, 10000, -1000);
    addClient("DEBIT", {{"LIMIT_PER", 20}});
    addLiveMargin("DEBIT", "MCX", 0, 0, -1000, -500); // (-500 - 1000) * 100 / -1000 = 150 %
    addClient("FLAT", {{"LIMIT_PER", 1}});
    addLiveMargin("FLAT", "MCX", 0, 0, 500, -100);
    addLiveMargin("FLAT", "NCDEX", 0, 0, -500, 0); // a ledger summing to 0
    addClient("GAIN", {{"LIMIT_PER", 0}});
    addLiveMargin("GAIN", "MCX", 0, 0, 100, 50);
    addClient("NOLIMIT", {{"LIMIT_PER", QVariant()}});
    addLiveMargin("NOLIMIT", "MCX", 0, 0, 100, -90);

    for (const char* company : {"DOVR COMMODITIES", "KELDAN LTD", "ED K TRADERS"}) {
        const MarginExceeded m = ReadMarginExceeded(con, Edition::fromCompanyName(company));
        EXPECT_TRUE(m.lossVariant) << company;
        // Compared unsorted, so the order counts here: DEBIT comes first although LOSS was stored
        // first.
        EXPECT_EQ(listed(m), (QStringList{"DEBIT|150.00", "LOSS|30.00"})) << company;
    }
    // "DOV" alone, "ED KAY" spelt otherwise, or lower case: the margin query.
    for (const char* company : {"DOV TRADING", "dovr commodities", "EDK"})
        EXPECT_FALSE(ListsLosses(Edition::fromCompanyName(company))) << company;

    // The loss variant's headings, deposit and profit or loss in columns 3 and 4.
    setCompany("KELDAN LTD");
    // The company name is set before the window starts, so headings and query follow the loss
    // variant from the first refresh on.
    auto w = startMain();
    w->refreshDisplay();
    EXPECT_TRUE(w->Frame1->isVisibleTo(w.get()));
    EXPECT_EQ(viewHeading(w->Grid10, 3), "Deposit");
    EXPECT_EQ(viewHeading(w->Grid10, 4), "Profit/ Loss");
    // The third, blank text shows that the list ends after two clients.
    EXPECT_EQ(columnTexts(w->Grid10, 1, 3), (QStringList{"DEBIT", "LOSS", ""}));
    // The deposit here is the ledger balance alone; the margin variant shows it with profit or
    // loss added.
    EXPECT_EQ(columnTexts(w->Grid10, 3, 2), (QStringList{"-1000.00", "10000.00"}));
    EXPECT_EQ(columnTexts(w->Grid10, 4, 2), (QStringList{"-500.00", "-3000.00"}));
}

// Walks the panel through its states in order: hidden while nothing was listed, up with a list,
// still up when the list runs empty, and closed by the button or Esc. Each step starts from the
// state the one before left.
TEST_P(ExceededTest, PanelShowsOnAListAndHidesOnlyOnExit)
{
    auto w = startMain();
    w->refreshDisplay();
    EXPECT_FALSE(w->Frame1->isVisibleTo(w.get()));
    EXPECT_EQ(viewHeading(w->Grid10, 3), "Total Deposit");
    EXPECT_EQ(viewHeading(w->Grid10, 4), "Margin");

    addClient("OVER", {{"LIMIT_PER", 50}});
    addLiveMargin("OVER", "MCX", 6000, 2000, 10000, 0);
    w->refreshDisplay();
    EXPECT_TRUE(w->Frame1->isVisibleTo(w.get()));
    // Twips are 1/1440 inch, so at 96 dots per inch this is 256 by 144 pixels. Converting through
    // the window keeps the check valid at other resolutions.
    EXPECT_EQ(w->Frame1->pos(), QPoint(deskgrid::twipsToPixels(w.get(), 3840), deskgrid::twipsToPixels(w.get(), 2160)));
    EXPECT_EQ(columnTexts(w->Grid10, 1, 2), (QStringList{"OVER", ""}));
    EXPECT_EQ(columnTexts(w->Grid10, 6, 1), (QStringList{"80.00"}));
    EXPECT_EQ(w->Grid10->model()->rowCount(), 10);

    // An empty list leaves it up, empty.
    con.exec("DELETE FROM LIVEMARGIN");
    w->refreshDisplay();
    EXPECT_TRUE(w->Frame1->isVisibleTo(w.get()));
    EXPECT_EQ(columnTexts(w->Grid10, 1, 1), (QStringList{""}));
    EXPECT_EQ(w->Grid10->model()->rowCount(), 10);

    w->Command2->click();
    EXPECT_FALSE(w->Frame1->isVisibleTo(w.get()));
    // The list is still empty, so this refresh has no reason to bring the closed panel back.
    w->refreshDisplay();
    EXPECT_FALSE(w->Frame1->isVisibleTo(w.get()));

    // Esc on the window is its Exit.
    addLiveMargin("OVER", "MCX", 6000, 2000, 10000, 0);
    w->refreshDisplay();
    ASSERT_TRUE(w->Frame1->isVisibleTo(w.get()));
    // The key goes to the main window, not to the panel, so the window itself has to act on it.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->Frame1->isVisibleTo(w.get()));
}

TEST_P(ExceededTest, ExportWritesTheListAndSaysSoOnlyWhenWritten)
{
    // The ampersand has a special meaning in the XML inside an xlsx file; the name must come back
    // unchanged when the sheet is read.
    addClient("OVER", {{"LIMIT_PER", 50}, {"PAR_NAME", "Over & Out"}});
    addLiveMargin("OVER", "MCX", 6000, 2000, 10000, 0);
    addClient("NEG", {{"LIMIT_PER", 99}});
    addLiveMargin("NEG", "MCX", 100, 0, 1000, -5000);
    auto w = startMain();
    w->refreshDisplay();
    // Collects the message boxes in order, so each export attempt below is expected to add exactly
    // one.
    BoxRecorder rec;

    // Cancelled: nothing written.
    w->Frame1->chooseExportFile = [](QWidget*) { return std::optional<QString>(); };
    w->Picture1->click();
    // An ASSERT, because the next lines index into the list and must not run if the box is
    // missing.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Validate");
    EXPECT_EQ(rec.boxes[0].text, "Enter Filename to Export");

    // A folder that is not there: the failure, and no success.
    const QString missing = tempPath("no/such/folder/list.xlsx");
    w->Frame1->chooseExportFile = [&](QWidget*) { return std::optional<QString>(missing); };
    w->Picture1->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[1].title, "Error");
    EXPECT_TRUE(rec.boxes[1].text.contains(missing));
    EXPECT_FALSE(QFile::exists(missing));

    const QString path = tempPath("exceeded.xlsx");
    w->Frame1->chooseExportFile = [&](QWidget*) { return std::optional<QString>(path); };
    w->Picture1->click();
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[2].title, "Message");
    EXPECT_EQ(rec.boxes[2].text, "File Exported Successfully");

    const workbook::Sheet sheet = workbook::readSheet(path, "Margin Exceed");
    EXPECT_EQ(sheet.headings,
              (QStringList{"Client Code", "Client Name", "Total Deposit", "Margin", "Limit %", "Margin Used %"}));
    ASSERT_EQ(sheet.rows.size(), 2u);
    // Keyed by client code, so the order of the exported rows does not matter.
    QMap<QString, QVariantList> byClient;
    for (const workbook::Row& row : sheet.rows)
        byClient[row.cells.value(0).toString()] = row.cells;
    // value() yields an empty variant for a missing cell, so a short row fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(byClient["OVER"].value(1).toString(), "Over & Out");
    EXPECT_DOUBLE_EQ(byClient["OVER"].value(2).toDouble(), 10000);
    EXPECT_DOUBLE_EQ(byClient["OVER"].value(3).toDouble(), 8000);
    EXPECT_DOUBLE_EQ(byClient["OVER"].value(4).toDouble(), 50);
    EXPECT_DOUBLE_EQ(byClient["OVER"].value(5).toDouble(), 80);
    // 1000 - 5000: the negative deposit is exported as it is, next to a usage of 100 %.
    EXPECT_DOUBLE_EQ(byClient["NEG"].value(2).toDouble(), -4000);
    EXPECT_DOUBLE_EQ(byClient["NEG"].value(5).toDouble(), 100);
}
