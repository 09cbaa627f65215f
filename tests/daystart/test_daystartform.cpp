#include "daystart/ui/daystart.h"
#include "daystart/ui/daystartscreens.h"
#include "foundation/con3.h"
#include "foundation/functions.h"
#include "tests/daystart/depositfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>

class DayStartFormTest : public DepositTest {
protected:
    void SetUp() override
    {
        DepositTest::SetUp();
        if (HasFatalFailure())
            return;
        registerDayStartScreens(ctx);
        ctx.desk().WorkDate = "17-05-2024";
        ctx.desk().settings.ComLink = "BOFFICE";
        ctx.desk().LinkSchema = "SYSADM";
        ctx.desk().SchemaOwner = "SYSADM";
    }
    std::unique_ptr<DayStart> screen()
    {
        std::unique_ptr<DayStart> s(
            dynamic_cast<DayStart*>(ctx.makeAt("DayStart", DeskMenu::Process, "m_daystart").release()));
        return s;
    }
    qint64 count(const QString& sql)
    {
        QSqlQuery q = con.exec(sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    TestDeskContext ctx{con};
};

INSTANTIATE_DB_TEST(DayStartFormTest);

TEST_P(DayStartFormTest, CheckInputsNamesTheFirstMissingFileAndFocusesItsBox)
{
    struct Case {
        const char* what;
        std::function<void(DayStart&)> set;
        const char* message; // empty: passes
        const char* focus;
    } cases[] = {
        {"every path empty", [](DayStart&) {}, "MCX Contract Master File is Missing", "Text1"},
        {"mcx given", [](DayStart& s) { s.Text1->setText("a"); }, "NCDEX Contract Master File is Missing", "Text2"},
        {"contracts given",
         [](DayStart& s) {
             s.Text1->setText("a");
             s.Text2->setText("b");
         },
         "UserID File is Missing", "Text10"},
        {"user ids from the back office",
         [](DayStart& s) {
             s.Text1->setText("a");
             s.Text2->setText("b");
             s.Check17->setChecked(true);
         },
         "Deposit File is Missing", "Text9"},
        {"blanks count as a path, BO waives the deposit file",
         [](DayStart& s) {
             s.Text1->setText(" ");
             s.Text2->setText(" ");
             s.Text10->setText(" ");
             s.Check14->setChecked(true);
         },
         "", ""},
        {"unticked rows need nothing",
         [](DayStart& s) {
             for (QCheckBox* b : {s.Check1, s.Check2, s.Check11, s.Check10})
                 b->setChecked(false);
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        auto s = screen();
        ASSERT_TRUE(s);
        s->show();
        QApplication::setActiveWindow(s.get());
        c.set(*s);
        const bool ok = s->CheckInputs();
        EXPECT_EQ(ok, !*c.message);
        if (*c.message) {
            EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Validate: ") + c.message});
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.focus);
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST_P(DayStartFormTest, SelectAllTogglesByItsCaption)
{
    auto s = screen();
    ASSERT_TRUE(s);
    const QList<QCheckBox*> ticks{s->Check1, s->Check2, s->Check3, s->Check11, s->Check10, s->Check7,
                                  s->Check6, s->Check9, s->Check8};
    for (QCheckBox* b : ticks)
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    s->Command14->click();
    EXPECT_EQ(s->Command14->text(), "Unchecked");
    for (QCheckBox* b : ticks)
        EXPECT_TRUE(b->isChecked());
    s->Command14->click();
    EXPECT_EQ(s->Command14->text(), "Select All");
    for (QCheckBox* b : ticks)
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(s->Check22->isChecked());
    EXPECT_TRUE(s->Check18->isChecked());
}

TEST_P(DayStartFormTest, ARunMarksEachRowAndABrokenFileFailsItsRowOnly)
{
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS) VALUES ('MCX', '11')");
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE) VALUES ('KEEP', 'NCDEX')");
    boClient("A", "Sundry Debtors/Creditors");
    boLedger("A", "MCX", 1000, 0, {}, workDate);
    const QString expiry =
        QLocale::c().toString(GetServerDate(con).addDays(10), QStringLiteral("dd-MMM-yyyy")).toUpper();
    QStringList mcx(50);
    mcx[0] = "FUTCOM";
    mcx[4] = "GOLD";
    mcx[9] = expiry;
    mcx[18] = "100";
    mcx[48] = "1";
    mcx[49] = "1";

    auto s = screen();
    ASSERT_TRUE(s);
    s->Text1->setText(writeFile("mcx.csv", mcx.join(',').toUtf8() + "\n"));
    s->Text2->setText(writeFile("ncdex.csv", "FUTCOM,GUAR\n"));
    s->Text10->setText(writeFile("ids.txt", "MCX,U1,A,,ST,OWN\n"));
    s->Check14->setChecked(true);
    BoxRecorder boxes;
    s->Command2->click();

    EXPECT_EQ(boxes.texts().last(), "Message: Tasks Completed");
    for (auto [label, text] : {std::pair{s->Label37, "OK"}, {s->Label10, "OK"}, {s->Label11, "X"},
                               {s->Label32, "OK"}, {s->Label31, "OK"}}) {
        EXPECT_TRUE(label->isVisibleTo(s.get())) << label->objectName().toStdString();
        EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
    }
    EXPECT_EQ(s->status->text(), "1");
    EXPECT_EQ(s->Label35->text(), "1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM COTRNMAST"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COCONTRACTS WHERE EXCHANGE = 'MCX'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COCONTRACTS WHERE EXCHANGE = 'NCDEX'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COBRANCHFILE WHERE IDNAME = 'OWN'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARTYTRN"), 1);
}
