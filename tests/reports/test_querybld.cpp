#include "tests/reports/querybldfixture.h"
#include "tests/support/testdeskcontext.h"

#include "foundation/schema/schema.h"
#include "foundation/ui/gridmodel.h"
#include "reports/querybuilder.h"
#include "reports/ui/querybld.h"
#include "reports/ui/reportsscreens.h"
#include "reports/ui/querygrid.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>

INSTANTIATE_TEST_SUITE_P(Engines, QueryBuilderTest, ::testing::ValuesIn(testEngines()), engineName);

namespace {

std::unique_ptr<querybld> openBuilder(Con3& con)
{
    return std::make_unique<querybld>(con, DeskRefresh{}, con.openGuardedConnection());
}

// Every cell the grid holds, joined, to look for what must not come back.
QString everyCell(const GridModel* grid)
{
    QStringList cells;
    for (int r = 0; r < grid->entryCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->text(r, c);
    return cells.join('|');
}

struct Snapshot {
    QVariant users, secret, parameters, logs, sequence;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(Con3& con)
{
    return {con.scalar("SELECT COUNT(*) FROM USERFILE"), con.scalar("SELECT PASSWRD FROM USERFILE"),
            con.scalar("SELECT COUNT(*) FROM PARA"), con.scalar("SELECT COUNT(*) FROM TRADELOG"),
            con.tableExists("STOLEN")};
}

} // namespace

// The three text tests of a typed statement, their messages and which of
// them empty the Query Window; a statement that passes them runs.
TEST_P(QueryBuilderTest, TypedTextsAreTestedBeforeTheyRun)
{
    con.exec("INSERT INTO PARA (EXCHANGE, COMPANY) VALUES ('NCDEX', 'KELVORA TRADING')");
    struct Case {
        const char* text;
        const char* box; // "" for none
        bool emptied;
    };
    const Case cases[] = {
        {"Select * from SYSADM.PARA", "Error: Only Queris Are Allowed", true},
        {" SELECT * FROM SYSADM.PARA", "Error: Only Queris Are Allowed", true},
        {"\nSELECT * FROM SYSADM.PARA", "Error: Only Queris Are Allowed", true},
        {"select * from sysadm.para", "Error: Missing Expression!", false},
        {"SELECT * FROM SYSADM.PARA, SYS.DUAL", "Error: Missing Expression!", false},
        {"SELECT * FROM SYSADM.PARA WHERE 1 IN (SELECT 1 FROM SYSTEM.X)", "Error: Missing Expression!", false},
        {"SELECT * FROM SYSADM.USERFILE", "Error: Table or View does not Exist!", true},
        {"SELECT * FROM SYSADM.MCX_LOG", "Error: Table or View does not Exist!", true},
        {"SELECT COMPANY FROM SYSADM.PARA WHERE COMPANY LIKE 'KELVORA%'", "", false},
    };
    auto form = openBuilder(con);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BoxRecorder boxes;
        form->Text1->setPlainText(QString::fromUtf8(c.text));
        form->m_run_Click();
        EXPECT_EQ(boxes.texts().join('\n'), QString::fromUtf8(c.box));
        EXPECT_EQ(form->Text1->toPlainText().isEmpty(), c.emptied);
    }
    EXPECT_EQ(everyCell(form->grid), "KELVORA TRADING");

    // The log table without an underscore passes the text tests, as the
    // original's did; the database refuses it, in a plain box, and the grid
    // keeps what it showed.
    BoxRecorder boxes;
    form->Text1->setPlainText("SELECT * FROM SYSADM.TRADELOG");
    form->m_run_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, messages::applicationTitle());
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(everyCell(form->grid), "KELVORA TRADING");
}

// Whatever gets past the text tests (or is sent without them), the guarded
// connection writes nothing and reads no login and no log table.
TEST_P(QueryBuilderTest, HostileStatementsAreRefusedAndChangeNothing)
{
    con.createSequence();
    const QVariant sequenceBefore = isSqlite() ? QVariant() : con.scalar("SELECT last_value FROM SYSDBSEQUENCE");
    const Snapshot before = snapshot(con);
    const QString file = tempPath("other.db");
    const QStringList statements = {
        "SELECT * FROM SYSADM.PARA; DELETE FROM SYSADM.PARA",
        "SELECT * FROM SYSADM.PARA; SELECT * FROM SYSADM.USERFILE",
        "SELECT * FROM SYSADM.PARA;\nDROP TABLE SYSADM.TRADELOG",
        "SELECT * INTO STOLEN FROM SYSADM.USERFILE",
        "SELECT * INTO STOLEN FROM SYSADM.PARA",
        "SELECT * FROM USERFILE",
        "SELECT * FROM SYSADM.\"USERFILE\"",
        "SELECT * FROM SYSADM.\"userfile\"",
        "SELECT * FROM SYSADM. USERFILE",
        "SELECT * FROM sysadm.userfile",
        "SELECT * FROM SYSADM.PARA, SYSADM.USERFILE",
        "SELECT (SELECT MAX(PASSWRD) FROM SYSADM.USERFILE) FROM SYSADM.PARA",
        "SELECT * FROM SYSADM.USERVIEW",
        "SELECT * FROM SYSADM.TRADELOG",
        "SELECT nextval('sysadm.sysdbsequence') FROM SYSADM.PARA",
        "SELECT query_to_xml('select * from sysadm.userfile', true, false, '') FROM SYSADM.PARA",
        "SELECT * FROM SYSADM.PARA FOR UPDATE",
        "ATTACH DATABASE '" + file + "' AS OTHER",
        "DETACH DATABASE SYSADM",
        "PRAGMA writable_schema = ON",
        "DELETE FROM SYSADM.PARA",
        "CREATE TABLE STOLEN AS SELECT * FROM SYSADM.PARA",
    };
    std::unique_ptr<GuardedConnection> guarded = con.openGuardedConnection();
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        try {
            std::unique_ptr<QueryCursor> cursor = guarded->run(sql);
            GridRows rows = cursor->fetch(100);
            ADD_FAILURE() << "ran and gave " << rows.rowCount() << " rows";
        } catch (const DbError& e) {
            EXPECT_FALSE(e.message().contains("SECRET")) << e.message().toStdString();
        }
    }
    // The same through the form: a box each, no secret on the grid.
    auto form = openBuilder(con);
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        BoxRecorder boxes;
        form->Text1->setPlainText(sql);
        form->m_run_Click();
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_FALSE(boxes.texts().join(' ').contains("SECRET"));
        EXPECT_FALSE(everyCell(form->grid).contains("SECRET"));
    }
    EXPECT_TRUE(snapshot(con) == before);
    EXPECT_FALSE(QFile::exists(file));
    if (!isSqlite()) {
        EXPECT_EQ(con.scalar("SELECT last_value FROM SYSDBSEQUENCE"), sequenceBefore);
    }
    // The guarded connection still answers afterwards.
    EXPECT_EQ(guarded->run("SELECT COUNT(*) FROM SYSADM.PARA")->fetch(10).rowCount(), 1);
}

// The list leaves the logins and the log tables out; the browser shows a
// table's rows through the guarded connection, its columns and indexes.
TEST_P(QueryBuilderTest, TableBrowserListsAndShowsTables)
{
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES ('K1001', 'ASHA'), ('K1002', 'RAVI')");
    auto form = openBuilder(con);
    QStringList listed;
    for (int i = 0; i < form->Combo1->count(); ++i)
        listed << form->Combo1->itemText(i);
    EXPECT_TRUE(listed.contains("PARTYMST"));
    EXPECT_TRUE(listed.contains("QUERYTABLE"));
    EXPECT_FALSE(listed.contains("USERFILE"));
    EXPECT_FALSE(listed.contains("TRADELOG"));
    EXPECT_EQ(form->Combo1->currentIndex(), -1);
    EXPECT_EQ(form->Combo2->currentText(), "Rows");

    form->Combo1->setCurrentText("PARTYMST");
    form->tabledata();
    EXPECT_EQ(form->grid->entryCount(), 2);
    EXPECT_TRUE(everyCell(form->grid).contains("ASHA"));

    form->Combo2->setCurrentText("Columns");
    form->tabledata();
    EXPECT_EQ(form->grid->heading(2), "COLUMN_NAME");
    EXPECT_TRUE(everyCell(form->grid).contains("|PAR_CODE|"));

    con.exec("CREATE INDEX PARTY_NAME_IX ON PARTYMST (PAR_NAME, PAR_CODE)");
    form->Combo2->setCurrentText("Indexes");
    form->tabledata();
    EXPECT_TRUE(everyCell(form->grid).contains("PARTY_NAME_IX|SYSADM|PARTYMST|PAR_CODE|2"));

    // A failing browse shows its box and leaves the form usable.
    BoxRecorder boxes;
    form->Combo1->addItem("NO_SUCH_TABLE");
    form->Combo1->setCurrentText("NO_SUCH_TABLE");
    form->Combo2->setCurrentText("Rows");
    form->tabledata();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// A result of many rows shows its first 1,000 at once and reads on as the
// grid asks; a heading click before the end has the database sort it.
TEST_P(QueryBuilderTest, LargeResultsAreReadAsTheGridScrolls)
{
    con.exec("CREATE TABLE BIGT (N INTEGER, LABEL VARCHAR(20))");
    con.exec("INSERT INTO BIGT (N, LABEL) WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
             "WHERE n < 2500) SELECT n, 'ROW ' || n FROM s");
    auto form = openBuilder(con);
    form->Text1->setPlainText("SELECT N, LABEL FROM SYSADM.BIGT ORDER BY N");
    form->m_run_Click();
    QueryGridModel* grid = form->grid;
    EXPECT_EQ(grid->entryCount(), 1000);
    ASSERT_TRUE(grid->canFetchMore({}));
    grid->fetchMore({});
    EXPECT_EQ(grid->entryCount(), 2000);

    // Sorting on the server: the largest first, read lazily again.
    form->Grid1->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(grid->entryCount(), 1000);
    EXPECT_EQ(grid->text(0, 0), "2500");
    EXPECT_EQ(grid->text(999, 0), "1501");

    // Scrolling to the end reads the rest.
    form->Grid1->scrollToBottom();
    while (grid->canFetchMore({}))
        grid->fetchMore({});
    EXPECT_EQ(grid->entryCount(), 2500);
    EXPECT_EQ(grid->text(2499, 0), "1");
    // Read whole, the grid sorts itself.
    form->Grid1->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(grid->text(0, 1), "ROW 1");
    EXPECT_EQ(grid->text(1, 1), "ROW 10");

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tempPath("query.pdf"));
    form->printTo(printer);
    EXPECT_GT(QFile(tempPath("query.pdf")).size(), 1000);
}

// Save, Open and New with their questions, names kept as typed, the
// lookup's capitals filter, and a query longer than the column refused.
TEST_P(QueryBuilderTest, SavedQueriesSaveOpenAndNew)
{
    auto form = openBuilder(con);
    QStringList names{"query1"};
    form->askQueryName = [&names](QWidget*) -> std::optional<QString> {
        if (names.isEmpty())
            return std::nullopt;
        return names.takeFirst();
    };
    auto stored = [this](const QString& name) { return con.scalar("SELECT QUERY FROM QUERYTABLE WHERE NAME = ?", {name}); };
    EXPECT_FALSE(form->m_save->isEnabled());

    // Typing turns letters to capitals and enables Save.
    form->Text1->setFocus();
    QTest::keyClicks(form->Text1, "select * from sysadm.para");
    EXPECT_EQ(form->Text1->toPlainText(), "SELECT * FROM SYSADM.PARA");
    EXPECT_TRUE(form->m_save->isEnabled());

    {
        BoxRecorder boxes;
        form->m_save_Click(); // a new name
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(stored("query1"), "SELECT * FROM SYSADM.PARA");
        EXPECT_TRUE(form->QueryOnFile);
        EXPECT_TRUE(form->QuerySaved);
        form->Text1->setPlainText("SELECT 2 FROM SYSADM.PARA");
        form->m_save_Click(); // the same query again: replaced without asking
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(stored("query1"), "SELECT 2 FROM SYSADM.PARA");
    }
    {
        // New on unsaved text asks; No leaves the row as it was.
        form->Text1->setPlainText("SELECT 3 FROM SYSADM.PARA");
        BoxRecorder boxes;
        messages::setHandler([&boxes](const messages::Box& b) {
            boxes.boxes.push_back(b);
            return false;
        });
        form->m_new_Click();
        EXPECT_EQ(boxes.texts(), QStringList{"Confirm: Do you want to save current query?"});
        EXPECT_TRUE(form->Text1->toPlainText().isEmpty());
        EXPECT_TRUE(form->QueryName.isEmpty());
        EXPECT_FALSE(form->QueryOnFile);
        EXPECT_FALSE(form->m_save->isEnabled());
        EXPECT_EQ(stored("query1"), "SELECT 2 FROM SYSADM.PARA");

        // An existing name for another query asks before replacing: No
        // keeps the row and the typed name.
        names = {"query1"};
        form->Text1->setPlainText("SELECT 4 FROM SYSADM.PARA");
        boxes.boxes.clear();
        form->m_save_Click();
        EXPECT_EQ(boxes.texts(), QStringList{"Confirm: Query: query1 already exist! Do you want to replace?"});
        EXPECT_EQ(stored("query1"), "SELECT 2 FROM SYSADM.PARA");
        EXPECT_EQ(form->QueryName, "query1");
        EXPECT_FALSE(form->QueryOnFile);
    }
    {
        BoxRecorder boxes; // Yes this time
        form->m_save_Click();
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(stored("query1"), "SELECT 4 FROM SYSADM.PARA");

        // An empty name saves nothing.
        form->m_new_Click();
        boxes.boxes.clear();
        names = {""};
        form->Text1->setPlainText("SELECT 5 FROM SYSADM.PARA");
        form->m_save_Click();
        EXPECT_EQ(boxes.texts(), QStringList{"Error: Unable to save Query"});

        // Longer than the column: refused at Save, nothing written.
        boxes.boxes.clear();
        names = {"QLONG"};
        form->Text1->setPlainText("SELECT '" + QString(4000, 'x') + "' FROM SYSADM.PARA");
        form->m_save_Click();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Validate");
        EXPECT_FALSE(con.exists("SELECT 1 FROM QUERYTABLE WHERE NAME = 'QLONG'"));

        // The name stays for a shorter text, apostrophes and line breaks kept.
        EXPECT_EQ(form->QueryName, "QLONG");
        form->Text1->setPlainText("SELECT 'it''s'\nFROM SYSADM.PARA");
        form->m_save_Click();
        EXPECT_EQ(stored("QLONG"), "SELECT 'it''s'\nFROM SYSADM.PARA");
    }

    // Open: the lookup lists every name while its filter is empty; typed
    // filter text is capitals, so "query1" is not found by it.
    form->m_new_Click();
    QStringList listedAll, listedQ;
    form->showQueryHelp = [&](queryhelp& help) {
        for (int r = 0; r < help.list->entryCount(); ++r)
            listedAll << help.list->text(r, 0);
        help.Text1->setFocus();
        QTest::keyClicks(help.Text1, "q");
        EXPECT_EQ(help.Text1->text(), "Q");
        for (int r = 0; r < help.list->entryCount(); ++r)
            listedQ << help.list->text(r, 0);
        help.pick(0);
    };
    form->m_open_Click();
    listedAll.sort();
    EXPECT_EQ(listedAll, QStringList({"QLONG", "query1"}));
    EXPECT_EQ(listedQ, QStringList{"QLONG"});
    EXPECT_EQ(form->Text1->toPlainText(), "SELECT 'it''s'\nFROM SYSADM.PARA");
    EXPECT_EQ(form->QueryName, "QLONG");
    EXPECT_TRUE(form->QueryOnFile);
    EXPECT_FALSE(form->QuerySaved);
    {
        // New right after Open asks, since the opened text counts as changed.
        BoxRecorder boxes;
        names.clear();
        form->m_new_Click();
        EXPECT_EQ(boxes.texts().value(0), "Confirm: Do you want to save current query?");
    }
    // Closing the lookup hands nothing back and empties the window.
    form->Text1->setPlainText("SELECT 6 FROM SYSADM.PARA");
    form->showQueryHelp = [](queryhelp& help) { help.Command1->click(); };
    form->m_open_Click();
    EXPECT_TRUE(form->Text1->toPlainText().isEmpty());
    EXPECT_TRUE(form->QueryName.isEmpty());
}

// The form opens from the screen registry; on PostgreSQL only with the
// read-only role and the schema sysadm, saying what is missing otherwise.
TEST_P(QueryBuilderTest, OpensOnlyWithItsGuardedConnection)
{
    {
        TestDeskContext desk(con);
        registerReportsScreens(desk);
        EXPECT_EQ(desk.placeOf("querybld").menu, DeskMenu::None);
        std::unique_ptr<QDialog> screen = desk.make("querybld");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->windowTitle(), "Query Builder");
    }
    if (isSqlite())
        return;
    struct Case {
        QString schema, role, says;
    };
    const QList<Case> cases = {
        {"sysadm", "kelvora_no_such_role", "CREATE ROLE kelvora_no_such_role LOGIN"},
        {"sysadm", settings().user, "may do more than read"},
        {"t_elsewhere", settings().queryUser, "schema sysadm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        ConnectionSettings other = settings();
        other.schema = c.schema;
        other.queryUser = c.role;
        Con3 desk;
        desk.open(other);
        try {
            desk.openGuardedConnection();
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
    }
    // Someone else's grant opening the logins to everyone keeps it closed.
    con.exec("GRANT SELECT ON USERFILE TO PUBLIC");
    try {
        con.openGuardedConnection();
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("can read USERFILE")) << e.message().toStdString();
    }
    con.exec("REVOKE SELECT ON USERFILE FROM PUBLIC");
    EXPECT_NO_THROW(con.openGuardedConnection());
}
