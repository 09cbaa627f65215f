/*
 * Runs the upkeep screens against a test database: the view editor, the day-table clean-up, the
 * about box and the backup. Each test builds a screen on the fixture's connection, fills its
 * widgets, calls the click handlers directly and then reads back both the widgets and the
 * database, so a change that only reached the screen would show. Message boxes are caught by a
 * BoxRecorder, which has to be alive before the click that raises them. A restart is imitated by
 * laying out a second client grid from stored values alone. The backup runs asynchronously and is
 * awaited through an event loop, and its checks split by database, since SQLite and PostgreSQL
 * write different kinds of file.
 */
#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "masters/customview.h"
#include "masters/daytables.h"
#include "masters/ui/backup.h"
#include "masters/ui/customview.h"
#include "masters/ui/droptemptable.h"
#include "masters/ui/frmabout.h"
#include "masters/ui/mastersscreens.h"
#include "masters/ui/textwindow.h"
#include "riskdesk/startup.h"
#include "riskdesk/ui/clientgridpanel.h"
#include "riskdesk/ui/clientgridsizes.h"
#include "tests/masters/mastersfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

using namespace masters;

class UpkeepTest : public MastersTest {
protected:
    // Member order matters: sizes takes the addresses of panel and tab, so both must be built
    // before it and outlive it. Keeping the struct on the heap leaves those addresses unchanged
    // when the owning pointer is moved.
    struct Grid {
        ClientGridPanel panel;
        QWidget tab;
        ClientGridSizes sizes{&panel, &tab};
    };

    // The client grid as the start-up lays it out from what is stored.
    std::unique_ptr<Grid> layOutGrid()
    {
        auto grid = std::make_unique<Grid>();
        const auto columns = ReadClientGridColumns(con);
        grid->panel.layOut(columns, int(columns.size()));
        // A missing GRID1_WIDTH leaves the grid at the width layOut gave it. A stored 0 is not
        // null and is applied like any other width.
        if (const QVariant twips = parameter("GRID1_WIDTH"); !twips.isNull())
            grid->sizes.setGridWidth(twips.toInt());
        return grid;
    }

    std::vector<CustomViewRow> storedView() { return ReadCustomView(con); }

    // Each name goes into the SQL text unquoted, so only plain identifiers work here. The single
    // column is filler, as the day-table tests look at names and not at contents.
    void createTables(const QStringList& names)
    {
        for (const QString& name : names)
            con.exec(QStringLiteral("CREATE TABLE %1 (A INTEGER)").arg(name));
    }

    // Runs the backup screen's Start and waits for its end.
    bool runBackup(backup& screen, const QString& folder, const QString& name)
    {
        screen.Text1->setText(folder);
        screen.Text2->setText(name);
        // The connection is made before the click because the backup may finish inside
        // Command1_Click. In that case the loop has not started and its quit has no lasting
        // effect, so only the ended flag keeps exec from waiting for a signal that has already
        // gone by.
        QEventLoop loop;
        bool ended = false;
        bool ok = false;
        QObject::connect(&screen, &backup::backupFinished, &loop, [&](bool result) {
            ended = true;
            ok = result;
            loop.quit();
        });
        // Two minutes is the limit for a backup that sends no signal. On a timeout ended stays
        // false, which fails the test, and the caller gets false as for a failed backup. The loop
        // is the timer's receiver, so a late timer cannot reach it once it is destroyed.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        screen.Command1_Click();
        if (!ended)
            loop.exec();
        EXPECT_TRUE(ended) << "the backup did not end";
        return ok;
    }
};
INSTANTIATE_DB_TEST(UpkeepTest);

TEST_P(UpkeepTest, ScreensSitWhereStaffLookForThem)
{
    TestDeskContext desk(con);
    // Registration has to come first, since the lookups below ask the desk for screens by name.
    registerMastersScreens(desk);
    EXPECT_NE(desk.makeAt("backup", DeskMenu::Bar, "dbback"), nullptr);
    EXPECT_NE(desk.makeAt("Custom_View", DeskMenu::Bar, "m_custom_view"), nullptr);
    EXPECT_NE(desk.makeAt("frmAbout", DeskMenu::Help, "m_about"), nullptr);
    // The desk's own item asks the access code first.
    EXPECT_EQ(desk.placeOf("droptemptable").menu, DeskMenu::None);
    EXPECT_NE(desk.make("droptemptable"), nullptr);
}

// Follows one width through three places: the live grid, the edit box and the stored FIELDWIDTH.
// Rows and columns are counted from 1 by the double click and the deskgrid helpers, but from 0 by
// Qt, so column 2 here is Qt's column 1 and shows index "1".
TEST_P(UpkeepTest, ColumnWidthIsShownAtOnceAndStoredRounded)
{
    auto grid = layOutGrid();
    TestDeskContext desk(con);
    desk.gridWidths = &grid->sizes;
    Custom_View screen(desk);
    EXPECT_EQ(screen.windowTitle(), "Customize View");
    ASSERT_EQ(screen.Grid1->item(1, 1)->text(), "MCX_DEPOSIT") << "the seed's order";
    // Widening is possible only after a double click has chosen a field.
    EXPECT_FALSE(screen.Command1->isEnabled());

    // Set on the live grid and not in the table, so the "12" read below proves that the screen
    // shows the current width and not the stored one.
    grid->sizes.setColumnWidth(2, 12);
    screen.Grid1_DblClick(2);
    EXPECT_EQ(screen.Text1->text(), "1");
    EXPECT_EQ(screen.Text3->text(), "MCX_DEPOSIT");
    EXPECT_EQ(screen.Text2->text(), "12");
    ASSERT_TRUE(screen.Command1->isEnabled());

    screen.Command1_Click();
    // One click adds half a character: 12 becomes 12.5 on the screen, while the whole-number field
    // stores 13.
    EXPECT_EQ(screen.Text2->text(), "12.5");
    EXPECT_DOUBLE_EQ(deskgrid::columnWidthChars(grid->panel.Grid1, 2), 12.5);
    EXPECT_EQ(grid->panel.Grid4->columnWidth(1), grid->panel.Grid1->columnWidth(1)) << "totals follow";
    EXPECT_EQ(con.scalar("SELECT FIELDWIDTH FROM CUSTOM_VIEW WHERE FIELDNAME = 'MCX_DEPOSIT'").toInt(), 13);

    // After a restart the column comes back at the stored, rounded width.
    auto restarted = layOutGrid();
    EXPECT_DOUBLE_EQ(deskgrid::columnWidthChars(restarted->panel.Grid1, 2), 13);

    // Narrowing stops at nothing.
    for (int i = 0; i < 30; ++i)
        screen.Command2_Click();
    EXPECT_EQ(screen.Text2->text(), "0");
    EXPECT_EQ(con.scalar("SELECT FIELDWIDTH FROM CUSTOM_VIEW WHERE FIELDNAME = 'MCX_DEPOSIT'").toInt(), 0);

    // Two rows of one field both take its width.
    con.exec("UPDATE CUSTOM_VIEW SET FIELDNAME = 'MCX_DEPOSIT' WHERE FIELDINDEX = 29");
    screen.Command1_Click();
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM CUSTOM_VIEW WHERE FIELDNAME = 'MCX_DEPOSIT' AND FIELDWIDTH = 1")
                  .toInt(),
              2);
}

TEST_P(UpkeepTest, GridWidthMovesInStepsOfTenTwipsAndComesBack)
{
    // The parameter must be stored before layOutGrid, which reads it once.
    setParameter("GRID1_WIDTH", 14400);
    auto grid = layOutGrid();
    TestDeskContext desk(con);
    // Assigned before the screen is built, because the screen already shows the grid's width when
    // its constructor returns.
    desk.gridWidths = &grid->sizes;
    Custom_View screen(desk);
    EXPECT_EQ(screen.Text4->text(), "14400");
    // Command6 widens and Command5 narrows: 14400 + 10 + 10 - 10 gives 14410. Each click also
    // stores the width, so no save is needed.
    screen.Command6_Click();
    screen.Command6_Click();
    screen.Command5_Click();
    EXPECT_EQ(screen.Text4->text(), "14410");
    EXPECT_EQ(parameter("GRID1_WIDTH").toInt(), 14410);
    // The expected width comes from the same twips conversion the grid uses, so the test does not
    // depend on one screen resolution.
    const int pixels = deskgrid::twipsToPixels(&grid->panel, 14410);
    EXPECT_EQ(grid->panel.Grid1->width(), pixels);
    EXPECT_EQ(grid->tab.width(), pixels);

    auto restarted = layOutGrid();
    EXPECT_EQ(restarted->sizes.gridWidth(), 14410);
    EXPECT_EQ(restarted->panel.Grid4->width(), pixels);

    // From 5 a step of ten would give -5. The width stops at 0 instead, and the second click shows
    // that it stays there. A new screen is built so that it starts from the 5 just set.
    grid->sizes.setGridWidth(5);
    Custom_View narrow(desk);
    narrow.Command5_Click();
    narrow.Command5_Click();
    EXPECT_EQ(narrow.Text4->text(), "0");
    EXPECT_EQ(parameter("GRID1_WIDTH").toInt(), 0);
}

TEST_P(UpkeepTest, SaveRewritesTheListKeepingWidthAndKind)
{
    // The list on the screen has cells for index, name, heading and flag, but none for the width.
    // A save that rewrote the rows from the cells alone would lose this 9.
    con.exec("UPDATE CUSTOM_VIEW SET FIELDWIDTH = 9 WHERE FIELDNAME = 'CODE'");
    TestDeskContext desk(con);
    Custom_View screen(desk);
    // CODE and MCX_DEPOSIT change places; a heading and a flag are edited.
    screen.Grid1->item(0, 0)->setText("1");
    screen.Grid1->item(1, 0)->setText("0");
    screen.Grid1->item(1, 2)->setText("MCX DEP");
    // The lower-case flag is accepted and stored as "Y". Row 12 is not part of the swap, so the
    // same position can be read back after the save.
    screen.Grid1->item(12, 3)->setText("y");
    BoxRecorder boxes;
    screen.Command3_Click();
    EXPECT_EQ(boxes.texts(), QStringList{"Message: Settings Saved Successfully"});

    // The same count as before the save: rewriting the list neither drops nor doubles a row.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM CUSTOM_VIEW").toInt(), 30);
    QSqlQuery code = con.exec("SELECT FIELDINDEX, FIELDWIDTH, FIELDTYPE FROM CUSTOM_VIEW WHERE FIELDNAME = 'CODE'");
    ASSERT_TRUE(code.next());
    EXPECT_EQ(code.value(0).toInt(), 1);
    EXPECT_EQ(code.value(1).toInt(), 9);
    EXPECT_EQ(code.value(2).toString(), "CHAR");
    QSqlQuery deposit = con.exec("SELECT FIELDINDEX, FIELDNARR, FIELDTYPE FROM CUSTOM_VIEW "
                                 "WHERE FIELDNAME = 'MCX_DEPOSIT'");
    ASSERT_TRUE(deposit.next());
    EXPECT_EQ(deposit.value(0).toInt(), 0);
    EXPECT_EQ(deposit.value(1).toString(), "MCX DEP");
    EXPECT_EQ(deposit.value(2).toString(), "DOUBLE");
    EXPECT_EQ(storedView()[12].shown, "Y");
    EXPECT_EQ(ReadClientGridColumns(con).front().FieldName, "MCX_DEPOSIT");
}

TEST_P(UpkeepTest, SaveRefusesABadRowNamingItAndChangesNothing)
{
    // The row is counted from 1, as in the message, and the column from 0, as in the grid. The
    // expected text is only the start of the message, so its wording may go on after that.
    struct Case {
        int row;
        int column;
        QString text;
        QString expected;
    };
    // Each case spoils one cell: an index that is empty, too large or not a number, a name outside
    // CLIENT_SUMM, a name carrying SQL, a flag other than Y or N or left empty, and a heading of
    // 21 characters.
    const Case cases[] = {
        {5, 0, "", "Row 5: the column index"},
        {6, 0, "100", "Row 6: the column index"},
        {7, 0, "x1", "Row 7: the column index"},
        {8, 1, "NO_SUCH_FIELD", "Row 8: \"NO_SUCH_FIELD\" is no column of CLIENT_SUMM"},
        {9, 1, "CODE; DROP TABLE PARTYMST", "Row 9:"},
        {10, 3, "X", "Row 10: the shown flag \"X\" must be Y or N"},
        {11, 3, "", "Row 11: the shown flag"},
        {12, 2, QString(21, 'H'), "Row 12: the heading"},
    };
    TestDeskContext desk(con);
    const auto before = storedView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // A new screen for each case reloads the stored rows, so the bad cell of the case before
        // cannot be the one that is reported.
        Custom_View screen(desk);
        screen.Grid1->item(c.row - 1, c.column)->setText(c.text);
        BoxRecorder boxes;
        screen.Command3_Click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Error");
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(c.expected)) << boxes.boxes[0].text.toStdString();
        const auto after = storedView();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].index, before[i].index);
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].heading, before[i].heading);
            EXPECT_EQ(after[i].shown, before[i].shown);
        }
    }
    EXPECT_TRUE(con.tableExists("PARTYMST"));
}

// "Old" here means neither the work day nor today. MCX31122008 lies after both dates and is still
// listed, so a later date alone does not protect a table.
TEST_P(UpkeepTest, OnlyOldDayTablesOfTheExchangeAndYearAreListed)
{
    const QDate workDate(2008, 3, 15);
    const QDate today(2008, 3, 16);
    // Most of these names miss by one detail: 31022008 is no real date, MCX0101200 has seven
    // digits, MCXX is another prefix, and 15032008 and 16032008 are the two protected days.
    createTables({"MCX01012008", "MCX31122008", "MCX15032008", "MCX16032008", "MCX31022008", "MCX0101200",
                  "MCXX01012008", "MCX_2008", "MCX01012009", "MCX01012108", "NCDEX01012008", "TAVRO05052008"});
    ASSERT_TRUE(con.tableExists("NCDEX_BMS_RPF")) << "the desk's own table, which ends in PF";
    struct Case {
        QString exchange;
        QString year;
        QStringList listed;
    };
    // The year is matched from its end, so "08" finds both 2008 and 2108, and "9" finds 2009. The
    // order of the names is part of the check and is not alphabetical: MCX31122008 stands before
    // MCX01012108.
    const Case cases[] = {
        {"MCX", "2008", {"MCX01012008", "MCX31122008"}},
        {"MCX", "08", {"MCX01012008", "MCX31122008", "MCX01012108"}},
        {"MCX", "9", {"MCX01012009"}},
        {"MCX", "2007", {}},
        {"NCDEX", "2008", {"NCDEX01012008"}},
        {"TAVRO", "2008", {"TAVRO05052008"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.exchange + " " + c.year).toStdString());
        EXPECT_EQ(ListDayTables(con, c.exchange, c.year, workDate, today), c.listed);
    }
    // The LIKE wildcards and letters are no years.
    for (const char* year : {"%", "PF", "_", "20%8", "12345", ""})
        EXPECT_THROW(ListDayTables(con, "NCDEX", year, workDate, today), DbError) << year;
    // Names that are no old day table are never dropped, even when asked.
    for (const QString name : {"MCX15032008", "MCX16032008", "NCDEX_BMS_RPF", "MCX_2008"})
        EXPECT_THROW(DropDayTables(con, name.startsWith("N") ? "NCDEX" : "MCX", {name}, workDate, today), DbError);
    EXPECT_TRUE(con.tableExists("MCX15032008"));
    EXPECT_TRUE(con.tableExists("NCDEX_BMS_RPF"));
}

TEST_P(UpkeepTest, DropScreenListsThenDropsLastYearsTablesOnly)
{
    // The dates are taken from the real clock because the screen is given only the work date. The
    // first of June of last year can be neither today nor the work day.
    const QDate today = QDate::currentDate();
    const QDate lastYear(today.year() - 1, 6, 1);
    const QString year = QString::number(lastYear.year());
    const QString todays = "MCX" + today.toString("ddMMyyyy");
    const QString old1 = "MCX" + lastYear.toString("ddMMyyyy");
    const QString old2 = "MCX" + lastYear.addDays(1).toString("ddMMyyyy");
    createTables({todays, old1, old2, "NCDEX" + lastYear.toString("ddMMyyyy")});
    TestDeskContext desk(con);
    desk.desk().WorkDate = today.toString("dd-MM-yyyy");
    droptemptable screen(desk);
    EXPECT_EQ(screen.windowTitle(), "Drop Temporary Tables");
    BoxRecorder boxes;

    // The five boxes follow the order of the screen's checks: connection, exchange, year present,
    // year well formed. Each step mends just the fault reported before it, so the next click
    // reaches the next check.
    screen.Command1_Click();
    screen.Command4_Click();
    screen.Command1_Click();
    screen.Option1->setChecked(true);
    screen.Command1_Click();
    screen.Text2->setText("%");
    screen.Command1_Click();
    EXPECT_EQ(boxes.texts(), (QStringList{"Validate: Database is not Connected", "Message: Successfully Connected",
                                          "Alert: Exchange is not Selected", "Alert: Year is Mandatory",
                                          "Validate: Year must be one to four digits"}));
    EXPECT_EQ(screen.fp->rowCount(), 0);

    boxes.boxes.clear();
    screen.Text2->setText(year);
    screen.Command1_Click();
    // Two rows only: today's table is of another year, and the NCDEX table belongs to an exchange
    // that is not selected.
    ASSERT_EQ(screen.fp->rowCount(), 2);
    EXPECT_EQ(screen.fp->item(0, 0)->text(), "DROP TABLE SYSADM." + old1);
    EXPECT_EQ(screen.fp->item(1, 0)->text(), "DROP TABLE SYSADM." + old2);
    // The cells are what the user reads; the drops take the listed names.
    screen.fp->item(0, 0)->setText("DROP TABLE SYSADM." + todays);
    screen.Command3_Click();
    EXPECT_EQ(boxes.texts(), QStringList{"Message: Succesfully Updated"});
    EXPECT_FALSE(con.tableExists(old1));
    EXPECT_FALSE(con.tableExists(old2));
    EXPECT_TRUE(con.tableExists(todays));
    EXPECT_TRUE(con.tableExists("NCDEX" + lastYear.toString("ddMMyyyy")));

    // The same list again fails at its first row.
    boxes.boxes.clear();
    // The screen keeps its list after a drop, so old1 is asked for again although it is gone, and
    // the error has to name it.
    screen.Command3_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_TRUE(boxes.boxes[0].text.contains(old1)) << boxes.boxes[0].text.toStdString();

    // A refresh under way: nothing is dropped.
    createTables({old1});
    desk.cycleRunning = true;
    boxes.boxes.clear();
    screen.Command3_Click();
    EXPECT_TRUE(con.tableExists(old1));
}

TEST_P(UpkeepTest, AboutBoxShowsTheCompanyOfPara)
{
    // Whatever the table held is removed first, so that the label can only come from the row
    // inserted here.
    con.exec("DELETE FROM PARA");
    con.exec("INSERT INTO PARA (EXCHANGE, COMPANY) VALUES ('NCDEX', 'Ruby Commodities Pvt Ltd')");
    {
        frmAbout about(con);
        EXPECT_EQ(about.windowTitle(), "About Peltar");
        EXPECT_EQ(about.lblTitle->text(), "Kelvora");
        EXPECT_EQ(about.lblVersion->text(), "Version- (1.0.1)");
        EXPECT_EQ(about.Label2->text(), "Ruby Commodities Pvt Ltd");
        EXPECT_TRUE(about.cmdOK->isDefault());

        about.StartSysInfo();
        auto* info = about.findChild<TextWindow*>();
        ASSERT_NE(info, nullptr);
        const QString text = info->Text1->toPlainText();
        EXPECT_TRUE(text.contains("Kernel: ")) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Qt: %1").arg(qVersion())));
        // Only the start of the version is compared, as the rest depends on the library or server
        // the test runs with.
        EXPECT_TRUE(text.contains(isSqlite() ? "Database: SQLite 3." : "Database: PostgreSQL "));
        EXPECT_TRUE(info->Text1->isReadOnly());

        // The server gone: the Part's own message.
        con.close();
        BoxRecorder boxes;
        about.StartSysInfo();
        EXPECT_EQ(boxes.texts(), QStringList{messages::applicationTitle() +
                                             ": System Information Is Unavailable At This Time"});
        con.open(settings());
    }
    con.exec("DELETE FROM PARA");
    // With no row in PARA the box still opens and leaves the company name blank.
    frmAbout empty(con);
    EXPECT_EQ(empty.Label2->text(), "");
}

TEST_P(UpkeepTest, BackupNeedsAnExistingFolderAndViewLogItsLog)
{
    backup screen(con);
    EXPECT_EQ(screen.windowTitle(), "Backup of Database");
    BoxRecorder boxes;
    // The folder is checked first for a backup. The second attempt uses a folder that exists, so
    // that only the log file can be what is missing.
    screen.Text1->setText(tempPath("nowhere"));
    screen.Command1_Click();
    screen.Text1->setText(tempPath());
    screen.Text2->setText("never");
    screen.Command3_Click();
    EXPECT_EQ(boxes.texts(), (QStringList{"Information: Specified Path Does not Exist",
                                          "Information: Specified File Does not Exist"}));
    EXPECT_TRUE(QDir(tempPath()).entryList({"*.dat", "*.log"}).isEmpty());
}

namespace {

// Every row of every table of a connection, as text, table by table.
QMap<QString, QStringList> contents(QSqlDatabase db, const QStringList& tables, const QString& prefix = {})
{
    QMap<QString, QStringList> out;
    for (const QString& table : tables) {
        QSqlQuery q(db);
        // A failed query is recorded but does not stop the function, because gtest's ASSERT macros
        // cannot be used in a function that returns a value. The table then compares as having no
        // rows.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1%2").arg(prefix, table))) << table.toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            rows << cells.join('|');
        }
        // A SELECT without ORDER BY promises no order, so the rows are sorted to make two
        // databases comparable.
        rows.sort();
        out.insert(table, rows);
    }
    return out;
}

} // namespace

// Backs up twice under one name, first without BRANCH and then with it. The whole database goes to
// day.dat and BRANCH alone to day_1.dat, each with its own log. A missing BRANCH still counts as
// success and is only noted in day_1.log.
TEST_P(UpkeepTest, BackupCopiesEveryTableAndBranchApart)
{
    // Some rows worth copying, and BRANCH as a back office has it.
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES ('C1', 'Ruby Traders'), ('C2', 'Shah & Sons')");
    const QString folder = tempPath("backups");
    QDir().mkpath(folder);
    {
        backup screen(con);
        BoxRecorder boxes;
        ASSERT_TRUE(runBackup(screen, folder, "day"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Message");
        EXPECT_TRUE(boxes.boxes[0].text.startsWith("Backup Completed")) << boxes.boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(folder + "/day_1.dat")) << "a new database has no BRANCH";
        QFile log(folder + "/day_1.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("no table BRANCH"));
    }
    con.exec("CREATE TABLE BRANCH (BRANCHCODE VARCHAR(10) PRIMARY KEY, BRANCHNAME VARCHAR(40))");
    con.exec("INSERT INTO BRANCH VALUES ('HO', 'Head Office'), ('PUNE', 'Pune')");
    backup screen(con);
    {
        BoxRecorder boxes;
        ASSERT_TRUE(runBackup(screen, folder, "day"));
    }
    for (const QString file : {"day_1.dat", "day_1.log", "day.dat", "day.log"})
        EXPECT_TRUE(QFile::exists(folder + "/" + file)) << file.toStdString();
    // A finished run leaves no *.part file beside the backup.
    EXPECT_TRUE(QDir(folder).entryList({"*.part"}).isEmpty());

    // View Log shows the schema's log, read only.
    screen.Command3_Click();
    auto* log = screen.findChild<TextWindow*>();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->Text1->toPlainText().contains("Export terminated successfully"));
    EXPECT_TRUE(log->Text1->isReadOnly());
    log->close();

    if (!isSqlite())
        return; // the PostgreSQL dump is restored in its own test
    // Read after BRANCH was created, so the full copy is also checked for that table.
    const QStringList tables = con.tableNames();
    ASSERT_TRUE(tables.contains("BRANCH"));
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "backupcopy");
        copy.setDatabaseName(folder + "/day.dat");
        ASSERT_TRUE(copy.open());
        EXPECT_EQ(contents(copy, tables), contents(con.database(), tables));
        QSqlDatabase branch = QSqlDatabase::addDatabase("QSQLITE", "branchcopy");
        branch.setDatabaseName(folder + "/day_1.dat");
        ASSERT_TRUE(branch.open());
        EXPECT_EQ(branch.tables(), QStringList{"BRANCH"});
        EXPECT_EQ(contents(branch, {"BRANCH"}), contents(con.database(), {"BRANCH"}));
        copy.close();
        branch.close();
    }
    QSqlDatabase::removeDatabase("backupcopy");
    QSqlDatabase::removeDatabase("branchcopy");
}

TEST_P(UpkeepTest, PostgresDumpRestoresIntoAFreshSchema)
{
    if (isSqlite())
        GTEST_SKIP() << "the dump program is PostgreSQL's";
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES ('C1', 'Ruby Traders'), ('C2', 'Shah & Sons')");
    const QString folder = tempPath();
    {
        backup screen(con);
        BoxRecorder boxes;
        ASSERT_TRUE(runBackup(screen, folder, "day")) << boxes.texts().join('\n').toStdString();
    }
    const QStringList tables = con.tableNames();
    const QString schema = settings().schema;
    const QString original = schema + "_orig";
    // The tables are read with the schema in front, before the rename and again after the restore,
    // so both readings name the same place and do not depend on the search path.
    const auto before = contents(con.database(), tables, schema + ".");

    // The original put aside, an empty schema of the same name for the restore.
    ConnectionSettings admin = settings();
    // Renaming and creating schemas may need more rights than the test user has, so another user
    // can be named in the environment. That connection uses "public" because the test schema
    // itself is about to be renamed.
    admin.user = qEnvironmentVariable("KELVORA_TEST_PGADMIN", settings().user);
    admin.schema = "public";
    {
        Con3 adminCon;
        adminCon.open(admin);
        adminCon.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(schema, original));
        // The new schema belongs to the test user, because the restore below logs in as that user
        // and must be able to create tables in it.
        adminCon.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(schema, settings().user));
    }
    // Returns the exit code, -1 when it did not end; `errors` gets its standard error.
    auto restore = [&](const QStringList& arguments, QByteArray& errors) {
        QProcess process;
        process.start("pg_restore", QStringList{"--host=" + settings().host,
                                                "--port=" + QString::number(settings().port),
                                                "--username=" + settings().user, "--no-owner",
                                                "--dbname=" + settings().database} +
                                        arguments);
        // False means that the program did not start or ran longer than two minutes. In both cases
        // `errors` is left as it was.
        if (!process.waitForFinished(120000))
            return -1;
        errors = process.readAllStandardError();
        return process.exitCode();
    };
    // The schema itself exists already: every other entry is restored.
    QProcess listing;
    listing.start("pg_restore", {"--list", folder + "/day.dat"});
    ASSERT_TRUE(listing.waitForFinished(60000));
    QStringList entries;
    for (const QString& line : QString::fromUtf8(listing.readAllStandardOutput()).split('\n')) {
        // Creating a schema that is already there would be an error, and --exit-on-error would end
        // the restore at it. The dump's own table of contents is therefore written out without
        // that entry and handed back through --use-list.
        if (!line.contains(" SCHEMA - "))
            entries << line;
    }
    QFile list(tempPath("restore.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(entries.join('\n').toUtf8());
    // Closing writes the buffered lines to disk before pg_restore opens the file by name.
    list.close();
    {
        QByteArray errors;
        EXPECT_EQ(restore({"--exit-on-error", "--use-list=" + list.fileName(), folder + "/day.dat"}, errors), 0)
            << errors.toStdString();
    }
    EXPECT_EQ(contents(con.database(), tables, schema + "."), before);
    EXPECT_EQ(con.tableNames(), tables);
    // The renamed schema no longer has the name given in settings(), so it is removed here by its
    // own name.
    con.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(original));
}

TEST_P(UpkeepTest, DumpProgramGetsNoPasswordAndItsFailureIsReported)
{
    if (isSqlite())
        GTEST_SKIP() << "the dump program is PostgreSQL's";
    // A pg_dump of our own first on the path records what it was given.
    const QString bin = tempPath("bin");
    QDir().mkpath(bin);
    QFile fake(bin + "/pg_dump");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The script appends its arguments one to a line, so both dumps of a run end up in the same
    // file, while the environment is overwritten and shows the last dump only. It then fails with
    // a message on standard error and exit code 1.
    fake.write("#!/bin/sh\n"
               "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/args\"\n"
               "env > \"$(dirname \"$0\")/env\"\n"
               "echo 'pg_dump: error: connection refused' >&2\n"
               "exit 1\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QByteArray password = qgetenv("PGPASSWORD");
    // The folder goes in front and the old path stays behind it, since the script itself needs env
    // and dirname.
    qputenv("PATH", QFile::encodeName(bin) + ":" + path);
    // Cleared so that a password set on the test machine is not mistaken for one handed over by
    // the backup.
    qunsetenv("PGPASSWORD");
    // With BRANCH present the backup starts the dump program twice, which is why two logs are
    // named in the error.
    con.exec("CREATE TABLE BRANCH (BRANCHCODE VARCHAR(10))");

    const QString folder = tempPath("out");
    QDir().mkpath(folder);
    QFile old(folder + "/day.dat");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier backup");
    old.close();
    bool ok = true;
    BoxRecorder boxes;
    {
        backup screen(con);
        ok = runBackup(screen, folder, "day");
    }
    qputenv("PATH", path);
    // qgetenv gives a null array for a variable that was not set, which differs from one set to
    // nothing. An unset password therefore stays unset.
    if (!password.isNull())
        qputenv("PGPASSWORD", password);

    EXPECT_FALSE(ok);
    // Two dumps failed but a single box reports them, naming both log files.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    const QString message = boxes.boxes[0].text;
    EXPECT_TRUE(message.contains("exit status 1")) << message.toStdString();
    EXPECT_TRUE(message.contains(folder + "/day.log")) << message.toStdString();
    EXPECT_TRUE(message.contains(folder + "/day_1.log")) << message.toStdString();
    QFile kept(folder + "/day.dat");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an earlier backup") << "a failed run leaves the earlier backup whole";
    QFile log(folder + "/day.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    EXPECT_TRUE(logText.contains("connection refused"));
    EXPECT_TRUE(logText.contains("Export failed"));

    QFile args(bin + "/args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    // pg_dump folds an unquoted name to lower case and reads it as a pattern, so the quotes make
    // it match exactly. The table is "branch" because PostgreSQL stored the unquoted BRANCH in
    // lower case.
    EXPECT_TRUE(given.contains(QStringLiteral("--schema=\"%1\"").arg(settings().schema))) << given.join(' ').toStdString();
    EXPECT_TRUE(given.contains(QStringLiteral("--table=\"%1\".\"branch\"").arg(settings().schema)));
    EXPECT_TRUE(given.contains("--no-password"));
    EXPECT_TRUE(given.contains("--username=" + settings().user));
    // The flag --no-password contains the word itself and is the one argument left out of the
    // search.
    for (const QString& argument : given) {
        if (argument != "--no-password") {
            EXPECT_FALSE(argument.contains("password", Qt::CaseInsensitive)) << argument.toStdString();
        }
    }
    QFile env(bin + "/env");
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(env.readAll()).split('\n'))
        EXPECT_FALSE(line.startsWith("PGPASSWORD") || line.contains("password=", Qt::CaseInsensitive))
            << line.toStdString();
}
