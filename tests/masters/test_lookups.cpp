/*
 * Runs the lookup dialogs against a small set of clients, contracts and branches, checking what
 * each one lists, how typing narrows it and how a pick is made. A lookup reads its filters from a
 * LookupVariables object and writes the pick back to the same object, so a value left by one
 * lookup can filter the next. Most tests therefore look at those variables after the dialog is
 * gone. The last two tests go through the callers' entry points, the F3 key in a text box and
 * showLookup.
 */
#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/gridmodel.h"
#include "masters/ui/lookup.h"
#include "tests/masters/mastersfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using masters::ui::Lookup;
using masters::ui::LookupVariables;
using Form = Lookup::Form;

class LookupTest : public MastersTest {
protected:
    // The base SetUp comes first because the inserts below go through the fixture's connection.
    // The rows are chosen so that each filter has something to keep and something to drop.
    void SetUp() override
    {
        MastersTest::SetUp();
        const auto client = [&](const char* code, const QVariant& name) {
            con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, GROUPCLIENT, GROUPCODE) VALUES (?, ?, 'G1', 'Sundry')",
                     {code, name});
        };
        client("C1", "ABC Traders");
        client("C2", "abc lower");
        client("C3", "ABZ Metals");
        // A client without a name: it appears in the full list, but no typed prefix can match it.
        client("C4", QVariant(QMetaType::fromType<QString>()));
        // Builds the contract name from its parts, so GOLD expiring on 5 January 2024 becomes
        // FUTCOMGOLD05JAN2024.
        const auto contract = [&](const QVariant& exchange, const char* symbol, const QDate& expiry, double multiplier) {
            con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COMULTIPLIER, "
                     "PRICEUNIT, DELVUNIT, MKTLOT) VALUES (?, ?, 'FUTCOM', ?, ?, ?, 'KGS', 'KGS', 10)",
                     {"FUTCOM" + QString(symbol) + expiry.toString("ddMMMyyyy").toUpper(), exchange, symbol, expiry,
                      multiplier});
        };
        contract("MCX", "GOLD", QDate(2024, 1, 5), 100);
        contract("MCX", "GOLD", QDate(2024, 2, 5), 100);
        contract("MCX", "SILVER", QDate(2024, 2, 5), 30.5);
        contract("NCDEX", "GUAR", QDate(2024, 2, 20), 1);
        // A contract with a NULL exchange. The instrument and symbol lists show XX, while the
        // contract list leaves it out even when no exchange is asked for.
        contract(QVariant(QMetaType::fromType<QString>()), "XX", QDate(2024, 2, 20), 1);
        // The three branches differ in ACTIVE, and the branch list is expected to show them all,
        // whatever the flag holds.
        for (const auto& [code, name, active] : {std::tuple{"N1", "North", "Y"}, std::tuple{"N2", "North 2", "N"},
                                                  std::tuple{"S1", "South", ""}})
            con.exec("INSERT INTO BRANCHMST (CODE, NAME, ACTIVE) VALUES (?, ?, ?)", {code, name, active});
    }

    // Column `column` of every listed row, sorted.
    static QStringList listed(const Lookup& lookup, int column)
    {
        QStringList out;
        for (int r = 0; r < lookup.list->entryCount(); ++r)
            out << lookup.list->text(r, column);
        // Sorting makes the comparison independent of the order in which the database returns the
        // rows.
        out.sort();
        return out;
    }
    // The listed row whose column holds `text`.
    static int rowOf(const Lookup& lookup, int column, const QString& text)
    {
        // Gives the first match, or -1 when nothing matches; callers pass the result straight on
        // as a row number.
        for (int r = 0; r < lookup.list->entryCount(); ++r)
            if (lookup.list->text(r, column) == text)
                return r;
        return -1;
    }
};
INSTANTIATE_DB_TEST(LookupTest);

// Each lookup's list before and after typing: the search column and how much of it counts.
TEST_P(LookupTest, ListsNarrowByACaseSensitivePrefix)
{
    // The column compared need not be the one searched. Clients are searched by name but compared
    // by code, so "AB" keeps C1 and C3 while "ab" keeps only C2. Contracts are matched on the part
    // after FUTCOM, which is why "GO" finds FUTCOMGOLD05FEB2024 and "FUT" finds nothing. An empty
    // exchange or expiry does not filter on that value, though the expiry still decides what is
    // listed when it is given.
    const struct {
        Form form;
        QString exchange, expiry;
        QString caption;
        int column; // the column compared
        QStringList first;
        QString typed;
        QStringList narrowed;
    } cases[] = {
        {Form::clienthelp, "", "", "Client List", 2, {"C1", "C2", "C3", "C4"}, "AB", {"C1", "C3"}},
        {Form::clienthelp, "", "", "Client List", 2, {"C1", "C2", "C3", "C4"}, "ab", {"C2"}},
        {Form::conthelp, "MCX", "05-02-2024", "Contract Help", 0,
         {"FUTCOMGOLD05FEB2024", "FUTCOMSILVER05FEB2024"}, "GO", {"FUTCOMGOLD05FEB2024"}},
        {Form::conthelp, "", "", "Contract Help", 0,
         {"FUTCOMGOLD05FEB2024", "FUTCOMGOLD05JAN2024", "FUTCOMGUAR20FEB2024", "FUTCOMSILVER05FEB2024"}, "G",
         {"FUTCOMGOLD05FEB2024", "FUTCOMGOLD05JAN2024", "FUTCOMGUAR20FEB2024"}},
        {Form::conthelp, "", "", "Contract Help", 0,
         {"FUTCOMGOLD05FEB2024", "FUTCOMGOLD05JAN2024", "FUTCOMGUAR20FEB2024", "FUTCOMSILVER05FEB2024"}, "FUT", {}},
        {Form::inshelp, "", "", "Instrument Help", 2, {"GOLD", "GOLD", "GUAR", "SILVER", "XX"}, "SI", {"SILVER"}},
        {Form::BRHELP, "", "", "Branch List", 1, {"N1", "N2", "S1"}, "N", {"N1", "N2"}},
        {Form::symbolhelp, "", "", "Symbol Help", 0, {"GOLD", "GUAR", "SILVER", "XX"}, "G", {"GOLD", "GUAR"}},
    };
    for (const auto& c : cases) {
        // Fresh variables for each case keep one case's filters out of the next. They are declared
        // before the lookup, so they outlive it.
        LookupVariables vars;
        vars.v_exch = c.exchange;
        vars.v_expdate = c.expiry;
        Lookup lookup(c.form, con, vars);
        SCOPED_TRACE(Lookup::formName(c.form).toStdString() + " " + c.typed.toStdString());
        EXPECT_EQ(lookup.windowTitle(), c.caption);
        EXPECT_EQ(lookup.objectName(), Lookup::formName(c.form));
        EXPECT_EQ(listed(lookup, c.column), c.first);
        lookup.Text1->setText(c.typed);
        EXPECT_EQ(listed(lookup, c.column), c.narrowed);
    }
}

TEST_P(LookupTest, ClientListPicksFromTheBlankColumnAndItsCloseButtonClearsTheCode)
{
    LookupVariables vars;
    {
        Lookup lookup(Form::clienthelp, con, vars);
        EXPECT_EQ(lookup.list->heading(1), "Account Description");
        EXPECT_EQ(lookup.list->heading(2), "A/c Code");
        EXPECT_EQ(lookup.list->heading(4), "Account Group");
        // Typed as it stands: no capitals, and Enter goes nowhere.
        QTest::keyClicks(lookup.Text1, "abc");
        EXPECT_EQ(lookup.Text1->text(), "abc");
        lookup.Text1->setText("ABC");
        // "ABC" leaves only ABC Traders, so row 0 is C1. Only the blank first column picks; the
        // name column does not.
        lookup.Grid1_Click(0, 1);
        EXPECT_FALSE(lookup.picked()) << "a click on the name does not pick";
        lookup.Grid1_Click(0, 0);
        EXPECT_TRUE(lookup.picked());
        EXPECT_EQ(lookup.result(), QDialog::Accepted);
    }
    EXPECT_EQ(vars.v_client, "C1");
    EXPECT_EQ(vars.v_clname, "ABC Traders");
    {
        // Uses the same variables as the pick above, so the C1 left there shows whether closing
        // clears it.
        Lookup lookup(Form::clienthelp, con, vars);
        lookup.Command1->click();
        EXPECT_FALSE(lookup.picked());
    }
    EXPECT_EQ(vars.v_client, "");
    EXPECT_EQ(vars.v_clname, "ABC Traders") << "the name stays";
}

// The results of the other lookups stay as they were when the form is closed.
TEST_P(LookupTest, OtherLookupsPickTheirValuesAndKeepThemOnClose)
{
    LookupVariables vars;
    {
        Lookup lookup(Form::inshelp, con, vars);
        // The row is searched for, as the test does not rely on the order of the list.
        const int silver = rowOf(lookup, 2, "SILVER");
        EXPECT_EQ(lookup.list->text(silver, 3), "05-02-2024");
        // The list shows dates as day-month-year and the multiplier with four decimals, so 30.5 is
        // shown as 30.5000.
        EXPECT_EQ(lookup.list->text(silver, 4), "30.5000");
        lookup.Grid1_Click(silver, 2);
        EXPECT_FALSE(lookup.picked());
        lookup.Grid1_Click(silver, 0);
    }
    EXPECT_EQ(vars.V_symbol, "SILVER");
    EXPECT_EQ(vars.v_expdate, "05-02-2024");
    {
        Lookup lookup(Form::BRHELP, con, vars);
        // Real key presses are needed here, since the box turns typed letters into capitals. The S
        // then leaves South as the only row, so row 0 is S1.
        QTest::keyClicks(lookup.Text1, "s");
        EXPECT_EQ(lookup.Text1->text(), "S");
        lookup.Grid1_Click(0, 0);
    }
    EXPECT_EQ(vars.v_brcode, "S1");
    {
        vars.v_exch = "MCX";
        // The instrument pick left 05-02-2024 in the expiry. Without clearing it the contract list
        // would be filtered to that day and the January contract would be missing.
        vars.v_expdate.clear();
        Lookup lookup(Form::conthelp, con, vars);
        lookup.Grid1_Click(0, 0);
        EXPECT_FALSE(lookup.picked()) << "a single click only selects";
        lookup.Grid1_DblClick(rowOf(lookup, 0, "FUTCOMGOLD05JAN2024"));
    }
    EXPECT_EQ(vars.v_cont, "FUTCOMGOLD05JAN2024");
    // These lookups share the variables already filled above, so an unwanted clearing on close
    // would show in the checks that follow.
    for (Form form : {Form::conthelp, Form::inshelp, Form::BRHELP}) {
        Lookup lookup(form, con, vars);
        lookup.Command1->click();
    }
    EXPECT_EQ(vars.v_cont, "FUTCOMGOLD05JAN2024");
    EXPECT_EQ(vars.V_symbol, "SILVER");
    EXPECT_EQ(vars.v_brcode, "S1");
}

// The two one-column lookups also pick by Enter in the list; the symbol list
// has no close button and Esc leaves it open.
TEST_P(LookupTest, EnterInTheListPicksAndTheSymbolListHasNoCloseButton)
{
    LookupVariables vars;
    Lookup symbols(Form::symbolhelp, con, vars);
    EXPECT_EQ(symbols.Command1, nullptr);
    symbols.show();
    symbols.activateWindow();
    // Focus and key handling depend on an active window, so the test stops here if it cannot get
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&symbols));
    // A plain QDialog closes on Esc, so staying visible shows that this form treats the key
    // differently.
    QTest::keyClick(&symbols, Qt::Key_Escape);
    EXPECT_TRUE(symbols.isVisible());
    QTest::keyClicks(symbols.Text1, "si");
    EXPECT_EQ(symbols.Text1->text(), "SI");
    QTest::keyClick(symbols.Text1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), symbols.Grid1) << "Enter moves on to the list";
    // Typing SI left one row, so the first entry is SILVER. It is made current explicitly because
    // Enter acts on the current row.
    symbols.Grid1->setCurrentIndex(symbols.list->index(0, 0));
    QTest::keyClick(symbols.Grid1, Qt::Key_Return);
    EXPECT_TRUE(symbols.picked());
    EXPECT_EQ(vars.V_symbol, "SILVER");
}

// A box offers its lookup with F3 and takes the picked value.
TEST_P(LookupTest, F3InABoxOpensTheLookupAndTakesThePick)
{
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    LookupVariables vars;
    vars.v_client = "OLD";
    int prepared = 0, picked = 0;
    // The first callback runs each time F3 opens the lookup, the second only after a pick. The
    // counts below end at 2 and 1 for one pick and one close.
    masters::ui::openWithF3(
        box, Form::clienthelp, con, vars, [&] { ++prepared; }, [&] { ++picked; });
    window.show();
    box->setFocus();

    // Queued before the key press because the lookup is modal and keeps keyClick from returning.
    // The timer fires inside the lookup's own event loop and finds it as the active modal widget.
    QTimer::singleShot(0, [] {
        auto* lookup = qobject_cast<Lookup*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        lookup->Text1->setText("ABZ");
        lookup->Grid1_Click(0, 0);
    });
    QTest::keyClick(box, Qt::Key_F3);
    // The box receives the client code, while the name goes only into the variables.
    EXPECT_EQ(box->text(), "C3");
    EXPECT_EQ(vars.v_clname, "ABZ Metals");
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(picked, 1);

    // Closed without a pick: the box keeps its text.
    QTimer::singleShot(0, [] {
        auto* lookup = qobject_cast<Lookup*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        lookup->Command1->click();
    });
    QTest::keyClick(box, Qt::Key_F3);
    // Closing has emptied v_client, yet the box still shows C3, so the box is written only when
    // something was picked.
    EXPECT_EQ(box->text(), "C3");
    EXPECT_EQ(vars.v_client, "");
    EXPECT_EQ(prepared, 2);
    EXPECT_EQ(picked, 1);
}

TEST_P(LookupTest, AListThatCannotBeReadIsReported)
{
    LookupVariables vars;
    // There is no 31 February, so the expiry filter cannot be turned into a date. The caller gets
    // false and one message box, with no exception to handle.
    vars.v_expdate = "31-02-2024";
    BoxRecorder boxes;
    EXPECT_FALSE(masters::ui::showLookup(Form::conthelp, con, vars, nullptr));
    EXPECT_EQ(boxes.texts(), QStringList({"Error: 31-02-2024 is not a date"}));
}
