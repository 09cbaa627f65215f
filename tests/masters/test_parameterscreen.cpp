/*
 * Drives the Parameter screen as a user would, through its boxes, buttons and keys, against a test
 * desk and a real PARAMETER row. Data moves in two steps: Save writes the controls to the row, and
 * Exit reads the row again and puts it in force on the desk. The tests therefore look at the row,
 * the desk settings and the message boxes separately. The desk's reloadedRefTime stays empty until
 * a reload succeeds, which is how they tell whether one took place.
 */
#include "foundation/con3.h"
#include "foundation/context/desk.h"
#include "masters/ui/parameter.h"
#include "tests/masters/mastersfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Sets a control by its object name, as text for a line edit or as a choice for a combo box. A
// failed assertion ends this helper only; the calling test goes on with the failure recorded.
void setControl(Parameter& screen, const QString& name, const QString& value)
{
    QWidget* control = screen.findChild<QWidget*>(name);
    ASSERT_NE(control, nullptr) << name.toStdString();
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->setText(value);
        return;
    }
    auto* list = qobject_cast<QComboBox*>(control);
    ASSERT_NE(list, nullptr) << name.toStdString();
    // findText returns -1 when the list lacks the value, so 0 is a valid result. Failing here is
    // clearer than silently selecting nothing.
    const int i = list->findText(value);
    ASSERT_GE(i, 0) << name.toStdString() << " has no entry " << value.toStdString();
    list->setCurrentIndex(i);
}

// Lets the event loop run in steps of about 10 ms until the condition holds or the time is up. The
// condition is tried once more at the end, so one that became true in the last step still counts.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

void touch(const QString& path)
{
    // Opening for writing creates the file, or empties one that exists; it is closed when `file`
    // goes out of scope.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

class ParameterScreenTest : public MastersTest {
protected:
    // Needed by the tests that send keys or look at the focus, as both depend on an active window.
    // Tests that only click buttons can leave the screen hidden.
    void showActive(QWidget& screen)
    {
        screen.show();
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    }
};
INSTANTIATE_DB_TEST(ParameterScreenTest);

TEST_P(ParameterScreenTest, AllNullRowShowsTheDefaults)
{
    auto desk = startDesk();
    // The columns are cleared after the desk has started, so only the screen has to cope with the
    // NULLs.
    clearScreenColumns();
    Parameter screen(*desk);
    EXPECT_EQ(screen.windowTitle(), "Parameters");
    for (QLineEdit* box : screen.findChildren<QLineEdit*>()) {
        // Boxes without a name are skipped, because an editable combo box contains a line edit of
        // its own that is not a field of the screen.
        if (!box->objectName().isEmpty()) {
            EXPECT_EQ(box->text(), "") << box->objectName().toStdString();
        }
    }
    // These three lists have no value to stand for NULL, so nothing is selected. The lists below
    // fall back to Y, 1 or N.
    for (QComboBox* list : {screen.Combo1, screen.Combo2, screen.Combo3})
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
    EXPECT_EQ(screen.Combo10->currentText(), "Y");
    EXPECT_EQ(screen.Combo6->currentText(), "1");
    EXPECT_EQ(screen.Label19->text(), "Symbol wise");
    EXPECT_EQ(screen.Combo15->currentText(), "1");
    for (QComboBox* list : {screen.Combo5, screen.Combo11, screen.Combo12, screen.Combo13, screen.Combo9,
                            screen.Combo4, screen.Combo7, screen.Combo8, screen.Combo14, screen.Combo16,
                            screen.Combo17, screen.Combo18})
        EXPECT_EQ(list->currentText(), "N") << list->objectName().toStdString();

    // The label explains the chosen number and must follow each change at once, without a save.
    screen.Combo6->setCurrentText("2");
    EXPECT_EQ(screen.Label19->text(), "SymbolExpiry wise");
    screen.Combo6->setCurrentText("3");
    EXPECT_EQ(screen.Label19->text(), "Client wise");
}

TEST_P(ParameterScreenTest, SaveThenExitPutsTheStoredRowInForce)
{
    // One line per control: the value entered, where it should arrive on the desk, and what is
    // expected there.
    struct Setting {
        const char* control;
        QString value;
        // A function rather than a value, because the setting has to be read after the reload and
        // not while the table is being built.
        std::function<QVariant(TestDeskContext&)> inForce;
        QVariant expected;
    };
    const auto s = [](TestDeskContext& d) -> const DeskSettings& { return d.desk().settings; };
    // Most values arrive as the text that was entered, but Combo4 turns Y into true and Combo3
    // gives a number. The -1 for Combo3 stands for a reload that never happened, so it cannot pass
    // for 0.5.
    const std::vector<Setting> table{
        {"Text1", "/data/MCX/Trade.csv", [&](TestDeskContext& d) { return s(d).McxTradeFile; }, "/data/MCX/Trade.csv"},
        {"Text6", "/data/ncdex/trade.txt", [&](TestDeskContext& d) { return s(d).NcdexTradeFile; }, "/data/ncdex/trade.txt"},
        {"Text2", "/data/MCX/Rate.csv", [&](TestDeskContext& d) { return s(d).McxPriceFile; }, "/data/MCX/Rate.csv"},
        {"Text7", "/data/ncdex/rate.txt", [&](TestDeskContext& d) { return s(d).NcdexPriceFile; }, "/data/ncdex/rate.txt"},
        {"Text11", "/data/Tavro/T.txt", [&](TestDeskContext& d) { return s(d).TavroTradeFile; }, "/data/Tavro/T.txt"},
        {"Text10", "/data/Tavro/R.txt", [&](TestDeskContext& d) { return s(d).TavroPriceFile; }, "/data/Tavro/R.txt"},
        {"Combo3", "0.5", [](TestDeskContext& d) { return QVariant(d.reloadedRefTime.value_or(-1)); }, 0.5},
        {"Text3", "PRO1", [&](TestDeskContext& d) { return s(d).ProCode; }, "PRO1"},
        {"Combo10", "N", [&](TestDeskContext& d) { return s(d).McxEnabled; }, "N"},
        {"Text4", "M100", [&](TestDeskContext& d) { return s(d).McxMemberId; }, "M100"},
        {"Combo5", "Y", [&](TestDeskContext& d) { return s(d).NcdexEnabled; }, "Y"},
        {"Text8", "N200", [&](TestDeskContext& d) { return s(d).NcdexMemberId; }, "N200"},
        {"Combo11", "Y", [&](TestDeskContext& d) { return s(d).TavroEnabled; }, "Y"},
        {"Text5", "05-03-2024", [&](TestDeskContext& d) { return s(d).PrevCloseDate; }, "05-03-2024"},
        {"Combo6", "3", [&](TestDeskContext& d) { return s(d).ExpoMarginMode; }, "3"},
        {"Text13", "28-03-2024", [&](TestDeskContext& d) { return s(d).OldExpiry; }, "28-03-2024"},
        {"Text14", "25-04-2024", [&](TestDeskContext& d) { return s(d).NewExpiry; }, "25-04-2024"},
        {"Combo12", "Y", [&](TestDeskContext& d) { return s(d).AddMarginOnNet; }, "Y"},
        {"Combo13", "Y", [&](TestDeskContext& d) { return s(d).McxOtherFormat; }, "Y"},
        {"Combo15", "2", [&](TestDeskContext& d) { return s(d).DivideBy; }, "2"},
        {"Combo9", "I", [&](TestDeskContext& d) { return s(d).McxPriceMode; }, "I"},
        {"Combo4", "Y", [&](TestDeskContext& d) { return s(d).UserIdWiseImport; }, true},
        {"Combo7", "Y", [&](TestDeskContext& d) { return s(d).CtclIdFlag; }, "Y"},
        {"Text9", "BOFFICE", [&](TestDeskContext& d) { return s(d).ComLink; }, "BOFFICE"},
        {"Combo14", "Y", [&](TestDeskContext& d) { return s(d).BroadcastRates; }, "Y"},
        {"Combo16", "Y", [&](TestDeskContext& d) { return s(d).MultiplyBy; }, "Y"},
        {"Combo17", "Y", [](TestDeskContext& d) { return d.desk().RealtimeFinancial; }, "Y"},
        {"Combo18", "Y", [&](TestDeskContext& d) { return s(d).NcdexSpread; }, "Y"},
    };
    // With BOFFICE listed for this desk, saving that link brings no notice, and the success
    // message is the only box expected.
    writeLinks({"BOFFICE"});
    // Three columns the screen does not offer; the checks after the save make sure they were left
    // alone.
    setParameter("MCX_DEPOSIT", 1250.5);
    setParameter("NCDEX_USED_DEPOSIT", 3);
    setParameter("GRID1_WIDTH", 15000);
    auto desk = startDesk();
    // Kept from before the edits, to show that Save by itself does not touch the settings in
    // force.
    const QString trade = desk->desk().settings.McxTradeFile;
    // Created before the click, so that the message raised by Save is recorded.
    BoxRecorder boxes;
    Parameter screen(*desk);
    for (const Setting& row : table)
        setControl(screen, row.control, row.value);
    // Kept in the row only.
    setControl(screen, "Combo1", "3");
    setControl(screen, "Combo2", "10");
    setControl(screen, "Text12", "T300");
    setControl(screen, "Combo8", "Y");

    screen.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Message");
    EXPECT_EQ(boxes.boxes[0].text, "Parameters Updated Successfully");
    EXPECT_EQ(desk->desk().settings.McxTradeFile, trade) << "Save alone changes nothing in force";
    // These four have no line in the table above, so they are checked in the row itself.
    EXPECT_DOUBLE_EQ(parameter("TRADETIME").toDouble(), 3);
    EXPECT_DOUBLE_EQ(parameter("RATETIME").toDouble(), 10);
    EXPECT_EQ(parameter("TMEMBERID").toString(), "T300");
    EXPECT_EQ(parameter("COMB_DEP").toString(), "Y");
    EXPECT_DOUBLE_EQ(parameter("MCX_DEPOSIT").toDouble(), 1250.5);
    EXPECT_DOUBLE_EQ(parameter("NCDEX_USED_DEPOSIT").toDouble(), 3);
    EXPECT_EQ(parameter("GRID1_WIDTH").toInt(), 15000);

    // Exit reloads the row and closes the screen. All settings are compared only now, since until
    // this point the desk still ran on the old ones.
    screen.Command2->click();
    EXPECT_FALSE(screen.isVisible());
    for (const Setting& row : table)
        EXPECT_EQ(row.inForce(*desk), row.expected) << row.control;
    // A successful reload is silent: the box counted here is still the one from Save.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_P(ParameterScreenTest, ExitWithoutSaveDropsTheEditsAndRestartsTheCountdown)
{
    setParameter("TRADEFILE", "/stored/Trade.csv");
    setParameter("USERIDIMP", QVariant());
    auto desk = startDesk();
    // Switched on by hand while the stored column is NULL. The reload has to turn it off, which
    // shows that NULL means false here and does not keep the earlier value.
    desk->desk().settings.UserIdWiseImport = true;
    Parameter screen(*desk);
    screen.Text1->setText("/typed/not/saved.csv");
    screen.Combo3->setCurrentText("5");
    screen.Command2->click();
    // The typed path was never saved, so Exit brings back the stored one. The 5 chosen for the
    // refresh time is lost in the same way.
    EXPECT_EQ(desk->desk().settings.McxTradeFile, "/stored/Trade.csv");
    EXPECT_EQ(desk->reloadedRefTime, 2.0); // REFTIME as stored
    EXPECT_FALSE(desk->desk().settings.UserIdWiseImport);
}

TEST_P(ParameterScreenTest, EscExitsAndTheCloseBoxDoesNotReload)
{
    auto desk = startDesk();
    {
        Parameter screen(*desk);
        showActive(screen);
        // Closing the window directly skips the reload, unlike Exit and Esc, so nothing has been
        // handed to the desk yet.
        screen.close();
        EXPECT_FALSE(desk->reloadedRefTime);
    }
    Parameter screen(*desk);
    showActive(screen);
    screen.Text4->setFocus();
    // Sent to a text box, so Esc has to work from inside a field and not only on the screen
    // itself.
    QTest::keyClick(screen.Text4, Qt::Key_Escape);
    EXPECT_EQ(desk->reloadedRefTime, 2.0);
    EXPECT_FALSE(screen.isVisible());
}

TEST_P(ParameterScreenTest, RequiredValuesAndDecidedChecks)
{
    struct Case {
        std::vector<std::pair<const char*, QString>> changes;
        QString message;
        const char* focus;
    };
    // The first two cases empty later fields as well, so the message and the focus show which
    // check comes first.
    const std::vector<Case> cases{
        {{{"Text1", ""}, {"Text2", ""}, {"Text3", ""}}, "Trade File Path is Missing!", "Text1"},
        {{{"Text2", ""}, {"Text3", ""}}, "Rate File Path is Missing!", "Text2"},
        {{{"Text3", ""}}, "PRO Code is Missing!", "Text3"},
    };
    // Stored before the screen is built, so that the screen loads a divisor its list does not
    // contain.
    setParameter("DIVI_BY", 0);
    auto desk = startDesk();
    Parameter screen(*desk);
    showActive(screen);
    // A stored value the list does not offer is shown, and Save refuses it.
    EXPECT_EQ(screen.Combo15->currentText(), "0");
    {
        BoxRecorder boxes;
        screen.Command1->click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Validate");
        EXPECT_EQ(boxes.boxes[0].text, "Span Division by must be a Positive Number!");
        // A refusal moves the focus to the control at fault, not just to the first one on the
        // screen.
        EXPECT_EQ(QApplication::focusWidget(), screen.Combo15);
    }
    // Corrected on the screen only. The row still holds 0 while the cases below are refused, and
    // becomes 2 with the first save that succeeds.
    screen.Combo15->setCurrentText("2");
    const QString stored = parameter("TRADEFILE").toString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        for (const auto& [control, value] : c.changes)
            setControl(screen, control, value);
        BoxRecorder boxes;
        screen.Command1->click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Validate");
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(QApplication::focusWidget(), screen.findChild<QWidget*>(c.focus));
        EXPECT_EQ(parameter("TRADEFILE").toString(), stored);
        EXPECT_EQ(parameter("DIVI_BY").toInt(), 0);
        // Puts back what the case emptied, so the next one starts with its own faults only. The
        // empty link also leaves a clear box for the typing that follows.
        setControl(screen, "Text1", "/a/Trade.csv");
        setControl(screen, "Text2", "/a/Rate.csv");
        setControl(screen, "Text3", "PRO");
        setControl(screen, "Text9", "");
    }
    // A known link, typed in any case.
    writeLinks({"BOffice"});
    screen.Text9->setFocus();
    // Typed key by key because the capitals come from the key handling. The desk lists BOffice,
    // yet the row stores BOFFICE as the box shows it.
    QTest::keyClicks(screen.Text9, "boffice");
    {
        BoxRecorder boxes;
        screen.Command1->click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Parameters Updated Successfully");
        EXPECT_EQ(parameter("COM_LINK").toString(), "BOFFICE");
        EXPECT_EQ(parameter("DIVI_BY").toInt(), 2);
    }
    // A link this desk does not list (another desk may): saved, with a notice.
    setControl(screen, "Text9", "NOSUCH");
    BoxRecorder boxes;
    screen.Command1->click();
    // The order matters: the first box confirms the save and the second only informs, so the
    // unknown link has not prevented anything from being stored.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Parameters Updated Successfully");
    EXPECT_EQ(boxes.boxes[1].title, "Information");
    EXPECT_TRUE(boxes.boxes[1].text.contains("NOSUCH"));
    EXPECT_EQ(parameter("COM_LINK").toString(), "NOSUCH");
}

TEST_P(ParameterScreenTest, KeysAndDateBoxes)
{
    auto desk = startDesk();
    Parameter screen(*desk);
    showActive(screen);

    // Paths keep the case typed; codes and the link name turn to capitals.
    const std::vector<std::tuple<QLineEdit*, QString, QString>> typing{
        {screen.Text1, "/tmp/Trade File.csv", "/tmp/Trade File.csv"},
        {screen.Text2, "/tmp/Rate.Txt", "/tmp/Rate.Txt"},
        {screen.Text3, "pro1", "PRO1"},
        {screen.Text9, "bo", "BO"},
        {screen.Text4, "m1", "m1"},
    };
    // Each box is cleared first, since it may already hold a value from the stored row. Text4 is
    // the exception among the codes: its m1 stays in small letters.
    for (const auto& [box, typed, shown] : typing) {
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, typed);
        EXPECT_EQ(box->text(), shown) << box->objectName().toStdString();
    }
    screen.Text1->setFocus();
    QTest::keyClick(screen.Text1, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), screen.Text1);
    screen.Combo2->setFocus();
    // Enter moves on from a combo box just as it does from a text box.
    QTest::keyClick(screen.Combo2, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), screen.Combo2);

    // Leaving a date box normalises its text, or says "Invalid Date".
    screen.Text13->setFocus();
    // Six digits are enough: 010124 is read as day, month and two-digit year, and becomes
    // 01-01-2024 once the focus moves on.
    QTest::keyClicks(screen.Text13, "010124");
    screen.Text14->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(screen.Text13->text(), "01-01-2024");
    {
        BoxRecorder boxes;
        QTest::keyClicks(screen.Text14, "310224");
        // Leaving the box triggers the check, and 31 February is refused. The focus is then back
        // in Text14, so the user cannot move past the bad date.
        screen.Text5->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Invalid Date");
        EXPECT_EQ(QApplication::focusWidget(), screen.Text14);
    }
    // F9 saves without leaving the box: Save applies the same rule.
    {
        BoxRecorder boxes;
        QTest::keyClick(screen.Text14, Qt::Key_F9);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Validate");
        EXPECT_EQ(boxes.boxes[0].text, "Invalid Date");
        // Text13 holds a good date for this column, but one bad date stops the whole save, so it
        // is not stored either.
        EXPECT_TRUE(parameter("OLDEXP").isNull());
    }
    screen.Text14->clear();
    screen.Text5->clear();
    // BO is not a listed link, and leaving it would add a notice to the success message. The dates
    // are emptied as well, which Save accepts.
    screen.Text9->clear();
    {
        BoxRecorder boxes;
        QTest::keyClick(screen.Text14, Qt::Key_F9);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Parameters Updated Successfully");
    }
    EXPECT_EQ(parameter("OLDEXP").toString(), "01-01-2024");
    // An emptied date is stored as NULL, and after Exit it reaches the desk as empty text.
    EXPECT_TRUE(parameter("PCLOSDATE").isNull());
    EXPECT_EQ(parameter("TRADEFILE").toString(), "/tmp/Trade File.csv");
    screen.Command2->click();
    EXPECT_EQ(desk->desk().settings.PrevCloseDate, "");
}

TEST_P(ParameterScreenTest, BrowseButtonsFillTheirBoxes)
{
    const QString folder = tempPath("files");
    QDir().mkpath(folder);
    // Two text files that differ in the case of their extension, and one csv file that the first
    // filter has to hide.
    for (const char* name : {"a.txt", "B.TXT", "c.csv"})
        touch(folder + "/" + name);
    auto desk = startDesk();
    Parameter screen(*desk);
    // The file does not exist, but its folder does. The dialog is expected to open in that folder,
    // which is why the files made above are listed.
    screen.Text1->setText(folder + "/missing.txt");

    QString title;
    QStringList filters;
    QStringList listed;
    answerFileDialog([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        // Finds the list inside Qt's own file dialog by its object name, so the visible names can
        // be read as a user would see them.
        auto* view = dialog.findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        auto names = [view] {
            QStringList shown;
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                shown << view->model()->index(r, 0, root).data().toString();
            shown.sort();
            return shown;
        };
        // The dialog fills its list in the background, so the names are read only after two have
        // appeared or the wait has run out. A list that stays short is reported by the comparison
        // below.
        waitFor([&] { return names().size() >= 2; });
        listed = names();
        chooseFile(dialog, folder + "/B.TXT");
    });
    screen.Command3->click();
    EXPECT_EQ(title, "Select Trade File To Import");
    EXPECT_EQ(filters, QStringList({"Trade Files (*.txt *.TXT)", "Trade Files (*.csv *.CSV)", "All Files (*)"}));
    // Capitals sort before small letters, so B.TXT comes first. The missing c.csv shows that the
    // filter is applied.
    EXPECT_EQ(listed, QStringList({"B.TXT", "a.txt"}));
    EXPECT_EQ(screen.Text1->text(), folder + "/B.TXT");

    // A cancelled dialog leaves the box alone.
    screen.Text10->setText("/kept/Rate.txt");
    answerFileDialog([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        // Cancelling returns no file, and the path already in Text10 must not be replaced by an
        // empty one.
        dialog.reject();
    });
    screen.Command8->click();
    EXPECT_EQ(title, "Select Closing File To Import");
    EXPECT_EQ(filters.value(0), "Rate Files (*.txt *.TXT)");
    EXPECT_EQ(screen.Text10->text(), "/kept/Rate.txt");
}

TEST_P(ParameterScreenTest, FailuresAreShownAndChangeNothing)
{
    setParameter("TRADEFILE", "/stored/Trade.csv");
    auto desk = startDesk();
    Parameter screen(*desk);
    screen.Text1->setText("/new/Trade.csv");
    // Dropped after the screen has loaded, so building it works, while both the save and the later
    // reload fail on the missing column.
    con.exec("ALTER TABLE PARAMETER DROP COLUMN NCDEX_SPREAD");
    BoxRecorder boxes;
    screen.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_EQ(parameter("TRADEFILE").toString(), "/stored/Trade.csv");

    // The reload cannot read the row either: the settings in force stay,
    // and so does the screen.
    screen.show();
    // The screen was shown just before this, since the visibility check below would mean nothing
    // for a screen that was never open.
    screen.Command2->click();
    // The same recorder is still in use, so the two boxes are one from the failed save and one
    // from the failed reload.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title, "Error");
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(desk->desk().settings.McxTradeFile, "/stored/Trade.csv");
    // Still empty, so the failed Exit handed no refresh time to the desk.
    EXPECT_FALSE(desk->reloadedRefTime);
}

TEST_P(ParameterScreenTest, StatisticsThatCannotBeRefreshedDoNotKeepTheScreenShut)
{
    auto desk = startDesk();
    // Removed after the desk has started, so the missing table is met only while the screen is
    // being built.
    con.exec("DROP TABLE NETPOS");
    BoxRecorder boxes;
    Parameter screen(*desk);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    // The stored PRO code is shown although the statistics failed, so the fields are loaded
    // despite the error and the screen remains usable.
    EXPECT_EQ(screen.Text3->text(), "PRO");
}
