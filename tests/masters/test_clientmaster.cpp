/*
 * Checks the client master from its save rules up to the screen. saveClient validates an entry and
 * adds or changes one PARTYMST row, ClientList filters rows that readClientList fetched, and the
 * ClientMaster dialog joins the two. The screen fixture extends the plain one, so both groups of
 * tests seed and read the table with the same SQL helpers. Several tests count all rows and
 * therefore need PARTYMST to start empty. The later tests reach further: the refresh timer, the
 * net position build, the screen registration and two connections saving at once.
 */
#include "foundation/con3.h"
#include "foundation/ui/gridmodel.h"
#include "masters/clientmaster.h"
#include "masters/ui/clientmaster.h"
#include "riskdesk/netposition.h"
#include "masters/ui/mastersscreens.h"
#include "tests/support/testdeskcontext.h"
#include "tests/masters/mastersfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>

using namespace masters;
using Box = ClientRefusal::Box;

// The helpers go to PARTYMST with plain SQL instead of the code under test, so an error in saving
// cannot be hidden by the same error in reading.
class ClientMasterTest : public MastersTest {
protected:
    // Branch, group and sub-branch are variants so that a caller can pass a null one and get a
    // NULL column, which is what the "without" filters look for.
    void addClient(const QString& code, const QString& name, const QVariant& branch, const QVariant& group,
                   const QVariant& subBranch)
    {
        con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, BRANCHIND, GROUPCLIENT, SUBBRANCHIND) VALUES (?, ?, ?, ?, ?)",
                 {code, name, branch, group, subBranch});
    }
    // The four clients the list tests filter.
    void addListedClients()
    {
        // Letter case is mixed because the filters must ignore it: "ab" has to find both Abhay and
        // abdul, and "nor" both NORTH and north-east. The NULLs give each "without" filter its own
        // answer: A2 lacks a branch, B1 a group, and A2 and B2 a sub-branch.
        addClient("A1", "Abhay Traders", "NORTH", "G1", "N1");
        addClient("A2", "abdul & sons", QVariant(), "G1", QVariant());
        addClient("B1", "Bharat Abrasives", "north-east", QVariant(), "NE");
        addClient("B2", "Zabc Metals", "SOUTH", "G2", QVariant());
    }
    // Column names are turned to capitals so that the tests can use one spelling whatever the
    // driver reports. An unknown code gives an empty map, and looking up a column in it yields a
    // null value rather than an error, so check isEmpty() first when the row must exist.
    QVariantMap client(const QString& code)
    {
        QSqlQuery q = con.exec("SELECT * FROM PARTYMST WHERE PAR_CODE = ?", {code});
        QVariantMap row;
        if (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i).toUpper(), q.value(i));
        }
        return row;
    }
    qint64 clients() { return con.scalar("SELECT COUNT(*) FROM PARTYMST").toLongLong(); }

    // An entry that passes every check, so a refusal case needs to spoil only what it is about.
    // The code is in small letters to show that saving raises it to capitals, and the numbers are
    // text, as they come from the boxes.
    static ClientEntry fullEntry()
    {
        ClientEntry e;
        e.code = "n1";
        e.status = "ACTIVE";
        e.name = "New One";
        e.branch = "HO1";
        e.subBranch = "S1";
        e.group = "G9";
        e.email = "n1@example.com";
        e.mobile = "9800000001";
        e.limit = "75";
        e.exposure = "5";
        e.charge = "0.0025";
        return e;
    }
};
INSTANTIATE_DB_TEST(ClientMasterTest);

// The checks run in the Part's order, then the values against their
// columns; a refused entry writes nothing.
TEST_P(ClientMasterTest, SaveChecksInOrderAndAgainstTheColumns)
{
    // Each case starts from a fresh copy of the full entry, so no change leaks into the next one.
    const auto with = [](std::function<void(ClientEntry&)> change) {
        ClientEntry e = fullEntry();
        change(e);
        return e;
    };
    // Some entries carry two faults to pin the order of the checks. The second case lacks both
    // name and branch and must name the client name; the fourth has a bad limit and a bad exposure
    // and must name the limit. The eleven-letter code is quoted in capitals, so it is raised
    // before its length is checked.
    const struct {
        ClientEntry entry;
        Box box;
        QString message;
    } cases[] = {
        {with([](ClientEntry& e) { e = ClientEntry{}; e.limit = "x"; }), Box::Code, "Code is Missing"},
        {with([](ClientEntry& e) { e.name.clear(); e.branch.clear(); }), Box::Name, "Client Name is Missing"},
        {with([](ClientEntry& e) { e.branch.clear(); e.limit = "x"; }), Box::Branch, "Branch is Missing"},
        {with([](ClientEntry& e) { e.limit = "7 5"; e.exposure = "x"; }), Box::Limit,
         "Margin Exceed Limit must be Numeric"},
        {with([](ClientEntry& e) { e.exposure = "5%"; }), Box::Exposure, "Exposure Margin % must be Numeric"},
        {with([](ClientEntry& e) { e.code = "abcdefghijk"; }), Box::Code,
         "CLIENT CODE: \"ABCDEFGHIJK\" is longer than the 10 characters of PAR_CODE"},
        {with([](ClientEntry& e) { e.status = "NOT ACTIVE!"; }), Box::Status,
         "STATUS: \"NOT ACTIVE!\" is longer than the 10 characters of STATUS"},
        {with([](ClientEntry& e) { e.subBranch = QString(21, 'S'); }), Box::SubBranch,
         "SUB-BRANCH: \"" + QString(21, 'S') + "\" is longer than the 20 characters of SUBBRANCHIND"},
        {with([](ClientEntry& e) { e.limit = "1000000000000"; }), Box::Limit,
         "Margin Exceed Limit: 1000000000000 is too large for LIMIT_PER"},
        // TRX_PER keeps 9 decimals and 5 digits before the point, on SQLite as well.
        {with([](ClientEntry& e) { e.charge = "123456"; }), Box::Charge, "TRX. Charg. %: 123456 is too large for TRX_PER"},
    };
    for (const auto& c : cases) {
        const ClientSaveResult r = saveClient(con, c.entry);
        // The refusal is dereferenced below, so the test has to stop here when there is none.
        ASSERT_TRUE(r.refusal.has_value()) << c.message.toStdString();
        EXPECT_EQ(r.refusal->box, c.box) << c.message.toStdString();
        EXPECT_EQ(r.refusal->message, c.message);
    }
    EXPECT_EQ(clients(), 0);
    // Five digits before the point and nine after it are the most TRX_PER takes, so this charge
    // passes while the six digits of 123456 above do not.
    EXPECT_FALSE(saveClient(con, with([](ClientEntry& e) { e.charge = "12345.123456789"; })).refusal);
}

// Three saves hit the same row: an add, a change, and a change with more boxes emptied. The first
// is keyed "n1" and the others "N1", which meet because the code is stored in capitals.
TEST_P(ClientMasterTest, SaveAddsThenChangesOneRow)
{
    ClientSaveResult r = saveClient(con, fullEntry());
    ASSERT_FALSE(r.refusal);
    EXPECT_TRUE(r.added);
    QVariantMap row = client("N1");
    ASSERT_FALSE(row.isEmpty()) << "the code is stored in capitals";
    EXPECT_EQ(row["PAR_NAME"].toString(), "New One");
    EXPECT_EQ(row["BRANCHIND"].toString(), "HO1");
    EXPECT_EQ(row["SUBBRANCHIND"].toString(), "S1");
    EXPECT_EQ(row["GROUPCLIENT"].toString(), "G9");
    EXPECT_EQ(row["EMAILNO"].toString(), "n1@example.com");
    EXPECT_EQ(row["MOBILENOS"].toString(), "9800000001");
    EXPECT_EQ(row["STATUS"].toString(), "ACTIVE");
    EXPECT_DOUBLE_EQ(row["LIMIT_PER"].toDouble(), 75);
    EXPECT_DOUBLE_EQ(row["EXPOMGN_PER"].toDouble(), 5);
    EXPECT_DOUBLE_EQ(row["TRX_PER"].toDouble(), 0.0025);
    // The entry has no field for this column; saveClient fills it in by itself.
    EXPECT_EQ(row["GROUPLEVEL1"].toString(), kSundryDebtors);

    // Columns the screen does not show keep their values; every save sets the level.
    con.exec("UPDATE PARTYMST SET GROUPCODE = 'Clients', PAR_ADD1 = 'Street 1', GROUPLEVEL1 = 'Other'");
    // Starts from an empty entry, not from fullEntry(), so the fields left unset stand for boxes
    // the user emptied and must replace the stored values with NULL.
    ClientEntry change;
    change.code = "N1";
    change.name = "New One Renamed";
    change.branch = "B2";
    change.status = "inactive";
    // Two decimals are kept and the half goes up, so 10.005 becomes 10.01.
    change.limit = "10.005";
    // The charge is treated more loosely than limit and exposure, where such text is refused. Its
    // leading number is taken: "abc" has none and gives 0, and "1.5x" further down gives 1.5.
    change.charge = "abc";
    r = saveClient(con, change);
    ASSERT_FALSE(r.refusal);
    EXPECT_FALSE(r.added);
    EXPECT_EQ(clients(), 1);
    row = client("N1");
    EXPECT_EQ(row["PAR_NAME"].toString(), "New One Renamed");
    EXPECT_EQ(row["STATUS"].toString(), "inactive");
    EXPECT_EQ(row["GROUPCODE"].toString(), "Clients");
    EXPECT_EQ(row["PAR_ADD1"].toString(), "Street 1");
    EXPECT_EQ(row["GROUPLEVEL1"].toString(), kSundryDebtors);
    EXPECT_DOUBLE_EQ(row["LIMIT_PER"].toDouble(), 10.01) << "rounded to the column's scale before it is written";
    EXPECT_DOUBLE_EQ(row["TRX_PER"].toDouble(), 0) << "a charge without a leading number is 0";
    // Emptied boxes store NULL.
    for (const char* column : {"EXPOMGN_PER", "GROUPCLIENT", "EMAILNO", "MOBILENOS", "SUBBRANCHIND"})
        EXPECT_TRUE(row[column].isNull()) << column;

    // An emptied limit must wipe the 10.01 of the save before and store NULL, which is not the
    // same as a limit of 0.
    change.limit.clear();
    change.status.clear();
    change.charge = "1.5x";
    ASSERT_FALSE(saveClient(con, change).refusal);
    row = client("N1");
    EXPECT_TRUE(row["LIMIT_PER"].isNull());
    EXPECT_TRUE(row["STATUS"].isNull());
    EXPECT_DOUBLE_EQ(row["TRX_PER"].toDouble(), 1.5);
}

// Seven filters, each with an empty and a filled search text.
TEST_P(ClientMasterTest, ListFiltersByOptionAndSearchText)
{
    addListedClients();
    // The rows are read once; matching() is given no connection and works on this copy.
    const ClientList list(readClientList(con));
    using F = ClientFilter;
    // An empty search text lists everyone under each filter. With text, the name and branch
    // filters compare the start of the value, the "without" filters only need some text to take
    // effect, whatever it says, and All ignores it.
    const struct {
        F filter;
        QString search;
        QStringList codes;
    } cases[] = {
        {F::All, "", {"A1", "A2", "B1", "B2"}},
        {F::All, "zz", {"A1", "A2", "B1", "B2"}},
        {F::ClientName, "", {"A1", "A2", "B1", "B2"}},
        {F::ClientName, "ab", {"A1", "A2"}}, // not "Zabc", which only contains it
        {F::Branch, "", {"A1", "A2", "B1", "B2"}},
        {F::Branch, "nor", {"A1", "B1"}},
        {F::SubBranch, "", {"A1", "A2", "B1", "B2"}},
        {F::SubBranch, "n", {"A1", "B1"}},
        {F::WithoutBranch, "", {"A1", "A2", "B1", "B2"}},
        {F::WithoutBranch, "x", {"A2"}},
        {F::WithoutGroup, "", {"A1", "A2", "B1", "B2"}},
        {F::WithoutGroup, "x", {"B1"}},
        {F::WithoutSubBranch, "", {"A1", "A2", "B1", "B2"}},
        {F::WithoutSubBranch, "x", {"A2", "B2"}},
    };
    for (const auto& c : cases) {
        const GridRows rows = list.matching(c.filter, c.search);
        QStringList codes;
        for (int r = 0; r < rows.rowCount(); ++r)
            codes << rows.at(r, ClientList::Code).toString();
        // The order of the rows is not tested, so the codes are sorted before comparing.
        codes.sort();
        EXPECT_EQ(codes, c.codes) << int(c.filter) << " " << c.search.toStdString();
    }
    // Mobile before e-mail, unlike the boxes.
    con.exec("UPDATE PARTYMST SET MOBILENOS = 'M', EMAILNO = 'E' WHERE PAR_CODE = 'A1'");
    // Read anew, because the list above still holds the rows from before the update.
    const GridRows rows = readClientList(con);
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (rows.at(r, 0).toString() == "A1") {
            EXPECT_EQ(rows.at(r, ClientList::Mobile).toString(), "M");
            EXPECT_EQ(rows.at(r, ClientList::Email).toString(), "E");
        }
    }
}

class ClientMasterScreenTest : public ClientMasterTest {
protected:
    // Goes by entryCount() and not rowCount(), since the grid also has empty rows: four clients
    // stand in a grid of twelve.
    QStringList listedCodes(ClientMaster& screen)
    {
        QStringList codes;
        for (int r = 0; r < screen.list->entryCount(); ++r)
            codes << screen.list->text(r, ClientList::Code);
        codes.sort();
        return codes;
    }
    // Calls the handler itself, because a screen that is not shown gets no focus events that would
    // trigger it.
    void leaveCode(ClientMaster& screen, const QString& code)
    {
        screen.Text1->setText(code);
        screen.Text1_LostFocus();
    }
};
INSTANTIATE_DB_TEST(ClientMasterScreenTest);

TEST_P(ClientMasterScreenTest, OpensWithEveryClientListedUnderAll)
{
    addListedClients();
    ClientMaster screen(con);
    EXPECT_EQ(screen.windowTitle(), "Client Master");
    EXPECT_TRUE(screen.Option3->isChecked());
    EXPECT_EQ(screen.Option3->text(), "All");
    EXPECT_EQ(listedCodes(screen), QStringList({"A1", "A2", "B1", "B2"}));
    EXPECT_EQ(screen.list->rowCount(), 12) << "the list's start size";
    EXPECT_EQ(screen.Combo1->currentText(), "");
    EXPECT_EQ(screen.Command1->text(), "Save (F9)");

    // Keystrokes narrow the list; "Without Sub-Branch" waits for the next one.
    screen.Option7->click();
    // Real key events are sent so that the list is narrowed the way it is for a user, with "ab"
    // matched against the start of the name.
    QTest::keyClicks(screen.Text7, "ab");
    EXPECT_EQ(listedCodes(screen), QStringList({"A1", "A2"}));
    // Choosing this option leaves the list as it was; the new filter takes hold at the next change
    // of the search text.
    screen.Option4->click();
    EXPECT_EQ(listedCodes(screen), QStringList({"A1", "A2"}));
    // The text shrinks from "ab" to "a". It is still not empty, so the filter chosen before now
    // applies and leaves A2 and B2, the clients without a sub-branch.
    QTest::keyClick(screen.Text7, Qt::Key_Backspace);
    EXPECT_EQ(listedCodes(screen), QStringList({"A2", "B2"}));
    // This option does not wait for a keystroke: the list changes at once to A2, the one client
    // without a branch.
    screen.Option1->click();
    EXPECT_EQ(listedCodes(screen), QStringList({"A2"}));

    // These rows go in behind the open screen, which does not know them until it reads again. With
    // the four from before they make 16 entries, more than the 12 starting rows, so the grid grows
    // to 16 + 1 = 17.
    for (int i = 0; i < 12; ++i)
        addClient(QStringLiteral("X%1").arg(i), "More", "W", QVariant(), QVariant());
    screen.Option3->click(); // read again
    EXPECT_EQ(screen.list->entryCount(), 16);
    EXPECT_EQ(screen.list->rowCount(), 17) << "a long list ends with one empty row";
}

TEST_P(ClientMasterScreenTest, LeavingTheCodeLoadsAKnownClientAndKeepsTheBoxesForANewOne)
{
    // The charge uses all nine decimals of its column. It must appear in the box in plain digits,
    // not as 1.23e-07.
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, BRANCHIND, LIMIT_PER, TRX_PER, STATUS) "
             "VALUES ('K1', 'Known', 'EAST', 80, 0.000000123, 'INACTIVE')");
    ClientMaster screen(con);
    leaveCode(screen, "k1");
    EXPECT_EQ(screen.Text1->text(), "K1");
    EXPECT_EQ(screen.Text2->text(), "Known");
    EXPECT_EQ(screen.Text3->text(), "EAST");
    EXPECT_EQ(screen.Text8->text(), "80");
    EXPECT_EQ(screen.Text10->text(), "0.000000123");
    EXPECT_EQ(screen.Combo1->currentText(), "INACTIVE");
    EXPECT_EQ(screen.Text4->text(), "") << "a NULL empties its box";

    // Keeping the boxes lets a user enter a new client starting from the values of the one loaded
    // before.
    leaveCode(screen, "NEW9");
    EXPECT_EQ(screen.Text2->text(), "Known") << "an unknown code keeps the boxes";
    EXPECT_EQ(screen.Text3->text(), "EAST");

    // A double-click on a listed client loads it.
    screen.Text2->clear();
    // The name box was emptied just before, so "Known" can only come from a new load.
    screen.Grid1_DblClick(0);
    EXPECT_EQ(screen.Text1->text(), "K1");
    EXPECT_EQ(screen.Text2->text(), "Known");
    // Row 5 is past the only entry but within the twelve rows of the grid. It has no code to load,
    // so the boxes must stay as they are.
    screen.Grid1_DblClick(5); // an empty row
    EXPECT_EQ(screen.Text1->text(), "K1");
}

TEST_P(ClientMasterScreenTest, SaveReportsThenClearsAllButTheLimit)
{
    ClientMaster screen(con);
    screen.show();
    screen.activateWindow();
    // focusWidget() returns null while no window of the application is active, so the focus check
    // below needs this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    BoxRecorder boxes;
    screen.Text1->setText("c7");
    // Only the code is filled in, so the name is the first check to fail. The refusal says which
    // box it concerns, and the screen moves the focus there.
    screen.Command1_Click();
    EXPECT_EQ(boxes.texts(), QStringList({"Validate: Client Name is Missing"}));
    EXPECT_EQ(QApplication::focusWidget(), screen.Text2);

    screen.Text2->setText("Client Seven");
    screen.Text3->setText("HO1");
    screen.Text8->setText("60");
    screen.Text9->setText("4");
    screen.Combo1->setEditText("ACTIVE");
    boxes.boxes.clear();
    screen.Command1_Click();
    EXPECT_EQ(boxes.texts(), QStringList({"Message: Client Master Updated Successfully"}));
    EXPECT_EQ(client("C7")["PAR_NAME"].toString(), "Client Seven");
    EXPECT_EQ(screen.Text1->text(), "");
    EXPECT_EQ(screen.Text2->text(), "");
    EXPECT_EQ(screen.Text9->text(), "");
    EXPECT_EQ(screen.Combo1->currentText(), "");
    EXPECT_EQ(screen.Text8->text(), "60") << "the limit stays for the next client";
    // The new client is listed without any further click, so the screen reads the list again after
    // a save.
    EXPECT_EQ(listedCodes(screen), QStringList({"C7"}));

    // Delete does nothing; Esc closes.
    screen.Command3->click();
    EXPECT_EQ(clients(), 1);
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_FALSE(screen.isVisible());
}

TEST_P(ClientMasterScreenTest, SaveWaitsForARunningRefreshAndHoldsTheTimer)
{
    QTimer timer;
    // The interval of a minute keeps the timer from firing during the test; only whether it is
    // active matters.
    timer.start(60000);
    bool cycleRunning = true;
    // The lambda captures the flag by reference, so changing cycleRunning later changes what the
    // open screen sees.
    ClientMaster screen(con, DeskRefresh(&timer, [&] { return cycleRunning; }));
    screen.Text1->setText("C1");
    screen.Text2->setText("One");
    screen.Text3->setText("B");
    BoxRecorder boxes;
    // While a cycle runs the save gives up with a notice and writes nothing. The boxes keep their
    // text, which is why the second click below succeeds without typing anything again.
    screen.Command1_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Information");
    EXPECT_EQ(clients(), 0);

    cycleRunning = false;
    bool heldDuringSave = false;
    // The timer's state has to be caught while the save is under way, since afterwards it runs
    // again. The success box appears within that time, so this handler takes the reading there,
    // and heldDuringSave stays false if no box comes.
    const auto previous = messages::setHandler([&](const messages::Box&) {
        heldDuringSave = !timer.isActive();
        return true;
    });
    screen.Command1_Click();
    // The handler refers to local variables of this test, so it must not stay installed after they
    // are gone.
    messages::setHandler(previous);
    EXPECT_EQ(clients(), 1);
    EXPECT_TRUE(heldDuringSave);
    EXPECT_TRUE(timer.isActive());
}

// The road of the issue: a new client with branch and limit has its trades
// in the net positions; set INACTIVE, the next rebuild leaves them out.
TEST_P(ClientMasterScreenTest, AnInactiveClientsTradesLeaveTheNetPositions)
{
    // The contract expires a month after the work date, so it is still open on the day the
    // positions are built.
    const QDate day(2024, 1, 5), expiry(2024, 2, 5);
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, MKTLOT, COMULTIPLIER) "
             "VALUES ('FUTCOMGOLD05FEB2024', 'MCX', 'FUTCOM', 'GOLD', ?, 100, 1)",
             {expiry});
    // The trade repeats the exchange, type, symbol, expiry and name of the contract above. Its
    // client code NEWCL1 has no row in PARTYMST yet.
    con.exec("INSERT INTO COTRNMAST (TRN_SLNO, EXCHANGE, TRADENO, TRADE_DATE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, "
             "EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, SECURITYNAME, CLIENTCODE, TRN_QTY, TRADEPRICE, NETPRICE, MULTIPLIER) "
             "VALUES (1, 'MCX', 1, ?, '11', 'FUTCOM', 'GOLD', ?, 0, 'FF', 'FUTCOMGOLD05FEB2024', 'NEWCL1', 300, 61000, "
             "61000, 1)",
             {day, expiry});
    // Each call rebuilds the positions before counting. A change of status does not show in NETPOS
    // by itself, so counting alone would return the old result.
    const auto positions = [&] {
        NetPositionOptions o;
        o.workDate = day;
        BuildNetPositions(con, o);
        return con.scalar("SELECT COUNT(*) FROM NETPOS WHERE CODE = 'NEWCL1'").toInt();
    };

    ClientMaster screen(con);
    BoxRecorder boxes;
    // The code is new, so leaving the box loads nothing. The save stores it as NEWCL1, which is
    // the spelling the trade carries.
    leaveCode(screen, "newcl1");
    screen.Text2->setText("New Client One");
    screen.Text3->setText("NORTH");
    screen.Text8->setText("80");
    screen.Command1_Click();
    EXPECT_EQ(positions(), 1);
    EXPECT_DOUBLE_EQ(client("NEWCL1")["LIMIT_PER"].toDouble(), 80);

    // Found again by the start of its name, loaded, set INACTIVE.
    screen.Option7->click();
    // Setting the text filters the list as typing does, and "new c" finds "New Client One" in
    // spite of the capitals.
    screen.Text7->setText("new c");
    ASSERT_EQ(listedCodes(screen), QStringList({"NEWCL1"}));
    // The first save emptied the name and branch boxes, and a save without them is refused.
    // Loading the client fills them again, so the second save changes the status and keeps the
    // rest.
    screen.Grid1_DblClick(0);
    EXPECT_EQ(screen.Text3->text(), "NORTH");
    screen.Combo1->setCurrentText("INACTIVE");
    screen.Command1_Click();
    EXPECT_EQ(client("NEWCL1")["STATUS"].toString(), "INACTIVE");
    // The trade itself is still in COTRNMAST; only the client's status moves the count from 1 to
    // 0.
    EXPECT_EQ(positions(), 0);
    EXPECT_EQ(boxes.texts(), QStringList(2, "Message: Client Master Updated Successfully"));
}

// The client screens sit under Master; the lookups are opened by name.
TEST_P(ClientMasterScreenTest, ScreensAreRegisteredUnderMasterAndTheLookupsByName)
{
    TestDeskContext desk(con);
    registerMastersScreens(desk);
    // The caption is the menu's wording and need not be the window title: clnt_export is "Client
    // Master Export" here, while its dialog is titled "BF Position Export".
    const struct {
        const char* form;
        const char* caption;
        const char* item;
    } items[] = {{"ClientMaster", "Client Master", "m_clientmaster"},
                 {"brokslab", "Client Brokerage Slabs", "m_brokslab"},
                 {"clnt_export", "Client Master Export", "m_clnt_export"},
                 {"clnt_import", "Client Master Import", "m_clnt_import"}};
    for (const auto& i : items) {
        const ScreenPlace place = desk.placeOf(i.form);
        EXPECT_EQ(place.menu, DeskMenu::Master) << i.form;
        EXPECT_EQ(place.caption, i.caption);
        EXPECT_EQ(place.objectName, i.item);
        EXPECT_TRUE(place.modal);
        const std::unique_ptr<QDialog> screen = desk.make(i.form);
        // The pointer is used on the next line, so a form that could not be made ends the test.
        ASSERT_NE(screen, nullptr) << i.form;
        EXPECT_EQ(screen->objectName(), i.form);
    }
    // These have no menu entry, yet the desk must still be able to make them from their form name.
    for (const char* form : {"clienthelp", "conthelp", "inshelp", "BRHELP", "symbolhelp"}) {
        EXPECT_EQ(desk.placeOf(form).menu, DeskMenu::None) << form;
        const std::unique_ptr<QDialog> lookup = desk.make(form);
        ASSERT_NE(lookup, nullptr) << form;
        EXPECT_EQ(lookup->objectName(), form);
    }
}

// Two desks saving the same new code, and the refresh cycle adding codes
// meanwhile, make one row of it: one desk adds it, the other changes it.
TEST_P(ClientMasterTest, TwoDesksSavingOneNewCodeMakeOneRow)
{
    // Both desks add to this one counter, so it is atomic.
    std::atomic<int> added{0};
    const std::vector<std::string> errors = onTwoDesks([&](Con3& desk, int index) {
        // Each desk saves R0 to R4, which makes ten saves on five codes: five must report an add
        // and five a change. The names differ by desk, but which one is left in the row depends on
        // timing and is not checked.
        for (int round = 0; round < 5; ++round) {
            ClientEntry e = fullEntry();
            e.code = QStringLiteral("R%1").arg(round);
            e.name = QStringLiteral("Desk %1").arg(index);
            const ClientSaveResult r = saveClient(desk, e);
            // Thrown so that a refusal surfaces among the errors checked below and is not mistaken
            // for a change.
            if (r.refusal)
                throw DbError(r.refusal->message);
            added += r.added ? 1 : 0;
        }
    });
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    // The row count alone would not show two desks both claiming to have added the same code; this
    // sum would then exceed 5.
    EXPECT_EQ(added.load(), 5);
    EXPECT_EQ(clients(), 5);
}
