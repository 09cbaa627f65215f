/*
 * Drives the daily-margin screens as a user would, by filling fields, clicking buttons and
 * pressing keys, and then reads the result from the tables, the grids or the written files. A
 * BoxRecorder collects the message boxes, and function members such as chooseFile and
 * choosePrinter take the place of dialogs, so no test waits for a person. Screens that write can
 * be given the desk's refresh timer: the tests check that it runs again after a write and that
 * nothing is written while a refresh cycle is under way.
 */
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/workbook/workbook.h"
#include "margin/dailymargin/ui/expomgnimp.h"
#include "margin/dailymargin/ui/gridprint.h"
#include "margin/dailymargin/ui/marginbenmaster.h"
#include "margin/dailymargin/ui/margimp.h"
#include "margin/dailymargin/ui/registerdailymargin.h"
#include "margin/dailymargin/ui/span_per1.h"
#include "tests/dailymargin/perlotfixture.h"
#include "tests/support/boxrecorder.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace {

std::vector<std::pair<QString, QString>> titled(const BoxRecorder& boxes)
{
    std::vector<std::pair<QString, QString>> out;
    for (const messages::Box& b : boxes.boxes)
        out.emplace_back(b.title, b.text);
    return out;
}

using Boxes = std::vector<std::pair<QString, QString>>;

} // namespace

// ---- daily-margin import ----

class MargimpScreen : public DailyMarginTest {
protected:
    void SetUp() override
    {
        DailyMarginTest::SetUp();
        timer.setInterval(1000);
        form = std::make_unique<margimp>(con, &timer);
        form->Form_Load();
    }
    void TearDown() override
    {
        // The form uses con and the timer, so it goes before the base fixture is torn down.
        form.reset();
        DailyMarginTest::TearDown();
    }

    QTimer timer;
    std::unique_ptr<margimp> form;
};
INSTANTIATE_DB_TEST(MargimpScreen);

TEST_P(MargimpScreen, OpensOnMcxWithPreExpiryTicked)
{
    EXPECT_EQ(form->windowTitle(), "Daily Margin Import");
    EXPECT_EQ(form->Combo1->currentText(), "MCX");
    EXPECT_TRUE(form->Check1->isChecked());
    for (QCheckBox* box : {form->Check2, form->Check3, form->Check4, form->Check5})
        EXPECT_FALSE(box->isChecked());
    QString shownFrom;
    // chooseFile is handed the path now in Text1. The first click stores a path, so the second
    // must pass that same path on, which shownFrom captures.
    form->chooseFile = [&](QWidget*, const QString& current) {
        shownFrom = current;
        return std::optional<QString>("/data/MARGIN_05012024.csv");
    };
    form->Command3->click();
    EXPECT_EQ(form->Text1->text(), "/data/MARGIN_05012024.csv");
    form->Command3->click();
    EXPECT_EQ(shownFrom, "/data/MARGIN_05012024.csv");
    // A cancelled dialog keeps the path.
    form->chooseFile = [](QWidget*, const QString&) { return std::optional<QString>(); };
    form->Command3->click();
    EXPECT_EQ(form->Text1->text(), "/data/MARGIN_05012024.csv");

    // Esc does nothing on this screen.
    form->show();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
}

TEST_P(MargimpScreen, MissingFileIsReportedBeforeAnythingIsDeleted)
{
    addDailyMargin("MCX", "GOLD", QDate(2024, 2, 5), QDate(2024, 1, 5));
    BoxRecorder boxes;
    form->Command1_Click(); // no path: nothing at all
    EXPECT_TRUE(boxes.boxes.empty());

    const QString missing = tempPath("none.csv");
    form->Text1->setText(missing);
    // Check2 turns the press into a delete. The file is looked for before the delete starts, so
    // with a path to no file the row must survive.
    form->Check2->setChecked(true);
    form->Command1_Click();
    EXPECT_EQ(titled(boxes), Boxes({{"Information", missing + "doesn't exist"}}));
    EXPECT_EQ(count("DLYMGN"), 1);
}

TEST_P(MargimpScreen, DeleteMarginDataEmptiesTheTable)
{
    addDailyMargin("MCX", "GOLD", QDate(2024, 2, 5), QDate(2024, 1, 5));
    addDailyMargin("TAVRO", "GOLD", QDate(2024, 2, 5), QDate(2024, 1, 5));
    // The file holds only a heading: the delete needs it to exist but takes nothing from it.
    form->Text1->setText(textFile("any.csv", {"h"}));
    // Rows of MCX and TAVRO are present while NCDEX is chosen, so a count of 0 shows that the
    // delete takes no notice of the exchange.
    form->Combo1->setCurrentText("NCDEX");
    form->Check2->setChecked(true);
    BoxRecorder boxes;
    form->Command1_Click();
    EXPECT_EQ(titled(boxes), Boxes({{"Message", "Successfully deleted data"}}));
    EXPECT_EQ(count("DLYMGN"), 0);
}

TEST_P(MargimpScreen, ImportHoldsTheRefreshTimerAndCountsRepeatedLines)
{
    // The third data line repeats the contract and margin date of the first, so three lines leave
    // two rows: Text2 shows 2 and the message reports 1 repeated line.
    form->Text1->setText(textFile("mcx.csv", {"h", "05-01-2024,a,b,GOLD,05-FEB-2024,4,1,10,0.5,0.75,0,0,2",
                                              "05-01-2024,a,b,SILVER,05-FEB-2024,4,1,10,0.5,0.75,0,0,2",
                                              "05-01-2024,a,b,GOLD,05-FEB-2024,5,1,10,0.5,0.75,0,0,2"}));
    form->Check5->setChecked(true);
    std::vector<bool> runningWhileWriting;
    // Text2 changes while the import is still at work, which lets the test sample the timer from
    // inside it. A change to empty text is skipped, as that only clears the field.
    QObject::connect(form->Text2, &QLineEdit::textChanged, [&](const QString& t) {
        if (!t.isEmpty())
            runningWhileWriting.push_back(timer.isActive());
    });
    timer.start();
    BoxRecorder boxes;
    form->Command1_Click();
    EXPECT_EQ(titled(boxes),
              Boxes({{"Information", "File Imported Successfully\n1 repeated line(s) replaced an earlier line of the "
                                     "same contract and margin date"}}));
    EXPECT_EQ(form->Text2->text(), "2");
    // One sample, and it is false: the count was shown once, with the timer stopped. The next
    // check shows that the timer was started again.
    EXPECT_EQ(runningWhileWriting, std::vector<bool>({false}));
    EXPECT_TRUE(timer.isActive());

    // A timer the user paused stays paused.
    timer.stop();
    form->Command1_Click();
    EXPECT_FALSE(timer.isActive());
}

TEST_P(MargimpScreen, EachChoiceReadsItsLayout)
{
    BoxRecorder boxes;
    form->Combo1->setCurrentText("TAVRO");
    form->Text1->setText(textFile("DAILYMARGIN05012024.csv", {"h", "GOLD,05-02-2024,4.5,1,,,,,2,3"}));
    form->Command1_Click();
    EXPECT_EQ(dailyMargins("TAVRO").size(), 1);

    form->Combo1->setCurrentText("NCDEX");
    // For NCDEX the ticks choose the layout: Check1 is cleared for this text file, and Check3
    // selects the workbook further down.
    form->Check1->setChecked(false);
    // The data line has one date, the expiry 20-01-2024. The margin date 2024-01-05 of the stored
    // row comes from the file name, where 05012024 is read as day, month and year, so the name
    // matters here.
    form->Text1->setText(textFile("MARGIN_05012024.csv", {"h", "1,FUTCOM,CASTOR,20-01-2024,10,5,2,17,1,1.5,0.5,0.75"}));
    form->Command1_Click();
    EXPECT_EQ(dailyMargins("NCDEX"),
              QStringList({"CASTOR|2024-01-20|2024-01-05|FUTCOM|10|5|-|2|17|1|0.5|0.75|-|-|-|-"}));
    // This layout also feeds the percentage table: the 5 of the CASTOR line appears there in a row
    // without lot size, exchange or expiry.
    EXPECT_EQ(percents(), QStringList({"CASTOR|-|5|-|-"}));

    form->Check3->setChecked(true);
    form->Text1->setText(workbookOf("ncdex.xlsx", {{"MDATE", "x", "KIND", "SYMBOL", "EXPIRY", "INIT", "EXP", "PRE",
                                                    "TOT", "AL", "AS", "CL", "CS"},
                                                   {"06-01-2024", "", "FUTCOM", "GUARSEED", QDate(2024, 1, 20), 10.0,
                                                    4.0, 1.0, 14.0, 0.5, 0.5, 0.0, 0.0}}));
    form->Command1_Click();
    // The CASTOR row stored just before is gone, though its margin date was another day: the
    // import replaces what NCDEX had instead of adding to it.
    EXPECT_EQ(dailyMargins("NCDEX").size(), 1);
    EXPECT_TRUE(dailyMargins("NCDEX").first().startsWith("GUARSEED|"));
    EXPECT_EQ(boxes.boxes.size(), 3u);
    for (const messages::Box& b : boxes.boxes)
        EXPECT_EQ(b.text, "File Imported Successfully");
}

TEST_P(MargimpScreen, FailureIsShownAsAnErrorAndNotAsSuccess)
{
    addDailyMargin("MCX", "GOLD", QDate(2024, 2, 5), QDate(2024, 1, 5));
    // Four fields where the layout needs 13 make the import fail. The stored row must stay, and
    // the timer that was running must run again although the import did not finish.
    const QString path = textFile("mcx.csv", {"h", "05-01-2024,a,b,GOLD"});
    form->Text1->setText(path);
    form->Check5->setChecked(true);
    timer.start();
    BoxRecorder boxes;
    form->Command1_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.boxes[0].text, path + ", line 2: the line has 4 fields; this layout needs 13");
    EXPECT_EQ(count("DLYMGN"), 1);
    EXPECT_TRUE(timer.isActive());
}

// ---- exposure-percentage import ----

class ExpoMgnImpScreen : public DailyMarginTest {};
INSTANTIATE_DB_TEST(ExpoMgnImpScreen);

TEST_P(ExpoMgnImpScreen, ProceedChecksTheNameAndImportsForMcxOnly)
{
    // Declared before the form that is given its address, so it is destroyed after the form.
    QTimer timer;
    timer.start(1000);
    ExpoMgnImp form(con, &timer);
    EXPECT_EQ(form.Combo1->currentText(), "NCDEX");
    BoxRecorder boxes;

    form.Text2->setText("   ");
    form.Command1_Click();
    const QString path = textFile("expo.txt", {"h", "1,2,3,GOLD,05-FEB-2024,x,y,5", "1,2,3,ZINC,29-FEB-2024,x,y,2"});
    form.Text2->setText(path);
    // Both are filled by hand so that the NCDEX press can be seen to clear them. That press shows
    // no box, which is why five presses give only four boxes below.
    form.status->setText("earlier");
    form.impno->setText("9");
    form.Command1_Click(); // NCDEX: only empties the lines
    EXPECT_EQ(form.impno->text(), "");
    EXPECT_EQ(form.status->text(), "");
    EXPECT_EQ(count("COMTMPER"), 0);

    form.Combo1->setCurrentText("MCX");
    form.Command1_Click();
    EXPECT_EQ(form.impno->text(), "2");
    EXPECT_EQ(count("COMTMPER", "EXCHANGE = 'MCX'"), 2);
    EXPECT_TRUE(timer.isActive());

    form.Text2->setText(tempPath("none.txt"));
    form.Command1_Click();
    // This file is found but its line is too short. The two rows of the good import must still be
    // there afterwards, as the last check requires.
    form.Text2->setText(textFile("short.txt", {"h", "1,2,3"}));
    form.Command1_Click();
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(titled(boxes)[0], std::make_pair(QString("Validate"), QString("File Name Can't Blank")));
    EXPECT_EQ(titled(boxes)[1], std::make_pair(QString("Message"), QString("File Successfully Updated")));
    EXPECT_EQ(titled(boxes)[2], std::make_pair(QString("Validate"), QString("File Doesn't Exist")));
    EXPECT_EQ(boxes.boxes[3].title, "Error");
    EXPECT_TRUE(boxes.boxes[3].text.contains("line 2: the line has 3 fields"));
    EXPECT_EQ(count("COMTMPER", "EXCHANGE = 'MCX'"), 2);
}

// ---- benefit-pair master ----

class PairMasterScreen : public DailyMarginTest {};
INSTANTIATE_DB_TEST(PairMasterScreen);

TEST_P(PairMasterScreen, SavesListsAndDeletesPairs)
{
    con.exec("INSERT INTO MARGINBENMST (EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2) "
             "VALUES ('MCX', 'COPPER', 1, 'ZINC', 2)");
    MarginBenMaster form(con);
    form.Form_Load();
    form.show();
    // Qt gives a widget keyboard focus only in an active window, and hasFocus is checked further
    // down.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.windowTitle(), "Margin Benefit Symbol Master");
    // One pair still gives a grid of five rows. Cells are addressed by column and then row, both
    // from 1, and ratios appear with two decimals.
    EXPECT_EQ(form.Grid1->rowCount(), 5);
    EXPECT_EQ(deskgrid::cell(form.Grid1, 2, 1), "COPPER");
    EXPECT_EQ(deskgrid::cell(form.Grid1, 5, 1), "2.00");

    BoxRecorder boxes;
    // Key events are sent here because the field turns typed letters into capitals; the setText
    // calls below pass text that is in capitals already.
    QTest::keyClicks(form.Text1, "gold");
    EXPECT_EQ(form.Text1->text(), "GOLD");
    form.Text2->setText("1");
    form.Text3->setText("SILVER");
    form.Text4->setText("2.5");
    // F9 saves, like the button. The ratio 2.5 is refused because it is not whole, nothing is
    // stored, and the focus goes to the field that has to be corrected.
    QTest::keyClick(form.Text4, Qt::Key_F9);
    EXPECT_EQ(titled(boxes), Boxes({{"Validate", "Lot Ratio must be a whole number greater than 0"}}));
    EXPECT_TRUE(form.Text4->hasFocus());

    boxes.boxes.clear();
    form.Text4->setText("10");
    form.Command1->click();
    EXPECT_EQ(titled(boxes), Boxes({{"Message", "Details Saved Successfully"}}));
    EXPECT_EQ(form.Text1->text(), "");
    EXPECT_EQ(form.Combo1->currentText(), "MCX");
    EXPECT_EQ(deskgrid::cell(form.Grid1, 2, 2), "GOLD");
    EXPECT_EQ(deskgrid::cell(form.Grid1, 3, 2), "1.00");
    EXPECT_EQ(deskgrid::cell(form.Grid1, 5, 2), "10.00");

    // A pair for another exchange is stored; the list after the save shows MCX.
    boxes.boxes.clear();
    form.Combo1->setCurrentText("NCDEX");
    // The first entry spells out std::pair, which fixes the type that the braced entries after it
    // are converted to.
    for (auto [box, text] : {std::pair{form.Text1, "CASTOR"}, {form.Text2, "1"}, {form.Text3, "GUAR"}, {form.Text4, "3"}})
        box->setText(text);
    form.Command1_Click();
    EXPECT_EQ(count("MARGINBENMST", "EXCHANGE = 'NCDEX'"), 1);
    EXPECT_EQ(deskgrid::cell(form.Grid1, 2, 3), "");

    // Delete says whether anything matched; the list is not reloaded.
    boxes.boxes.clear();
    // The ratio is part of the match: with 11 the GOLD pair is not found, with 10 it is. Only
    // Text4 is filled again, so a delete that finds nothing must leave the other fields as they
    // were.
    for (auto [box, text] : {std::pair{form.Text1, "GOLD"}, {form.Text2, "1"}, {form.Text3, "SILVER"}, {form.Text4, "11"}})
        box->setText(text);
    form.Command3_Click();
    form.Text4->setText("10");
    form.Command3->click();
    // Each press asks first and then reports, so the questions stand at 0 and 2 and the outcomes
    // at 1 and 3.
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.boxes[0].text, "Are you sure to Delete");
    EXPECT_EQ(boxes.boxes[1].title, "Information");
    EXPECT_TRUE(boxes.boxes[1].text.contains("nothing was deleted"));
    EXPECT_EQ(boxes.boxes[3].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes.boxes[3].title, messages::applicationTitle());
    EXPECT_EQ(boxes.boxes[3].text, "Deleted Successfully");
    EXPECT_EQ(count("MARGINBENMST", "SYMBOL1 = 'GOLD'"), 0);
    EXPECT_EQ(deskgrid::cell(form.Grid1, 2, 2), "GOLD");
}

// ---- writes wait for a refresh cycle ----

class WritesDuringACycle : public DailyMarginTest {
protected:
    QTimer timer;
    bool cycleRunning = false;
    // The lambda reads cycleRunning at each call, so the test starts or ends a cycle for all its
    // screens by changing the flag. The timer and the flag are declared first because this object
    // refers to both.
    DeskRefresh refresh{&timer, [this] { return cycleRunning; }};
};
INSTANTIATE_DB_TEST(WritesDuringACycle);

// The cycle lets the window handle events, so a button can be pressed while
// it runs: each write then waits for it, and says so.
TEST_P(WritesDuringACycle, EachScreenRefusesAndWritesNothing)
{
    const QString margins = textFile("mcx.csv", {"h", "05-01-2024,a,b,GOLD,05-FEB-2024,4,1,10,0.5,0.75,0,0,2"});
    margimp imp(con, refresh);
    imp.Form_Load();
    imp.Text1->setText(margins);
    imp.Check5->setChecked(true);
    BoxRecorder boxes;
    imp.Command1_Click();
    ASSERT_EQ(count("DLYMGN"), 1);
    con.exec("INSERT INTO MARGINBENMST (EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2) "
             "VALUES ('MCX', 'COPPER', 1, 'ZINC', 2)");
    boxes.boxes.clear();

    cycleRunning = true;
    // The interval is far longer than the test should take, so the timer is active without firing.
    // A refused press must leave it running.
    timer.start(60000);
    imp.Check5->setChecked(false);
    imp.Command1_Click();
    imp.Check2->setChecked(true);
    imp.Command1_Click();

    ExpoMgnImp expo(con, refresh);
    expo.Combo1->setCurrentText("MCX");
    expo.Text2->setText(textFile("expo.txt", {"h", "1,2,3,GOLD,05-FEB-2024,x,y,5"}));
    expo.Command1_Click();

    MarginBenMaster pairs(con, refresh);
    pairs.Form_Load();
    for (auto [box, text] : {std::pair{pairs.Text1, "GOLD"}, {pairs.Text2, "1"}, {pairs.Text3, "SILVER"}, {pairs.Text4, "2"}})
        box->setText(text);
    pairs.Command1_Click();
    // This pair is in the table, so a delete that went through would lower the count. No question
    // is recorded for it: the refusal comes before the user is asked to confirm.
    for (auto [box, text] : {std::pair{pairs.Text1, "COPPER"}, {pairs.Text2, "1"}, {pairs.Text3, "ZINC"}, {pairs.Text4, "2"}})
        box->setText(text);
    pairs.Command3_Click();

    const auto wait = [](const char* what) {
        return QStringLiteral("Information: A refresh is under way: %1 again when it has finished.").arg(what);
    };
    EXPECT_EQ(boxes.texts(), QStringList({wait("import the file"), wait("delete the data"), wait("import the file"),
                                          wait("save the pair"), wait("delete the pair")}));
    EXPECT_EQ(count("DLYMGN"), 1);
    EXPECT_EQ(count("COMTMPER"), 0);
    EXPECT_EQ(count("MARGINBENMST"), 1);
    EXPECT_TRUE(timer.isActive());

    // Once the cycle has ended the same press writes.
    cycleRunning = false;
    boxes.boxes.clear();
    // The fields are not filled again, so the refused delete must have kept them. The one pair
    // goes this time, and the timer is active after the write too.
    pairs.Command3_Click();
    EXPECT_EQ(count("MARGINBENMST"), 0);
    EXPECT_TRUE(timer.isActive());
}

// ---- per-lot report ----

class PerLotScreen : public PerLotTest {
protected:
    std::unique_ptr<SPAN_PER1> open()
    {
        auto form = std::make_unique<SPAN_PER1>(con);
        form->Form_Load();
        return form;
    }
    static QStringList row(const QTableWidget* grid, int r)
    {
        QStringList cells;
        for (int c = 1; c <= grid->columnCount(); ++c)
            cells << deskgrid::cell(grid, c, r);
        return cells;
    }
    static QStringList headings(const QTableWidget* grid)
    {
        QStringList out;
        for (int c = 1; c <= grid->columnCount(); ++c)
            out << deskgrid::heading(grid, c);
        return out;
    }
};
INSTANTIATE_DB_TEST(PerLotScreen);

TEST_P(PerLotScreen, ShowsTheMcxAndNcdexLayouts)
{
    addMarket();
    auto form = open();
    EXPECT_EQ(form->windowTitle(), "Symbol Wise Margin (Per Lot)");
    EXPECT_EQ(headings(form->Grid1),
              QStringList({"Symbol", "Expiry Date", "LotSize", "Price", "Span", "Span %", "Span per Share"}));
    // Print waits for a report that has been read, and the percentage entry for a desk that offers
    // that screen; this form was made with the connection alone.
    EXPECT_FALSE(form->Command3->isEnabled());
    EXPECT_FALSE(form->marper->isEnabled());

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // F8 runs the report. It brings four groups, yet the grid has 18 rows and the fifth is already
    // blank.
    QTest::keyClick(form->Combo2, Qt::Key_F8);
    EXPECT_TRUE(form->Command3->isEnabled());
    EXPECT_EQ(form->Grid1->rowCount(), 18);
    // An empty figure becomes an empty cell, while a true 0 is printed: with lot size 0, COPPER
    // shows a span of 0.00 but no percentage and no figure per share.
    EXPECT_EQ(row(form->Grid1, 1), QStringList({"COPPER", "29-02-2024", "0", "700.00", "0.00", "", ""}));
    // The last column includes the exposure, which this layout does not show: (3600 + 180000) /
    // 100 = 1836.
    EXPECT_EQ(row(form->Grid1, 3),
              QStringList({"GOLD", "05-02-2024", "100", "60000.00", "3600.00", "0.06", "1836.00"}));
    EXPECT_EQ(row(form->Grid1, 4), QStringList({"ZINC", "29-02-2024", "", "200.00", "", "", ""}));
    EXPECT_EQ(row(form->Grid1, 5), QStringList(7, ""));

    // Choosing an exchange lays the grid out again and empties it; Print stays enabled.
    form->Combo2->setCurrentText("TAVRO");
    form->Combo2_Click();
    EXPECT_EQ(form->Grid1->rowCount(), 1);
    EXPECT_TRUE(form->Command3->isEnabled());
    EXPECT_EQ(headings(form->Grid1),
              QStringList({"Symbol", "Expiry Date", "LotSize", "Price", "Span", "Span %", "Expo. Margin",
                           "Expo. Mgn %", "Total %", "Total Margin", "Span per Share"}));
    form->Command1_Click();
    EXPECT_EQ(row(form->Grid1, 1), QStringList({"CASTOR", "20-01-2024", "5", "5000.00", "165.00", "0.07", "10000.00",
                                                "4.00", "4.07", "10165.00", "2033.00"}));
    EXPECT_EQ(deskgrid::cell(form->Grid1, 1, 2), "");
}

TEST_P(PerLotScreen, AFilledGridEndsWithABlankRow)
{
    // Eighteen groups fill the 18 rows exactly, so the grid has to grow by one to keep a blank row
    // at the end.
    for (int i = 1; i <= 18; ++i) {
        // Two digits keep text order and number order alike. Without the padding SYM9 would sort
        // after SYM18 and take the last place.
        const QString symbol = QString("SYM%1").arg(i, 2, 10, QLatin1Char('0'));
        addRisk("REPCAT$_PARAM_FILE", "C", symbol, "OPT", 100, {}, [](int) { return 0.0; });
        addRisk("REPCAT$_PARAM_FILE", "C", symbol, "FUT", 0, QDate(2024, 2, 5), [](int k) { return double(k); });
        addContract("MCX", "FUTCOM", symbol, QDate(2024, 2, 5), 1);
        addPercent(symbol, 10, 1, "MCX", QDate(2024, 2, 5));
    }
    auto form = open();
    form->Command1_Click();
    EXPECT_EQ(form->Grid1->rowCount(), 19);
    EXPECT_EQ(deskgrid::cell(form->Grid1, 1, 18), "SYM18");
    EXPECT_EQ(deskgrid::cell(form->Grid1, 1, 19), "");
}

TEST_P(PerLotScreen, PrintsToPdf)
{
    addMarket();
    auto form = open();
    form->Command1_Click();
    QTextDocument page;
    gridprint::fillDocument(page, form->Grid1, "Symbol Wise Margin (Per Lot)");
    EXPECT_TRUE(page.toPlainText().contains("Symbol Wise Margin (Per Lot)"));
    EXPECT_TRUE(page.toPlainText().contains("Span per Share"));
    EXPECT_TRUE(page.toPlainText().contains("1836.00"));

    const QString pdf = tempPath("margin.pdf");
    int asked = 0;
    // Takes the place of the printer dialog: it points the printer at a PDF file and returns true,
    // as if the user had accepted.
    form->choosePrinter = [&](QPrinter& printer, QWidget*) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->Grid1, Qt::Key_F12);
    EXPECT_EQ(asked, 1);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_GT(f.size(), 1000);

    // A cancelled dialog prints nothing.
    QFile::remove(pdf);
    form->choosePrinter = [](QPrinter&, QWidget*) { return false; };
    form->Command3_Click();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_P(PerLotScreen, ExportsAWorkbookThatReadsBack)
{
    addMarket();
    auto form = open();
    form->Combo2->setCurrentText("NCDEX");
    form->Combo2_Click();
    form->Command1_Click();
    const QString file = tempPath("SymbolMargin.xlsx");
    form->chooseExportFile = [&](QWidget*) { return std::optional<QString>(file); };
    BoxRecorder boxes;
    form->Command4->click();
    EXPECT_EQ(titled(boxes), Boxes({{"Message", "File Successfully Exported : " + file}}));

    const workbook::Sheet sheet = workbook::readFirstSheet(file);
    EXPECT_EQ(sheet.name, "Margin");
    EXPECT_EQ(sheet.headings, headings(form->Grid1));
    ASSERT_EQ(sheet.rows.size(), 1u);
    // These cells count from 0 and grid columns from 1, so cells[9] is the tenth column, Total
    // Margin. Dates and numbers must come back as such and not as text, and the span percentage as
    // the rounded 0.07, not 0.066.
    const QVariantList& cells = sheet.rows[0].cells;
    EXPECT_EQ(cells[0].toString(), "CASTOR");
    EXPECT_EQ(cells[1].toDate(), QDate(2024, 1, 20));
    EXPECT_EQ(cells[2].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(cells[2].toDouble(), 5);
    EXPECT_DOUBLE_EQ(cells[4].toDouble(), 165);
    EXPECT_DOUBLE_EQ(cells[5].toDouble(), 0.07);
    EXPECT_DOUBLE_EQ(cells[9].toDouble(), 10165);
    EXPECT_DOUBLE_EQ(cells[10].toDouble(), 2033);
}

TEST_P(PerLotScreen, FailuresAreReportedAndNothingLooksDone)
{
    addMarket();
    auto form = open();
    form->Command1_Click();
    BoxRecorder boxes;
    // The folder "missing" does not exist, so the file cannot be written. The box must name the
    // path, and no file may appear.
    const QString file = tempPath("missing/SymbolMargin.xlsx");
    form->chooseExportFile = [&](QWidget*) { return std::optional<QString>(file); };
    form->Command4_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_TRUE(boxes.boxes[0].text.contains(file));
    EXPECT_FALSE(QFile::exists(file));

    // A report that cannot be read does not enable Print.
    boxes.boxes.clear();
    // A second form is needed because Print is already enabled on the first. It is opened before
    // the table is dropped, so the failure falls on reading the report and not on loading the
    // form.
    auto second = open();
    con.exec("DROP TABLE COMTMPER");
    second->Command1_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_FALSE(second->Command3->isEnabled());

    // Esc is not bound.
    second->show();
    QTest::keyClick(second.get(), Qt::Key_Escape);
    EXPECT_TRUE(second->isVisible());
}

// ---- the desk's menus ----

class DailyMarginMenus : public DailyMarginTest {};
INSTANTIATE_DB_TEST(DailyMarginMenus);

TEST_P(DailyMarginMenus, ScreensRegisterAtTheirPlacesAndHoldTheDesksRefresh)
{
    TestDeskContext desk(con);
    registerDailyMarginScreens(desk);
    // Entry i here belongs to entry i of forms, so the two lists must keep the same order.
    const std::pair<const char*, DeskMenu> places[] = {{"m_marginbenmst", DeskMenu::Master},
                                                       {"m_Expomgnimp", DeskMenu::Process},
                                                       {"m_margimp", DeskMenu::Process},
                                                       {"Symmarg", DeskMenu::Reports}};
    const QStringList forms{"MarginBenMaster", "ExpoMgnImp", "margimp", "SPAN_PER1"};
    for (int i = 0; i < forms.size(); ++i)
        EXPECT_EQ(desk.makeAt(forms[i], places[i].second, places[i].first)->objectName(), forms[i]);

    // The import screen holds the desk's own refresh timer.
    const QString file = tempPath("DAILYMARGIN05012024.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("h\nGOLD,05-02-2024,4.5,1,,,,,2,3\n");
    f.close();
    // The timer has to be running before the import; otherwise neither the stop nor the restart
    // could be seen.
    desk.refreshTimer.start();
    const auto made = desk.make("margimp");
    auto* screen = qobject_cast<margimp*>(made.get());
    ASSERT_NE(screen, nullptr);
    screen->Combo1->setCurrentText("TAVRO");
    screen->Text1->setText(file);
    std::vector<bool> runningWhileWriting;
    QObject::connect(screen->Text2, &QLineEdit::textChanged, [&](const QString& t) {
        if (!t.isEmpty())
            runningWhileWriting.push_back(desk.refreshTimer.isActive());
    });
    BoxRecorder boxes;
    screen->Command1_Click();
    EXPECT_EQ(runningWhileWriting, std::vector<bool>({false}));
    EXPECT_TRUE(desk.refreshTimer.isActive());
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM DLYMGN WHERE EXCHANGE = 'TAVRO'").toInt(), 1);
}

TEST_P(DailyMarginMenus, TheReportOpensThePercentagesWhileTheUserMay)
{
    TestDeskContext desk(con);
    registerDailyMarginScreens(desk);
    // make returns an owning pointer to a base type, so ownership is released and taken up again
    // as SPAN_PER1. Each call builds a new report, whose percentage entry reflects what the desk
    // allows at that moment.
    const auto report = [&desk] {
        return std::unique_ptr<SPAN_PER1>(static_cast<SPAN_PER1*>(desk.make("SPAN_PER1").release()));
    };
    EXPECT_FALSE(report()->marper->isEnabled()); // no percentage screen registered

    desk.registerScreen("ExpoMgnPer", [](DeskContext&, QWidget* parent) { return new QDialog(parent); });
    auto open = report();
    ASSERT_TRUE(open->marper->isEnabled());
    open->marper->trigger();
    EXPECT_EQ(desk.opened, QStringList{"ExpoMgnPer"});

    // The screen stays registered but is now closed to the user, and that alone must disable the
    // entry in a new report.
    desk.closedToUser << "ExpoMgnPer"; // view-only closes the Master menu
    EXPECT_FALSE(report()->marper->isEnabled());
}
