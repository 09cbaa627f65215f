/*
 * Drives the risk parameter screen through its own buttons, fields and check boxes, and checks
 * what the user is told, which buttons are locked and what reaches the tables. A typical test puts
 * a generated file's path in a line edit, clicks an import button and reads the recorded boxes in
 * order. A double expiry found after an import fills the grid fp1 and locks Exit and the other
 * exchange's import until a recheck finds none. The fixture owns a refresh timer and a
 * cycleRunning flag that the form consults, so tests can act out a refresh without running one.
 */
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/messages.h"
#include "margin/riskfiles/riskimport.h"
#include "margin/riskfiles/ui/frmriskparamfile.h"
#include "margin/riskfiles/ui/registerriskfiles.h"
#include "tests/riskfiles/riskfilesfixture.h"
#include "tests/support/boxrecorder.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// One GOLD future per expiry, priced 62500, 62501 and so on. Each has a settlement date and a risk
// array, so the importer stores two rows for it, a priced one and a risk one; three expiries give
// the 6 that Label4 shows.
QByteArray futuresFile(const QByteArray& exchange, const QList<QByteArray>& expiries)
{
    QByteArray futs;
    int price = 62500;
    for (const QByteArray& e : expiries)
        futs += "<fut><pe>" + e + "</pe><p>" + QByteArray::number(price++) + "</p><setlDate>" + e + "</setlDate>"
                + riskArrayXml(1, 1) + "</fut>\n";
    return "<?xml version=\"1.0\"?>\n<spanFile>\n<pointInTime>\n<clearingOrg>\n<exchange>\n<exch>" + exchange
           + "</exch>\n<futPf><undPf><exch>" + exchange + "</exch><pfCode>GOLD</pfCode></undPf>\n" + futs
           + "</futPf>\n</exchange>\n</clearingOrg>\n</pointInTime>\n</spanFile>\n";
}

// Two contracts that differ only in expiry, 15 and 27 February, with the same strike 5600 and type
// CE, which is what the NCDEX check counts as a double expiry.
QByteArray optionMaster()
{
    QByteArray x = "<?xml version=\"1.0\"?>\n<NCDEX_BMS>\n";
    for (const char* expiry : {"2024-02-15", "2024-02-27"})
        x += QByteArray("<OPM_CNTR_MSTR><OCM_TOKN_NM>T</OCM_TOKN_NM><OCM_INST_TYP>OPTFUT</OCM_INST_TYP>"
                        "<OCM_SMBL>CHANA</OCM_SMBL><OCM_EXP_DT>")
             + expiry
             + "</OCM_EXP_DT><OCM_OPTN_TYP>CE</OCM_OPTN_TYP><OCM_STRK_PRC>5600</OCM_STRK_PRC>"
               "<OCM_MF_NMR>1</OCM_MF_NMR><OCM_MF_DMR>1</OCM_MF_DMR><OCM_LTP>90</OCM_LTP><OCM_PSR>100</OCM_PSR>"
               "</OPM_CNTR_MSTR>\n";
    return x + "</NCDEX_BMS>\n";
}

// deskgrid::cell() numbers rows and columns from 1, while Qt's item() counts from 0, so the tick
// in the fourth column is index 3 of row - 1.
QStringList gridRows(QTableWidget* grid)
{
    QStringList out;
    for (int row = 1; row <= grid->rowCount(); ++row)
        out << QStringList{deskgrid::cell(grid, 1, row), deskgrid::cell(grid, 2, row), deskgrid::cell(grid, 3, row),
                           grid->item(row - 1, 3)->checkState() == Qt::Checked ? "1" : "0"}
                   .join('|');
    return out;
}

const QString kDoubleExpiry =
    QStringLiteral("Double Expiry Exist in Single Month ! Delete Expiry that Doesn't Related to Trades ");

} // namespace

class RiskParamScreenTest : public RiskFilesTest {
protected:
    void SetUp() override
    {
        RiskFilesTest::SetUp();
        // The form gets the timer by address and the flag through a lambda on this fixture, so
        // both must outlive it; TearDown() drops the form while they still exist.
        form = std::make_unique<FrmRiskParamFile>(con, workDateText(),
                                                  DeskRefresh(&refreshTimer, [this] { return cycleRunning; }));
        form->Form_Load();
    }
    void TearDown() override
    {
        form.reset();
        RiskFilesTest::TearDown();
    }

    QTimer refreshTimer;
    bool cycleRunning = false;
    std::unique_ptr<FrmRiskParamFile> form;
};
INSTANTIATE_DB_TEST(RiskParamScreenTest);

TEST_P(RiskParamScreenTest, OpensWithItsRowsAndDesignValues)
{
    EXPECT_EQ(form->windowTitle(), "Files Import");
    for (const char* name : {"TxtFileName", "Text1", "Text2", "Text3", "Text4", "Text5"})
        EXPECT_TRUE(form->findChild<QLineEdit*>(name)) << name;
    for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7",
                             "Command8", "Command9", "CmdImport"})
        EXPECT_TRUE(form->findChild<QPushButton*>(name)) << name;
    // Check3 clear means the old MCX SPAN layout, Check1 ticked the NCDEX contract master, Check2
    // ticked the new MCX margin layout. Later tests start from these defaults and flip them.
    EXPECT_FALSE(form->Check3->isChecked());
    EXPECT_TRUE(form->Check1->isChecked());
    EXPECT_TRUE(form->Check2->isChecked());
    EXPECT_EQ(form->CmdImport->text(), "Import");
    EXPECT_EQ(form->Command9->text(), "Delete");
    EXPECT_EQ(form->Command2->text(), "Exit");
    EXPECT_EQ(form->fp1->objectName(), "fp1");
    EXPECT_EQ(form->fp1->columnCount(), 4);
    EXPECT_EQ(form->fp1->rowCount(), 0);

    // The load step makes the staging table when it has no column.
    con.dropTable("NCDEX_BMS_RPF");
    FrmRiskParamFile again(con, workDateText(), nullptr);
    again.Form_Load();
    EXPECT_TRUE(con.columnExists("NCDEX_BMS_RPF", "TAG_NAME"));
}

TEST_P(RiskParamScreenTest, DoubleExpiryHoldsExitUntilOneIsDeleted)
{
    BoxRecorder rec;
    form->show();
    // Two February expiries and one in March: the March one adds to the row count but is not
    // listed.
    form->TxtFileName->setText(writeFile("mcx.xml", futuresFile("MCX", {"20240205", "20240226", "20240305"})));
    form->CmdImport->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].title, "Validate");
    EXPECT_EQ(rec.boxes[0].text, "File Successfully Imported ");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(rec.boxes[1].title, "Validate");
    EXPECT_EQ(rec.boxes[1].text, kDoubleExpiry);
    EXPECT_EQ(rec.boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(form->Label4->text(), "6");
    EXPECT_EQ(gridRows(form->fp1), QStringList({"MCX|GOLD|05FEB2024|0", "MCX|GOLD|26FEB2024|0"}));
    // Exit and the NCDEX import are locked. The MCX import stays open, since importing another
    // file is a way out besides deleting.
    EXPECT_FALSE(form->Command2->isEnabled());
    EXPECT_FALSE(form->Command3->isEnabled());
    EXPECT_TRUE(form->CmdImport->isEnabled());

    // Esc is Exit, and Exit waits.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());

    // Index 1 is the second grid row, 26 February. Its two table rows go, leaving 4 of 6 and one
    // expiry in each month, so the recheck empties the grid and frees the buttons.
    form->fp1->item(1, 3)->setCheckState(Qt::Checked);
    form->Command9->click();
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[2].title, "Message");
    EXPECT_EQ(rec.boxes[2].text, "Successfully Deleted ");
    EXPECT_EQ(form->fp1->rowCount(), 0);
    EXPECT_TRUE(form->Command2->isEnabled());
    EXPECT_TRUE(form->Command3->isEnabled());
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM REPCAT$_PARAM_FILE WHERE EXPDATE = " + con.dateParameter(),
                         {QDate(2024, 2, 26)})
                  .toInt(),
              0);
    EXPECT_EQ(count("REPCAT$_PARAM_FILE"), 4);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_P(RiskParamScreenTest, NewMcxLayoutRunsNoCheck)
{
    BoxRecorder rec;
    // Ticked, this picks the new layout. The old one would list the same two February expiries,
    // yet here the success box comes alone and Exit stays usable.
    form->Check3->setChecked(true);
    form->TxtFileName->setText(writeFile("mcx.xml", futuresFile("MCX", {"20240205", "20240226"})));
    form->CmdImport->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "File Successfully Imported ");
    EXPECT_EQ(form->fp1->rowCount(), 0);
    EXPECT_TRUE(form->Command2->isEnabled());
}

TEST_P(RiskParamScreenTest, NcdexDoubleExpiryHoldsTheMcxImport)
{
    BoxRecorder rec;
    form->Text1->setText(writeFile("master.xml", optionMaster()));
    form->Command3->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[1].text, kDoubleExpiry);
    EXPECT_EQ(form->Label1->text(), "2");
    EXPECT_EQ(gridRows(form->fp1), QStringList({"NCDEX|CHANA|15FEB2024|0", "NCDEX|CHANA|27FEB2024|0"}));
    EXPECT_FALSE(form->CmdImport->isEnabled());
    EXPECT_TRUE(form->Command3->isEnabled());
    EXPECT_FALSE(form->Command2->isEnabled());

    // The NCDEX SPAN mode of the same row.
    form->Check1->setChecked(false);
    // This file replaces the contract master's rows, and its one expiry leaves nothing to list.
    // Label1 shows 2 again, this time for the price row and the risk row of a single future.
    form->Text1->setText(writeFile("ncdex.xml", futuresFile("NCDEX", {"20240220"})));
    form->Command3->click();
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[2].text, "File Successfully Imported ");
    EXPECT_EQ(form->fp1->rowCount(), 0);
    EXPECT_TRUE(form->CmdImport->isEnabled());
    EXPECT_EQ(form->Label1->text(), "2");
}

TEST_P(RiskParamScreenTest, DeleteWithAnEmptyListChecksNcdex)
{
    BoxRecorder rec;
    // Imported past the form, so the table has a double expiry while the grid is empty. Delete
    // then has nothing to remove, reports success all the same, and its recheck finds the two
    // CHANA expiries.
    riskfiles::importNcdexContractMaster(con, writeFile("master.xml", optionMaster()));
    form->Command9->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].text, "Successfully Deleted ");
    EXPECT_EQ(rec.boxes[1].text, kDoubleExpiry);
    EXPECT_EQ(form->fp1->rowCount(), 2);
}

TEST_P(RiskParamScreenTest, MissingOrBrokenFileChangesNothing)
{
    BoxRecorder rec;
    form->Check3->setChecked(true);
    // TxtFileName is still empty here; an empty path and a path to no file give the same box.
    form->CmdImport->click();
    form->Text1->setText(tempPath("none.xml"));
    form->Command3->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    for (const messages::Box& box : rec.boxes) {
        EXPECT_EQ(box.text, "File does not exist.\nInvalid File Name or Path.");
        EXPECT_EQ(box.title, messages::applicationTitle());
    }

    form->TxtFileName->setText(writeFile("good.xml", futuresFile("MCX", {"20240205"})));
    form->CmdImport->click();
    const QStringList before = paramRows("REPCAT$_PARAM_FILE");
    QByteArray broken = futuresFile("MCX", {"20240305"});
    // Cuts into the closing tags, so the future itself is complete and only the end of the
    // document is broken. An importer that kept rows as it read them would fail the last
    // comparison.
    broken.chop(40);
    form->TxtFileName->setText(writeFile("broken.xml", broken));
    form->Check3->setChecked(false);
    form->CmdImport->click();
    ASSERT_EQ(rec.boxes.size(), 4u);
    EXPECT_EQ(rec.boxes[3].title, "Error");
    EXPECT_TRUE(rec.boxes[3].text.contains("not well-formed XML")) << rec.boxes[3].text.toStdString();
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE"), before);
}

TEST_P(RiskParamScreenTest, RefreshTimerIsHeldWhileAnImportRuns)
{
    const QString mcx = writeFile("mcx.xml", futuresFile("MCX", {"20240205"}));
    const QString margins = writeFile("mg13.csv", "12-01-2024,C001,1,x,1,1\n");
    std::vector<bool> runningAtBox;
    // The boxes are raised while an import is still in progress, so looking at the timer here
    // tells whether it is held at that moment. The handler refers to locals of this test, so the
    // earlier one must be put back before they go.
    const auto previous = messages::setHandler([&](const messages::Box&) {
        runningAtBox.push_back(refreshTimer.isActive());
        return true;
    });
    refreshTimer.start(60000);
    form->Check3->setChecked(true);
    form->TxtFileName->setText(mcx);
    form->CmdImport->click();
    EXPECT_TRUE(refreshTimer.isActive());
    form->Text2->setText(margins);
    form->Command6->click();
    EXPECT_TRUE(refreshTimer.isActive());
    // A timer the user paused stays paused.
    refreshTimer.stop();
    // The import must not start a timer that it did not stop. The third false in the list comes
    // from this run, where the timer was idle beforehand.
    form->CmdImport->click();
    EXPECT_FALSE(refreshTimer.isActive());
    messages::setHandler(previous);
    EXPECT_EQ(runningAtBox, std::vector<bool>({false, false, false}));
}

// The cycle lets the window handle events, so Import can be pressed while
// it runs: every write then waits for it, and says so.
TEST_P(RiskParamScreenTest, WritesWaitWhileARefreshCycleRuns)
{
    form->TxtFileName->setText(writeFile("mcx.xml", futuresFile("MCX", {"20240205", "20240226"})));
    {
        // A recorder of its own keeps the boxes of this first import out of the list checked
        // below.
        BoxRecorder before;
        form->CmdImport->click();
    }
    ASSERT_EQ(form->fp1->rowCount(), 2); // double expiries listed, before the cycle starts
    // Gives Delete a ticked row, so that the running cycle stops it and not an empty choice.
    form->fp1->item(0, 3)->setCheckState(Qt::Checked);
    const qint64 params = count("REPCAT$_PARAM_FILE");

    cycleRunning = true;
    refreshTimer.start(60000);
    form->Text1->setText(writeFile("ncdex.xml", optionMaster()));
    form->Text2->setText(writeFile("ncdex.csv", "12-01-2024,C001,1,x,1,1\n"));
    form->Text3->setText(writeFile("mcx.csv", "15JAN2024,a,b,c,C001,1000,x,50,x,20,1030\n"));
    // Matches mcx.csv, which is in the old layout, so the file itself gives no cause for refusal.
    form->Check2->setChecked(false);
    BoxRecorder rec;
    form->CmdImport->click();
    form->Check3->setChecked(true);
    form->CmdImport->click();
    // The listed MCX double expiry has locked this button, and a click on a disabled button does
    // nothing.
    form->Command3->setEnabled(true);
    form->Command3->click();
    form->Command6->click();
    form->Command8->click();
    form->Command9->click();
    const QString importAgain = "Information: A refresh is under way: import the file again when it has finished.";
    EXPECT_EQ(rec.texts(), QStringList({importAgain, importAgain, importAgain, importAgain, importAgain,
                                        "Information: A refresh is under way: delete the expiries again when it "
                                        "has finished."}));
    EXPECT_EQ(count("REPCAT$_PARAM_FILE"), params);
    EXPECT_EQ(count("FOMARGIN"), 0);
    EXPECT_TRUE(con.tableExists("NCDEX_BMS_RPF") ? count("NCDEX_BMS_RPF") == 0 : true);
    EXPECT_TRUE(refreshTimer.isActive());

    // Once the cycle has ended the same press writes.
    cycleRunning = false;
    rec.boxes.clear();
    form->Command6->click();
    EXPECT_EQ(rec.texts(), QStringList({"Message: Margin File Imported Successfully"}));
    EXPECT_EQ(count("FOMARGIN"), 1);
    EXPECT_TRUE(refreshTimer.isActive());
}

TEST_P(RiskParamScreenTest, MarginFilesThroughTheirRows)
{
    BoxRecorder rec;
    form->Text2->setText(writeFile("ncdex.csv", "12-01-2024,C001,1,x,1,1\n12-01-2024,C002,1,x,1,1\n"));
    form->Command6->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Message");
    EXPECT_EQ(rec.boxes[0].text, "Margin File Imported Successfully");
    EXPECT_EQ(form->Text4->text(), "2");

    // "New" ticked: the new MCX layout, which refuses an old folder.
    QDir().mkpath(tempPath("MARGIN"));
    // An old-layout file in an upper-case MARGIN folder. With Check2 ticked the folder causes the
    // refusal; with it clear the same path is imported below.
    form->Text3->setText(writeFile("MARGIN/mcx.csv", "15JAN2024,a,b,c,C001,1000,x,50,x,20,1030\n"));
    form->Command8->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[1].title, "Import");
    EXPECT_EQ(rec.boxes[1].text, "Invalid Margin File (Old Format)");
    EXPECT_EQ(rec.boxes[1].icon, QMessageBox::Critical);

    form->Check2->setChecked(false);
    form->Command8->click();
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[2].text, "Margin File Imported Successfully");
    EXPECT_EQ(form->Text5->text(), "1");

    // A bad line: the error box alone.
    form->Text2->setText(writeFile("bad.csv", "12-01-2024,C001\n"));
    form->Command6->click();
    ASSERT_EQ(rec.boxes.size(), 4u);
    EXPECT_EQ(rec.boxes[3].title, "Error");
    // Two NCDEX rows and one MCX row from the good files; the bad file, with 2 fields where 6 are
    // read, neither adds nor removes any.
    EXPECT_EQ(count("FOMARGIN"), 3);
}

TEST_P(RiskParamScreenTest, CancelledDialogLeavesItsLastFileName)
{
    std::optional<QString> answer = QStringLiteral("/data/span.xml");
    QStringList filters;
    QString last;
    form->chooseFile = [&](QWidget*, const QStringList& f, const QString& l) {
        filters = f;
        last = l;
        return answer;
    };
    form->Command1->click();
    EXPECT_EQ(form->TxtFileName->text(), "/data/span.xml");
    EXPECT_EQ(filters.value(0), "Risk Parameter Files (*.xml *.XML *.spn *.SPN)");
    answer.reset();
    form->Text3->setText("typed");
    form->Command7->click();
    // The last file name is shared between browse buttons, so cancelling Command7 overwrites the
    // typed text with the name picked through Command1. A fresh form has no such name yet, and
    // cancelling there clears the field.
    EXPECT_EQ(form->Text3->text(), "/data/span.xml");
    EXPECT_EQ(last, "/data/span.xml");
    FrmRiskParamFile fresh(con, workDateText(), nullptr);
    fresh.chooseFile = [](QWidget*, const QStringList&, const QString&) { return std::optional<QString>(); };
    fresh.Text1->setText("typed");
    fresh.Command4->click();
    EXPECT_EQ(fresh.Text1->text(), "");
}

TEST_P(RiskParamScreenTest, TheProcessMenuShowsTheScreenModally)
{
    TestDeskContext desk(con);
    registerRiskFileScreens(desk);
    const auto screen = desk.makeAt("FrmRiskParamFile", DeskMenu::Process, "m_riskparam");
    // The cast gives null both when nothing was built and when another class was.
    ASSERT_NE(qobject_cast<FrmRiskParamFile*>(screen.get()), nullptr);
    EXPECT_EQ(screen->windowTitle(), "Files Import");
}
