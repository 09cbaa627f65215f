/*
 * Drives the position import screen as a user does: a file is written, its path goes into Text1,
 * Command2 is clicked, and the message boxes, the stored rows and the count in Text2 are compared.
 * Answering stands in for the person at the boxes, so it has to exist before the click it is meant
 * to record. screenFor prepares dates and file for the MCX exchange; tests that need another
 * exchange or layout change the widgets afterwards. The refresh tests also watch a timer and a
 * gate from inside the write, through Text2's change signal.
 */
#include "foundation/con3.h"
#include "foundation/workdays.h"
#include "positions/ui/positionsscreens.h"
#include "positions/ui/ps03imp.h"
#include "tests/positions/positionsfixture.h"
#include "tests/support/boxrecorder.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

using namespace positions;

namespace {

// Records every box and answers questions as told.
struct Answering {
    std::vector<messages::Box> boxes;
    // Given back for every box, plain messages included, and read when the box appears, so a test
    // may change it between two clicks.
    bool answer = true;
    Answering()
    {
        // The handler captures this object, so it must outlive each box shown while it is
        // installed; the handler it displaces is kept for the destructor.
        m_previous = messages::setHandler([this](const messages::Box& b) {
            boxes.push_back(b);
            return answer;
        });
    }
    // Without this the installed handler would go on pointing at a destroyed object.
    ~Answering() { messages::setHandler(m_previous); }
    QStringList texts() const
    {
        // Only the first line of a box's text is kept, so a message that runs over several lines
        // is compared by its opening line.
        QStringList out;
        for (const messages::Box& b : boxes)
            out << b.title + ": " + b.text.section('\n', 0, 0);
        return out;
    }

private:
    std::function<bool(const messages::Box&)> m_previous;
};

} // namespace

// Adds the gold contract to the fixture, since a line whose contract is not in the master is
// refused, as the LEAD cases show.
class PositionScreenTest : public PositionsTest {
protected:
    void SetUp() override
    {
        PositionsTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the database is used.
        if (HasFatalFailure())
            return;
        addContract("MCX", "FUTCOMGOLD05FEB2024", 10, 100);
    }
    // The screen set for the fixture's MCX file of 5 January.
    std::unique_ptr<PS03Imp> screenFor(const QStringList& lines, PositionImportContext context = {})
    {
        auto screen = std::make_unique<PS03Imp>(con, std::move(context));
        // Setting the date in code moves no focus, so the lost-focus step is called by hand; it is
        // what brings DTP2, the position date, into line with DTP1.
        screen->DTP1->setDate(fileDate());
        screen->DTP1_LostFocus();
        screen->Text1->setText(writeFile("mcx.csv", lines));
        return screen;
    }
};
INSTANTIATE_DB_TEST(PositionScreenTest);

TEST_P(PositionScreenTest, OpensWithItsDefaults)
{
    PS03Imp screen(con, {});
    EXPECT_EQ(screen.objectName(), "PS03Imp");
    EXPECT_EQ(screen.windowTitle(), "Position File Import");
    EXPECT_EQ(screen.Combo1->currentText(), "MCX");
    // MCX is current while items 0 and 2 are the other two names, so it must be the middle entry.
    EXPECT_EQ(screen.Combo1->count(), 3);
    EXPECT_EQ(screen.Combo1->itemText(0), "NCDEX");
    EXPECT_EQ(screen.Combo1->itemText(2), "TAVRO");
    EXPECT_EQ(screen.DTP1->date(), QDate::currentDate());
    EXPECT_EQ(screen.DTP1->displayFormat(), "dd-MM-yyyy");
    EXPECT_EQ(screen.DTP2->date(), NextWorkDay(con, QDate::currentDate(), 1));
    EXPECT_TRUE(screen.Option1->isChecked());
    EXPECT_EQ(screen.Option2->text(), "Dovrel");
    EXPECT_EQ(screen.Option3->text(), "Marvik");
    EXPECT_EQ(screen.chosenLayout(), PositionLayout::Exchange);
    EXPECT_TRUE(screen.Text1->text().isEmpty());
    EXPECT_FALSE(screen.Check1->isChecked());
    EXPECT_EQ(screen.Check1->text(), "Delete Only");
    EXPECT_TRUE(screen.Text2->isReadOnly());
    EXPECT_EQ(screen.Command1->toolTip(), "File To Import");
    EXPECT_EQ(screen.Command2->text(), "&Import");
    EXPECT_EQ(screen.Command3->text(), "&Exit");
}

TEST_P(PositionScreenTest, PositionDateFollowsTheFileDateWhenItLosesFocus)
{
    // 8 January 2024 is a Monday. Without this row the expected date would be the 8th, so the
    // result shows that the holiday table is read as well as Sundays.
    con.exec("INSERT INTO HOLIDAY (HDATE) VALUES (?)", {QDate(2024, 1, 8)});
    PS03Imp screen(con, {});
    screen.DTP1->setDate(QDate(2024, 1, 6)); // a Saturday
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers at once, so the screen need not be shown or hold the real focus.
    QApplication::sendEvent(screen.DTP1, &out);
    EXPECT_EQ(screen.DTP2->date(), QDate(2024, 1, 9)); // Sunday and the holiday passed over
}

TEST_P(PositionScreenTest, ImportAsksBeforeReplacingTheDaysPositions)
{
    // A row already stored for the position date is what brings up the question.
    addRow("MCX", "13", positionDate(), "FUTCOMGOLD05FEB2024", 50);
    auto screen = screenFor({mcxPositionLine(), mcxPositionLine({{4, "C002"}})});
    Answering boxes;
    // Answering no must leave everything as it was: the old 50 is still stored and no count is
    // shown.
    boxes.answer = false;
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Kelvora: Position File Already Imported for this Date!"});
    EXPECT_EQ(rows("TRN_QTY", "MCX"), QStringList{"50"});
    EXPECT_TRUE(screen->Text2->text().isEmpty());

    boxes.boxes.clear();
    // Answering yes on the same screen replaces the day: the 50 is gone rather than joined by the
    // two new rows of 30, and Text2 counts the two lines.
    boxes.answer = true;
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(), (QStringList{"Kelvora: Position File Already Imported for this Date!",
                                          "Message: Position File Imported"}));
    EXPECT_EQ(rows("TRN_QTY", "MCX"), (QStringList{"30", "30"}));
    EXPECT_EQ(screen->Text2->text(), "2");
}

TEST_P(PositionScreenTest, EachLayoutOptionRunsItsReader)
{
    addContract("NCDEX", "FUTCOMSOYBEAN20FEB2024", 1, 1);
    struct Case {
        const char* exchange;
        // A pointer to member, because the screen whose button it picks is made anew inside the
        // loop.
        QRadioButton* PS03Imp::*option;
        QStringList lines;
        QString written; // EXCHANGE|TRN_QTY
    };
    // In the last case Combo1 says NCDEX but the row is stored under MCX, so for the Marvik layout
    // the combo does not decide the exchange. Its file also starts with a heading line that must
    // not become a row.
    const Case cases[] = {
        {"MCX", &PS03Imp::Option1, {mcxPositionLine()}, "MCX|30"},
        {"NCDEX", &PS03Imp::Option1, {ncdexPositionLine()}, "NCDEX|10"},
        {"MCX", &PS03Imp::Option2, {dovrelPositionLine()}, "MCX|75"},
        {"NCDEX", &PS03Imp::Option3, {marvikHeading(), marvikPositionLine()}, "MCX|30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        // The rows are read back below without an exchange filter, so those of the case before
        // would show up in the result.
        con.exec("DELETE FROM COTRNMAST");
        auto screen = screenFor(c.lines);
        screen->Combo1->setCurrentText(c.exchange);
        ((*screen).*c.option)->setChecked(true);
        Answering boxes;
        screen->Command2->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Message: Position File Imported"});
        EXPECT_EQ(rows("EXCHANGE, TRN_QTY"), QStringList{c.written});
    }
}

TEST_P(PositionScreenTest, FailuresAndRefusalsAreShown)
{
    // Dated before the day being imported, so it raises no question: each refusal below shows
    // exactly one box. It also shows whether a refused import touched what was stored.
    addRow("MCX", "13", QDate(2023, 12, 1), "FUTCOMGOLD05FEB2024", 50);
    struct Case {
        QStringList lines;
        QString box;
    };
    const Case cases[] = {
        {{mcxPositionLine({{7, "X"}})}, "Error: Line 1 of "},
        {{mcxPositionLine({{0, "01JAN2024"}})}, "Validate: File Doesn't Belong to given Date"},
        {{mcxPositionLine({{6, "LEAD"}})}, "Validate: Import Latest Contract Master File!"},
    };
    for (const Case& c : cases) {
        auto screen = screenFor(c.lines);
        Answering boxes;
        screen->Command2->click();
        // Stops here when no box came, since front() on an empty list is undefined.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.texts().front().startsWith(c.box)) << boxes.texts().front().toStdString();
        EXPECT_EQ(rows("TRN_QTY", "MCX"), QStringList{"50"});
        // An override cursor applies to the whole application, so one left behind by a failed
        // import would cover every later window too.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    auto screen = screenFor({});
    screen->Text1->setText(tempPath("nowhere.csv"));
    Answering boxes;
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Validate: Invalid or Missing File!"});

    boxes.boxes.clear();
    // Delete Only works although Text1 still names the missing file. The row of 1 December goes as
    // well, so the deletion is not limited to the day on the screen.
    screen->Check1->setChecked(true);
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Message: Import Cancelled Successfully"});
    EXPECT_EQ(count("EXCHANGE = 'MCX'"), 0);
}

TEST_P(PositionScreenTest, TavroExchangeLayoutDoesNothing)
{
    // With a row already there for the position date, a click that asked, deleted or imported
    // would be noticed.
    addRow("TAVRO", "13", positionDate());
    auto screen = screenFor({mcxPositionLine()});
    screen->Combo1->setCurrentText("TAVRO");
    Answering boxes;
    screen->Command2->click();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(count(), 1);
}

TEST_P(PositionScreenTest, RefreshIsHeldWhileTheImportWrites)
{
    bool refreshRunning = true;
    // Starts false, so the test fails if the count never changes during the write.
    bool heldDuringWrite = false;
    QTimer refreshTimer;
    // A minute is long enough that the timer does not fire during the test; only whether it is
    // active matters.
    refreshTimer.start(60000);
    RefreshGate gate;
    PositionImportContext context;
    // The running state is read through the reference at each call, so the test can end the
    // refresh later without building a new screen.
    context.refresh = DeskRefresh(&refreshTimer, [&] { return refreshRunning; }, &gate);
    auto screen = screenFor({mcxPositionLine()}, context);

    Answering boxes;
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{"Information: A refresh is under way: import the positions again when it has finished."});
    EXPECT_EQ(count(), 0);
    // The refusal must not stop the timer, or the desk would no longer refresh.
    EXPECT_TRUE(refreshTimer.isActive());

    boxes.boxes.clear();
    refreshRunning = false;
    // The count is shown while the rows are written, inside the hold.
    QObject::connect(screen->Text2, &QLineEdit::textChanged,
                     [&] { heldDuringWrite = gate.writing() && !refreshTimer.isActive(); });
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Message: Position File Imported"});
    EXPECT_TRUE(heldDuringWrite);
    // The hold ends with the import: the gate is open again and the timer is running.
    EXPECT_FALSE(gate.writing());
    EXPECT_TRUE(refreshTimer.isActive());
}

TEST_P(PositionScreenTest, EnterMovesOnAndPressesNothing)
{
    // A valid file is ready, so if Enter on Command2 pressed the button, a box and a stored row
    // would give it away.
    auto screen = screenFor({mcxPositionLine()});
    screen->show();
    // focusWidget reports a widget only while one of the application's windows is active.
    QApplication::setActiveWindow(screen.get());
    Answering boxes;
    const std::pair<QWidget*, QWidget*> steps[] = {
        {screen->Combo1, screen->DTP1},
        {screen->DTP1, screen->Text1},
        {screen->Text1, screen->Check1},
        {screen->Check1, screen->Command2},
        {screen->Command2, screen->Command1},
    };
    for (const auto& [from, to] : steps) {
        from->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(from, &enter);
        EXPECT_EQ(QApplication::focusWidget(), to) << from->objectName().toStdString();
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(count(), 0);
}

TEST_P(PositionScreenTest, TheProcessMenuShowsTheScreenModally)
{
    TestDeskContext desk(con);
    registerPositionsScreens(desk);
    const auto made = desk.makeAt("PS03Imp", DeskMenu::Process, "m_posimp");
    // Gives null if the menu entry makes some other class; the dialog itself stays owned by made.
    auto* screen = qobject_cast<PS03Imp*>(made.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->windowTitle(), "Position File Import");

    // The desk's write guard: refused while a cycle runs; otherwise the
    // refresh timer is held while the rows are written.
    screen->DTP1->setDate(fileDate());
    screen->DTP1_LostFocus();
    screen->Text1->setText(writeFile("mcx.csv", {mcxPositionLine()}));
    desk.refreshTimer.start();
    desk.cycleRunning = true;
    Answering boxes;
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{"Information: A refresh is under way: import the positions again when it has finished."});
    EXPECT_EQ(count(), 0);

    boxes.boxes.clear();
    desk.cycleRunning = false;
    // Keeps the timer's state at every change of the count, so a hold that lapsed partway through
    // the write is caught too.
    std::vector<bool> runningWhileWriting;
    QObject::connect(screen->Text2, &QLineEdit::textChanged,
                     [&] { runningWhileWriting.push_back(desk.refreshTimer.isActive()); });
    screen->Command2->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Message: Position File Imported"});
    EXPECT_FALSE(runningWhileWriting.empty());
    EXPECT_EQ(std::count(runningWhileWriting.begin(), runningWhileWriting.end(), true), 0);
    EXPECT_TRUE(desk.refreshTimer.isActive());
}

TEST_P(PositionScreenTest, RefusedImportLeavesTheLastCount)
{
    QStringList lines;
    // Clients C0 to C599 make every line a different position.
    for (int i = 0; i < 600; ++i)
        lines << mcxPositionLine({{4, QStringLiteral("C%1").arg(i)}});
    auto screen = screenFor(lines);
    Answering boxes;
    screen->Command2->click();
    EXPECT_EQ(screen->Text2->text(), "600");

    // Rows counted on the way are undone with the file: the count stays.
    lines << mcxPositionLine({{6, "LEAD"}});
    screen->Text1->setText(writeFile("refused.csv", lines));
    boxes.boxes.clear();
    QStringList shown;
    QObject::connect(screen->Text2, &QLineEdit::textChanged, [&shown](const QString& t) { shown << t; });
    screen->Command2->click();
    EXPECT_FALSE(shown.isEmpty()); // the rows were counted while written
    EXPECT_EQ(screen->Text2->text(), "600");
    // The first box is the question about the day's existing rows, answered yes; the second is the
    // refusal of the LEAD line.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title, "Validate");
    // The replacement had been agreed to, yet the 600 earlier rows are still stored, so deletion
    // and insertion stand or fall together.
    EXPECT_EQ(count("EXCHANGE = 'MCX'"), 600);
}
