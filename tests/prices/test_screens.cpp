/*
 * Drives the contract import, closing price import and rate entry screens as a user would, and
 * checks the database rows and message boxes that follow. Fields and boxes are set on the form,
 * then a handler is called directly or a button is clicked. The steps within a test build on each
 * other: ticks, exchange, date and stored rows carry over from one run to the next, so moving a
 * step can change what later ones expect. The last tests cover how the desk opens the screens and
 * how their file dialogs behave.
 */
#include "foundation/con3.h"
#include "prices/ui/clos_imp.h"
#include "prices/ui/contimp.h"
#include "prices/ui/pricesscreens.h"
#include "prices/ui/rateentry.h"
#include "foundation/context/desk.h"
#include "tests/prices/pricesfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace {

QString today()
{
    return QDate::currentDate().toString("dd-MM-yyyy");
}

// Joins title and text of the recorded boxes in the order shown, so one comparison also catches an
// extra or a missing box.
QStringList texts(const std::vector<messages::Box>& boxes)
{
    QStringList out;
    for (const messages::Box& b : boxes)
        out << b.title + ": " + b.text;
    return out;
}

// Fills just a few of the 50 fields, counted from 0, with the symbol in field 4 and the expiry in
// field 9. The tests use it as a line of the MCX broadcast file.
QString mcxContract(const QString& symbol, const QString& expiry)
{
    return line(50, {{0, "FUTCOM"}, {2, "1"}, {4, symbol}, {9, expiry}, {18, "1"}, {48, "1"}, {49, "1"}});
}

} // namespace

// Sets the desk to 5 January 2024, so forms that take the desk have a fixed work date to start
// from. The recorder keeps the message boxes for the tests to compare.
class ScreensTest : public PricesTest {
protected:
    void SetUp() override
    {
        PricesTest::SetUp();
        desk.WorkDate = "05-01-2024";
    }
    Desk desk;
    BoxRecorder boxes;
};
INSTANTIATE_DB_TEST(ScreensTest);

TEST_P(ScreensTest, ContractImportScreenChoosesTheImportFromExchangeAndBoxes)
{
    contimp form(con, desk);
    EXPECT_EQ(form.windowTitle(), "Contract Master Import");
    EXPECT_EQ(form.Combo1->currentText(), "MCX");
    EXPECT_EQ(form.Text1->text(), today());
    for (QCheckBox* box : {form.Check1, form.Check2, form.Check3, form.Check4})
        EXPECT_FALSE(box->isChecked());

    // The two broadcast boxes exclude each other and choose the exchange.
    form.Check4->click();
    // Check4 was ticked just before, so this click must untick it as well as set the exchange back
    // to MCX. A click also sends Qt's clicked signal, which setChecked does not.
    form.Check3->click();
    EXPECT_EQ(form.Combo1->currentText(), "MCX");
    EXPECT_TRUE(form.Check3->isChecked());
    EXPECT_FALSE(form.Check4->isChecked());
    form.Check4->click();
    form.Check4->click(); // unticking still sets the exchange
    EXPECT_EQ(form.Combo1->currentText(), "NCDEX");
    EXPECT_FALSE(form.Check4->isChecked());

    // An empty business date does nothing and says nothing.
    form.Text1->clear();
    form.Command2_Click();
    EXPECT_TRUE(boxes.boxes.empty());
    form.Text1->setText("05-01-2024");

    // "MCX Scrip.bcp" belongs to MCX: with NCDEX the contract file is read.
    form.Check1->setChecked(true);
    form.Text2->setText(writeFile("ncdex.csv", {line(29, {{1, "FUTCOM"}, {2, "GUAR"}, {3, "20-FEB-2024"}, {7, "1"}, {8, "1"}})}));
    form.Command2_Click();
    // The exchange is still NCDEX from the clicks above, so the tick in Check1 does not divert the
    // import.
    EXPECT_EQ(count("COCONTRACTS", "EXCHANGE = 'NCDEX'"), 1);
    EXPECT_EQ(form.Text3->text(), "1");

    // With both MCX boxes ticked only the broadcast file is read.
    form.Combo1->setCurrentText("MCX");
    form.Check3->setChecked(true);
    form.Text2->setText(writeFile("mcx.csv", {mcxContract("GOLD", "05-FEB-2024")}));
    form.Command2_Click();
    // The two counts tell which import ran: the broadcast file fills SECUMCX, the contract file
    // COCONTRACTS. Check1 is still ticked from the step before.
    EXPECT_EQ(count("SECUMCX"), 1);
    EXPECT_EQ(count("COCONTRACTS", "EXCHANGE = 'MCX'"), 0);

    form.Text2->clear();
    form.Command2_Click();
    // The x stands at index 2, and the message calls it field 2: fields are counted from 0, but
    // lines from 1.
    form.Text2->setText(writeFile("bad.csv", {line(20, {{0, "FUTCOM"}, {2, "x"}})}));
    form.Command2_Click();
    EXPECT_EQ(texts(boxes.boxes),
              QStringList({"Kelvora: File Successfully Imported", "Kelvora: File Successfully Imported",
                           "Information: Specify the file to import.",
                           QStringLiteral("Kelvora: Line 1 of %1: TOKEN (field 2) \"x\" is not a number").arg(tempPath("bad.csv"))}));
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::NoIcon);
}

TEST_P(ScreensTest, TheExpiryCleanUpNeedsBothRollOverDates)
{
    // Both contracts expire on the same day, so B can survive the clean-up only by its exchange.
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, EXPIRYDATE) VALUES ('A', 'MCX', ?), ('B', 'NCDEX', ?)",
             {QDate(2024, 2, 5), QDate(2024, 2, 5)});
    contimp form(con, desk);
    form.Check3->setChecked(true);
    form.Text2->setText(writeFile("mcx.csv", {mcxContract("GOLD", "05-FEB-2024")}));
    desk.settings.NewExpiry = "05-02-2024";
    // With one roll-over date set the import still runs, but no contract is deleted.
    form.Command2_Click();
    EXPECT_EQ(count("COCONTRACTS"), 2);
    desk.settings.OldExpiry = "05-01-2024";
    form.Command2_Click();
    EXPECT_EQ(rows("SELECT CONTNAME FROM COCONTRACTS"), QStringList{"B"});
    // OldExpiry is still set, so the new date is now read, and text that is not a date ends in an
    // error box.
    desk.settings.NewExpiry = "5th Feb";
    form.Command2_Click();
    EXPECT_EQ(texts(boxes.boxes).last(), "Kelvora: Invalid date: 5th Feb");
}

TEST_P(ScreensTest, ClosingPriceScreenShowsEachImportersEndMessage)
{
    clos_imp form(con);
    EXPECT_EQ(form.windowTitle(), "Closing Price Import");
    EXPECT_EQ(form.Combo1->currentText(), "MCX");
    EXPECT_EQ(form.Text4->text(), today());
    EXPECT_TRUE(form.Check2->isChecked());
    EXPECT_FALSE(form.Check1->isChecked());
    EXPECT_EQ(form.Text3->maxLength(), 10);

    form.Text4->setText("050124");
    // Leaving the field completes a date typed as six digits: 050124 becomes 05-01-2024. The
    // imports below use this date.
    form.Text4_LostFocus();
    EXPECT_EQ(form.Text4->text(), "05-01-2024");

    // The exchange in lower case starts no import, and no box appears either.
    form.Combo1->setCurrentText("mcx");
    form.Command2_Click();
    EXPECT_TRUE(boxes.boxes.empty());

    // Two lines for one contract make one repeated line in the end message. The new MCX layout has
    // the price in field 14 of 15, the old one in field 13 of 14.
    const QString mcxNew = writeFile("new.csv", {line(15, {{4, "FUTCOM"}, {5, "GOLD"}, {6, "05FEB2024"}, {14, "1"}}),
                                                 line(15, {{4, "FUTCOM"}, {5, "GOLD"}, {6, "05FEB2024"}, {14, "2"}})});
    const QString mcxOld = writeFile("old.csv", {line(14, {{1, "0"}, {4, "FUTCOM"}, {5, "GOLD"}, {6, "05FEB2024"}, {13, "3"}})});
    const QString ncdex = writeFile("ncdex.csv", {line(26, {{1, "FUTCOM"}, {2, "GUAR"}, {3, "05-FEB-2024"}, {24, "4"}})});
    struct Step {
        QString exchange;
        bool newFormat;
        bool deleteOnly;
        QString file;
    };
    // The order matters. The second step asks about a reimport because the first has already
    // stored MCX rates for the day, the next four deletions need rates to remove, and the last two
    // must fail: one file does not exist, the other is an MCX file read for NCDEX.
    const Step steps[] = {
        {"MCX", true, false, mcxNew},  {"MCX", false, false, mcxOld}, {"NCDEX", true, false, ncdex},
        {"MCX", true, true, {}},       {"MCX", false, true, {}},      {"NCDEX", false, true, {}},
        {"TAVRO", true, true, {}},     {"MCX", true, false, tempPath("missing.csv")},
        {"NCDEX", true, false, mcxOld},
    };
    for (const Step& s : steps) {
        form.Combo1->setCurrentText(s.exchange);
        form.Check2->setChecked(s.newFormat);
        form.Check1->setChecked(s.deleteOnly);
        form.Text2->setText(s.file);
        form.Command2_Click();
    }
    EXPECT_EQ(texts(boxes.boxes),
              QStringList({"Message: Closing Rates Imported Successfully\n\n1 repeated line(s) replaced an earlier line of the same contract.",
                           "Confirm: Rates Already Imported! Want to Reimport?", "Kelvora: File Successfully Imported",
                           "Message: Closing Rates Imported Successfully", "Message: Closing Rates Deleted Successfully",
                           "Information: Closing Rates Successfully Deleted", "Message: Closing Rates Deleted Successfully",
                           "Information: Closing Rates Successfully Deleted", "Validate: Missing or Invalid File!",
                           "Error: File doesn't Belong to Given Exchange"}));
    EXPECT_EQ(boxes.boxes.back().icon, QMessageBox::Critical);
    // The deletions emptied the table, and the two failed imports after them must leave it so.
    EXPECT_EQ(count("CODAILYPRICE"), 0);

    // Delete-only is switched off again, so the run reaches the import with a good file and an
    // impossible date.
    form.Combo1->setCurrentText("MCX");
    form.Check1->setChecked(false);
    form.Text4->setText("31-02-2024");
    form.Text2->setText(mcxNew);
    form.Command2_Click();
    EXPECT_EQ(texts(boxes.boxes).last(), "Error: Invalid date: 31-02-2024");
}

TEST_P(ScreensTest, RateEntryListsKeysAndSavesPrices)
{
    rateentry form(con, desk);
    EXPECT_EQ(form.windowTitle(), "Closing Rate Entry");
    form.Command1_Click();
    // Without trades there is nothing to list, yet the grid keeps ten rows.
    EXPECT_EQ(form.Grid1->rowCount(), 10);

    const QDate day(2024, 1, 5);
    // The two-digit padding makes text order equal number order, so SYM00 is sure to be in row 0
    // and SYM11 in row 11.
    for (int i = 0; i < 12; ++i)
        addTrade(day, "MCX", QStringLiteral("FUTCOMSYM%1").arg(i, 2, 10, QLatin1Char('0')) + "05FEB2024", QDate(2024, 2, 5));
    form.Command1_Click();
    // Twelve contracts take more than the ten rows, and one blank row follows them, which makes
    // 13.
    EXPECT_EQ(form.Grid1->rowCount(), 13);
    EXPECT_EQ(form.Grid1->item(0, rateentry::Symbol)->text(), "SYM00");
    EXPECT_EQ(form.Grid1->item(0, rateentry::ExpiryDate)->text(), "05-Feb-2024");
    EXPECT_EQ(form.Grid1->item(0, rateentry::Price)->text(), "0");
    EXPECT_EQ(form.Grid1->item(0, rateentry::Exchange)->text(), "MCX");
    EXPECT_EQ(form.Grid1->item(0, rateentry::OptionType)->text(), "FF");
    EXPECT_TRUE(form.Grid1->item(12, rateentry::Symbol)->text().isEmpty());
    EXPECT_FALSE(form.Grid1->item(0, rateentry::Symbol)->flags() & Qt::ItemIsEditable);

    // Row 0 is valid and row 2 has a bad strike. Row 0 must not be stored either, so a save takes
    // the whole grid or nothing.
    form.Grid1->item(0, rateentry::Price)->setText("1234.5");
    form.Grid1->item(1, rateentry::Price)->setText("");
    form.Grid1->item(2, rateentry::Strike)->setText("abc");
    form.Command2_Click();
    EXPECT_EQ(count("CODAILYPRICE"), 0); // nothing of a grid with a bad strike
    form.Grid1->item(2, rateentry::Strike)->setText("0");
    form.Command2_Click();
    EXPECT_EQ(rows("SELECT CONTNAME, CLOSPRICE, UM FROM CODAILYPRICE WHERE CLOSPRICE <> 0"),
              QStringList{"FUTCOMSYM0005FEB2024|1234.5|P"});
    // The twelve listed contracts are stored, including those left at 0 and the one whose price
    // was emptied.
    EXPECT_EQ(count("CODAILYPRICE"), 12);

    // showdata lists the stored prices instead of the missing ones. Rows at 0 do not count as
    // stored, so one contract is left and the grid falls back to ten rows.
    form.showdata();
    EXPECT_EQ(form.Grid1->rowCount(), 10);
    EXPECT_EQ(form.Grid1->item(0, rateentry::Price)->text(), "1234.5");
    // The first box is compared by its title alone, which leaves the wording of the strike error
    // free to change.
    EXPECT_EQ(QStringList({texts(boxes.boxes)[0].left(6), texts(boxes.boxes)[1]}),
              QStringList({"Error:", "Message: Closing Rates Successfully Updated!"}));

    // A grid without listed rows saves nothing and still says so.
    con.exec("DELETE FROM COTRNMAST");
    // The grid is read again after the trades are gone, which clears the listed rows. The count of
    // 12 below shows that blank rows are not saved as contracts.
    form.Command1_Click();
    form.Command2_Click();
    EXPECT_EQ(texts(boxes.boxes).last(), "Message: Closing Rates Successfully Updated!");
    EXPECT_EQ(count("CODAILYPRICE"), 12);
}

TEST_P(ScreensTest, RateEntryKeepsTheCursorInTheKeyedColumns)
{
    addTrade(QDate(2024, 1, 5), "MCX", "FUTCOMGOLD05FEB2024", QDate(2024, 2, 5));
    rateentry form(con, desk);
    form.Command1_Click();
    QTableWidget* g = form.Grid1;
    // The grid corrects the cell after the move: Symbol sends the cursor to Price in the same row,
    // ExpiryDate to Price one row up, here from row 3 to row 2.
    g->setCurrentCell(3, rateentry::Price);
    g->setCurrentCell(3, rateentry::Symbol);
    EXPECT_EQ(g->currentRow(), 3);
    EXPECT_EQ(g->currentColumn(), rateentry::Price);
    g->setCurrentCell(3, rateentry::ExpiryDate);
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_EQ(g->currentColumn(), rateentry::Price);
    // Row 0 has no row above it, so the cursor stays there.
    g->setCurrentCell(0, rateentry::Price);
    g->setCurrentCell(0, rateentry::ExpiryDate);
    EXPECT_EQ(g->currentRow(), 0);
    EXPECT_EQ(g->currentColumn(), rateentry::Price);
    g->setCurrentCell(4, rateentry::Exchange);
    EXPECT_EQ(g->currentColumn(), rateentry::Exchange);
}

TEST_P(ScreensTest, TheMenusAndTheCycleOpenThePricesScreens)
{
    // GOLD has a price and no trade, SILVER a trade and no price. The symbol in the first row
    // therefore tells which of the two lists a form was opened with.
    addPrice(QDate::currentDate(), "MCX", "FUTCOMGOLD05FEB2024", 0, "FF", 62000, QDate(2024, 2, 5));
    addTrade(QDate::currentDate(), "MCX", "FUTCOMSILVER05FEB2024", QDate(2024, 2, 5));
    // This desk hides the fixture's member of the same name for the rest of the test.
    TestDeskContext desk(con);
    desk.loadSettings();
    registerPricesScreens(desk);
    const std::tuple<const char*, DeskMenu, const char*> places[] = {
        {"contimp", DeskMenu::Process, "m_contimp"},
        {"clos_imp", DeskMenu::Process, "import_sm2"},
        {"rateentry", DeskMenu::Master, "clent"},
    };
    for (const auto& [form, menu, item] : places)
        EXPECT_EQ(desk.makeAt(form, menu, item)->objectName(), form);

    // "Closing Rate Entry" lists the stored prices; the cycle's form the missing ones.
    const auto stored = desk.make("rateentry");
    // The cast is not checked at run time; it relies on the name rateentry producing that class.
    EXPECT_EQ(static_cast<rateentry*>(stored.get())->Grid1->item(0, rateentry::Symbol)->text(), "GOLD");
    // An assertion is needed here, because the next line calls the hook and an empty one must not
    // be called.
    ASSERT_TRUE(desk.closingRateEntry);
    // The caller owns the returned dialog. It is declared after the desk and so destroyed first,
    // while its parent window still exists.
    std::unique_ptr<QDialog> missing(desk.closingRateEntry(desk, desk.window()));
    EXPECT_EQ(static_cast<rateentry*>(missing.get())->Grid1->item(0, rateentry::Symbol)->text(), "SILVER");
}

TEST_P(ScreensTest, TheFolderButtonsKeepTheLastChoiceWhenCancelled)
{
    const QString chosen = writeFile("closing.csv", {"x"});
    // A modal file dialog blocks the click that opens it, so the answer has to be queued
    // beforehand; the zero timer fires once the dialog runs its event loop. The action is captured
    // by value because this call has returned by then.
    const auto answer = [](std::function<void(QFileDialog&)> what) {
        QTimer::singleShot(0, [what] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            what(*dialog);
        });
    };
    // QFileDialog declares accept as protected, while QDialog has it public. The call through the
    // base is virtual and still runs the file dialog's own version.
    const auto choose = [&chosen](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters(), QStringList{"All Files (*)"});
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(chosen);
        static_cast<QDialog&>(dialog).accept();
    };
    const auto cancel = [](QFileDialog& dialog) { static_cast<QDialog&>(dialog).reject(); };

    clos_imp closing(con);
    answer(cancel);
    closing.Command1->click();
    EXPECT_EQ(closing.Text2->text(), ""); // nothing chosen yet
    answer(choose);
    closing.Command1->click();
    EXPECT_EQ(closing.Text2->text(), chosen);
    // A cancelled dialog puts back the last chosen path, not the typed text, so the form remembers
    // the choice apart from the field. Before the first choice that memory is empty, which is why
    // the earlier cancel left the field empty.
    closing.Text2->setText("typed");
    answer(cancel);
    closing.Command1->click();
    EXPECT_EQ(closing.Text2->text(), chosen);

    contimp contracts(con, desk);
    answer(choose);
    contracts.Command1->click();
    EXPECT_EQ(contracts.Text2->text(), chosen);
}
