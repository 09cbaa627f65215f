/*
 * Drives the client brokerage slab screen through its widgets and event handlers, then compares
 * the grid, the message boxes and the rows of COBROKSLAB with what is expected. Slabs get into a
 * test in two ways: addSlab inserts them behind the screen's back, while typeSlab fills the grid
 * and leaves storing to SAVEDATA. The screen loads slabs for the exchange, type and client in
 * force, so a test sets those before it enters the code. Message boxes are caught by a BoxRecorder
 * or a handler of the test's own, which also supplies the answer to the save question.
 */
#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "masters/brokerageslabs.h"
#include "masters/ui/brokslab.h"
#include "tests/masters/mastersfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

using namespace masters;

class BrokSlabTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES ('C1', 'Client One')");
        screen = std::make_unique<brokslab>(con);
    }
    void TearDown() override
    {
        // The screen works on the fixture's connection, so it is destroyed before the base class
        // takes the database down.
        screen.reset();
        MastersTest::TearDown();
    }

    // Writes a slab with side B, minimum 1 and expiry brokerage 0.5, and leaves SLABIDFLAG unset.
    // The default symbol is a null value typed as text, so it is stored as NULL and not as an
    // empty string.
    void addSlab(const QString& code, const QString& type, const QString& exchange, const QDate& from,
                 const QDate& to, double fixed, const QVariant& symbol = QVariant(QMetaType::fromType<QString>()))
    {
        con.exec("INSERT INTO COBROKSLAB (SLBFROM, SLBTO, SLB_CLIENTCD, SLB_BROKTYPE, SLB_SIDEFLAG, FIXEDBROK, FIXMIN, "
                 "OPTIONEXPIRY, EXCHANGE, SLB_INSTRUMENT, BROKTYPE, SLB_SYMBOL) VALUES (?, ?, ?, ?, 'B', ?, 1, 0.5, ?, "
                 "'AllTyp', 'Value', ?)",
                 {from, to, code, type, fixed, exchange, symbol});
    }
    void chooseType(const QString& type)
    {
        // Changing the text from code does not emit the combo's activated signal, so the click
        // handler is called by hand. enterCode does the same for the focus handler, as setText
        // moves no focus.
        screen->Combo1->setCurrentText(type);
        screen->Combo1_Click();
    }
    void enterCode(const QString& code)
    {
        screen->Text1->setText(code);
        screen->Text1_LostFocus();
    }
    // Types a slab into the grid's last (empty) row, leaving its first cell
    // as the cursor would, which adds the next empty row.
    void typeSlab(const QString& from, const QString& to, const QString& brokType, const QString& fixed,
                  const QString& symbol = {})
    {
        // deskgrid counts rows and columns from 1, so the row count is also the number of the last
        // row. It is read before the cell is left, because leaving it adds a row and would shift
        // the target.
        const int row = screen->Grid1->rowCount();
        deskgrid::setCell(screen->Grid1, brokslab::SlabFrom, row, from);
        EXPECT_TRUE(screen->Grid1_LeaveCell(row, brokslab::SlabFrom));
        deskgrid::setCell(screen->Grid1, brokslab::SlabTo, row, to);
        deskgrid::setCell(screen->Grid1, brokslab::Symbol, row, symbol);
        deskgrid::setCell(screen->Grid1, brokslab::BrokType, row, brokType);
        deskgrid::setCell(screen->Grid1, brokslab::FixedBrok, row, fixed);
    }
    QString cell(int column, int row) { return deskgrid::cell(screen->Grid1, column, row); }
    // Every stored slab as "code type exchange from-to fixed symbol flag side", in stored order.
    QStringList stored()
    {
        QSqlQuery q = con.exec("SELECT SLB_CLIENTCD, SLB_BROKTYPE, EXCHANGE, SLBFROM, SLBTO, FIXEDBROK, SLB_SYMBOL, "
                               "SLABIDFLAG, SLB_SIDEFLAG FROM COBROKSLAB ORDER BY ROW_ID");
        QStringList out;
        while (q.next()) {
            // The first arg call fills %1 to %5 in one go, so a percent sign inside a value is not
            // taken for a placeholder. NULL columns give empty text but keep their blanks: a slab
            // without symbol, flag and side ends in three spaces.
            out << QStringLiteral("%1 %2 %3 %4-%5 %6 %7 %8 %9")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            Con3::toDate(q.value(3)).toString("ddMMyy"), Con3::toDate(q.value(4)).toString("ddMMyy"))
                       .arg(q.value(5).toDouble())
                       .arg(q.value(6).toString(), q.value(7).toString(), q.value(8).toString());
        }
        return out;
    }

    std::unique_ptr<brokslab> screen;
};
INSTANTIATE_DB_TEST(BrokSlabTest);

TEST_P(BrokSlabTest, OpensOnNcdexNormalAndLoadsAClientsSlabs)
{
    EXPECT_EQ(screen->windowTitle(), "Client Brokerage Slabs");
    EXPECT_EQ(screen->Combo4->currentText(), "NCDEX");
    EXPECT_EQ(screen->Combo1->currentText(), "Normal");
    EXPECT_TRUE(screen->Option1->isChecked());
    EXPECT_FALSE(screen->Combo2->isEnabled());
    EXPECT_FALSE(screen->Combo3->isEnabled());
    EXPECT_EQ(screen->Combo3->currentText(), "AllTyp");

    // Only the first of these three matches both NCDEX and Normal (NN); the second differs in
    // exchange and the third in type, so the grid must show one slab.
    addSlab("C1", "NN", "NCDEX", QDate(2024, 1, 1), QDate(2024, 1, 31), 0.02, "GUAR");
    addSlab("C1", "NN", "MCX", QDate(2024, 1, 1), QDate(2024, 1, 31), 0.03);
    addSlab("C1", "DL", "NCDEX", QDate(2024, 1, 1), QDate(2024, 1, 31), 0.04);
    enterCode("C1");
    EXPECT_EQ(screen->Text2->text(), "Client One");
    ASSERT_EQ(screen->Grid1->rowCount(), 2) << "one slab and the empty row";
    EXPECT_EQ(cell(brokslab::SlabFrom, 1), "01-01-2024");
    EXPECT_EQ(cell(brokslab::SlabTo, 1), "31-01-2024");
    EXPECT_EQ(cell(brokslab::Symbol, 1), "GUAR");
    EXPECT_EQ(cell(brokslab::FixedBrok, 1), "0.020000");
    EXPECT_EQ(cell(brokslab::MinBrok, 1), "1.00");
    EXPECT_EQ(cell(brokslab::ExpiryBrok, 1), "0.500000");
    EXPECT_EQ(screen->Combo2->currentText(), "Both Side") << "the side of the first slab";
    // The column constants count from 1 and Qt's columns from 0, hence the minus one. In the same
    // way, current row 1 below is the second grid row, the empty one.
    EXPECT_TRUE(screen->Grid1->isColumnHidden(brokslab::RowId - 1));
    EXPECT_EQ(screen->Grid1->currentRow(), 1);
    EXPECT_EQ(screen->Grid1->currentColumn(), 0);

    chooseType("Same Day");
    EXPECT_TRUE(screen->Combo2->isEnabled());
    // No Same Day slab is stored for C1, so changing the type clears the loaded slab and leaves
    // just the empty row.
    EXPECT_EQ(screen->Grid1->rowCount(), 1);

    // An unknown client under "Client Id" loads nothing.
    BoxRecorder boxes;
    enterCode("ZZ9");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.texts(), QStringList({"Error: Invalid Client Code"}));
    EXPECT_EQ(screen->Grid1->rowCount(), 1);
}

// A slab starts after the one above ends; dates typed without separators
// are completed; the cursor stays in a refused cell.
TEST_P(BrokSlabTest, ASlabMustStartAfterTheSlabAbove)
{
    enterCode("C1");
    typeSlab("01-01-2024", "31-01-2024", "Value", "0.02");
    ASSERT_EQ(screen->Grid1->rowCount(), 2);
    BoxRecorder boxes;
    // The start must be strictly later than the end above, so 31-01-2024 itself is refused.
    // Separators are put in before the date is judged: 32012024 is shown as 32-01-2024 and then
    // refused, while the six digits 010224 become 01-02-2024.
    const struct {
        QString typed;
        bool accepted;
        QString shown;
        QString box;
    } cases[] = {
        {"31-01-2024", false, "31-01-2024", "Kelvora: This Date Must be greater than above date:(31-01-2024"},
        {"15-01-2024", false, "15-01-2024", "Kelvora: This Date Must be greater than above date:(31-01-2024"},
        {"32012024", false, "32-01-2024", "Kelvora: Invalid Date"},
        {"010224", true, "01-02-2024", ""},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        deskgrid::setCell(screen->Grid1, brokslab::SlabFrom, 2, c.typed);
        EXPECT_EQ(screen->Grid1_LeaveCell(2, brokslab::SlabFrom), c.accepted) << c.typed.toStdString();
        EXPECT_EQ(cell(brokslab::SlabFrom, 2), c.shown);
        EXPECT_EQ(boxes.texts().join(""), c.box);
    }
    EXPECT_EQ(screen->Grid1->rowCount(), 3) << "a date in the last row's first cell adds a row";

    // The cursor moved on from a refused cell comes back to it.
    screen->show();
    deskgrid::setCell(screen->Grid1, brokslab::SlabFrom, 2, "20-01-2024");
    // Qt's row 1 is grid row 2, which now holds a start date inside the slab above. Moving to
    // column 1 leaves that cell, and the wait lets queued events run before the cursor's place is
    // checked.
    screen->Grid1->setCurrentCell(1, 0);
    screen->Grid1->setCurrentCell(1, 1);
    QTest::qWait(20);
    EXPECT_EQ(screen->Grid1->currentRow(), 1);
    EXPECT_EQ(screen->Grid1->currentColumn(), 0);
}

// Save asks first and writes in one go; afterwards the grid shows the stored
// slabs, so a second save adds nothing.
TEST_P(BrokSlabTest, SaveAsksThenWritesOnceAndReloads)
{
    enterCode("C1");
    typeSlab("01-01-2024", "31-01-2024", "Value", "0.02", "GOLD");
    typeSlab("01-02-2024", "29-02-2024", "Unit", "1.5");

    messages::Box asked{};
    int questions = 0;
    // Installs a handler that records the box, counts it and gives the chosen answer. setHandler
    // returns the handler it replaces, so only the first result is kept, to be put back at the
    // end.
    const auto answer = [&](bool ok) {
        return messages::setHandler([&, ok](const messages::Box& b) {
            asked = b;
            ++questions;
            return ok;
        });
    };
    auto previous = answer(false);
    screen->SAVEDATA();
    EXPECT_EQ(asked.title, "Confirmation");
    EXPECT_EQ(asked.text, "Save These Entries?");
    EXPECT_TRUE(stored().isEmpty()) << "Cancel writes nothing";

    answer(true);
    // The button has to lead to the same save as SAVEDATA. With the cancelled save before it and
    // the one after the edit, that makes the three questions counted below.
    screen->Command6->click();
    // No side chosen: NULL.
    const QStringList once = {"C1 NN NCDEX 010124-310124 0.02   ", "C1 NN NCDEX 010224-290224 1.5   "};
    EXPECT_EQ(stored(), once) << "the symbol typed in the grid is not stored";
    ASSERT_EQ(screen->Grid1->rowCount(), 3);
    // The reload fills in the row id, by which a stored slab is told from a new one: changing 1.5
    // to 1.75 then alters the second slab instead of adding a third.
    EXPECT_FALSE(cell(brokslab::RowId, 1).isEmpty());

    deskgrid::setCell(screen->Grid1, brokslab::FixedBrok, 2, "1.75");
    screen->SAVEDATA();
    EXPECT_EQ(stored(), QStringList({once[0], "C1 NN NCDEX 010224-290224 1.75   "}));
    EXPECT_EQ(questions, 3);
    messages::setHandler(previous);
}

TEST_P(BrokSlabTest, CarryForwardKeepsTheTypeBeforeItAndCommonNeedsNoClient)
{
    addSlab("COMMON", "DL", "MCX", QDate(2024, 1, 1), QDate(2024, 1, 31), 0.02);
    screen->Option3->setChecked(true);
    screen->Combo4->setCurrentText("MCX");
    chooseType("Delivery");
    BoxRecorder boxes;
    // COMMON has no row in PARTYMST, where SetUp puts C1 alone, yet no error box may appear and
    // its slab must load.
    enterCode("COMMON");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(screen->Grid1->rowCount(), 2);
    chooseType("C/F");
    EXPECT_EQ(screen->Grid1->rowCount(), 2) << "C/F shows the delivery slabs";
    typeSlab("01-02-2024", "29-02-2024", "Value", "0.03");
    screen->SAVEDATA();
    EXPECT_EQ(boxes.texts(), QStringList({"Confirmation: Save These Entries?"}));
    // The side shown (that of the first stored slab) goes with every slab saved.
    EXPECT_EQ(stored(), QStringList({"COMMON DL MCX 010124-310124 0.02   B", "COMMON DL MCX 010224-290224 0.03   B"}));

    // "Slab Id" marks what it saves; "Same Day" saves the side chosen.
    screen->Option2->setChecked(true);
    chooseType("Same Day");
    // Single Side is stored as S. The expected text ends in two S's: the first is the flag set
    // under Slab Id, the second this side.
    screen->Combo2->setCurrentText("Single Side");
    typeSlab("01-01-2024", "31-01-2024", "Unit", "2");
    screen->SAVEDATA();
    EXPECT_EQ(stored().last(), "COMMON SD MCX 010124-310124 2  S S");
}

TEST_P(BrokSlabTest, ABadValueIsNamedAndAFailingStatementUndoesTheSave)
{
    addSlab("C1", "NN", "NCDEX", QDate(2024, 1, 1), QDate(2024, 1, 31), 0.02);
    enterCode("C1");
    typeSlab("01-02-2024", "29-02-2024", "Value", "abc");
    BoxRecorder boxes;
    screen->SAVEDATA();
    // This is the only box, so the values are checked before the save question is asked, and
    // nothing has been written by then.
    EXPECT_EQ(boxes.texts(), QStringList({"Validate: Row 2, Fixed Brok (%): \"abc\" is not a number"}));
    EXPECT_EQ(screen->Grid1->currentRow(), 1);
    EXPECT_EQ(screen->Grid1->currentColumn(), brokslab::FixedBrok - 1);

    // The first slab's change is undone with the insert that fails after it.
    deskgrid::setCell(screen->Grid1, brokslab::FixedBrok, 2, "0.05");
    // Row 1 is already stored and gets an update, while row 2 is new and needs an insert. Failing
    // inserts alone therefore stops the save after its first change has been made.
    deskgrid::setCell(screen->Grid1, brokslab::FixedBrok, 1, "0.09");
    failOn("INSERT", "COBROKSLAB");
    boxes.boxes.clear();
    screen->SAVEDATA();
    // The first box is the save question, the second the error.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title, "Error");
    EXPECT_TRUE(boxes.boxes[1].text.contains("stopped")) << boxes.boxes[1].text.toStdString();
    EXPECT_EQ(stored(), QStringList({"C1 NN NCDEX 010124-310124 0.02   B"}));
    EXPECT_FALSE(con.inTransaction());
    EXPECT_EQ(cell(brokslab::FixedBrok, 2), "0.05") << "the grid keeps what was typed";

    stopFailing("COBROKSLAB");
    // The same grid is saved again without retyping. Both rows go in this time, which shows that
    // the failed attempt left the typed values and the new row's unsaved state intact.
    screen->SAVEDATA();
    EXPECT_EQ(stored(), QStringList({"C1 NN NCDEX 010124-310124 0.09   B", "C1 NN NCDEX 010224-290224 0.05   B"}));
}
