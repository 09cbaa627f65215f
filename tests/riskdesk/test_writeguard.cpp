/*
 * Proves that the refresh cycle and each listed write keep out of each other's way. The fixture
 * holds a table of entries, each knowing how to open its screen, start its write and, where
 * needed, make that write fail. One test walks the table with a single window: it first tries the
 * write while a cycle is writing, then asks for a cycle while the write is under way. The entries
 * share one database, so their order matters and what one changes the next one finds.
 */
#include "daystart/ui/data_ref.h"
#include "daystart/ui/finimp.h"
#include "foundation/ui/capsedit.h"
#include "margin/dailymargin/ui/marginbenmaster.h"
#include "margin/riskfiles/ui/frmriskparamfile.h"
#include "margin/ui/expomgnper.h"
#include "masters/ui/clientmaster.h"
#include "masters/ui/impsett.h"
#include "masters/ui/parameter.h"
#include "masters/ui/timesett.h"
#include "positions/ui/ps03imp.h"
#include "prices/ui/clos_imp.h"
#include "prices/ui/contimp.h"
#include "prices/ui/pricesscreens.h"
#include "prices/ui/rateentry.h"
#include "riskdesk/ui/depositstrippanel.h"
#include "riskdesk/ui/expalert.h"
#include "riskdesk/ui/mainwindow.h"
#include "tests/riskdesk/cyclewait.h"
#include "tests/riskdesk/deskfixture.h"

#include <QComboBox>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Builds the full text of the expected box. With "save the rates" it ends in "is under way: save
// the rates again when it has finished."
QString refusal(const QString& retry)
{
    return QStringLiteral("Information: A refresh is under way: %1 again when it has finished.").arg(retry);
}

} // namespace

// Every screen and command that writes passes the one write guard of the
// window: while the refresh cycle writes, the write is refused with the same
// box everywhere; while the write is under way, no cycle starts (one asked
// for meanwhile starts once the write is over).
class WriteGuardTest : public DeskTest {
protected:
    // The local QFile closes when the function returns, which flushes the text before a screen
    // opens the path.
    QString file(const QString& name, const QByteArray& text)
    {
        QFile f(tempPath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }

    // One entry of the table. The test calls `open` once and `write` twice, first to be refused
    // and then to go through the guard; the optional members serve the second call only.
    struct WritingScreen {
        const char* what;
        // Completes the refusal text, so it has to match the wording that the window uses for this
        // write word for word.
        QString retry;
        // The screen, ready to write (none: the window writes itself).
        std::function<std::unique_ptr<QDialog>(Main&)> open;
        // Gets a null dialog where `open` returns none; those entries work on the window alone.
        std::function<void(QDialog*, Main&)> write;
        // Calls `during` while the write holds the guard; unset: at the
        // first box the write shows.
        std::function<void(QDialog*, const std::function<void()>& during)> whileWriting;
        // Makes the write fail inside the guard (so that it shows a box
        // there), and mends it again.
        std::function<void()> breakWrite;
        // Has to undo `breakWrite` fully, because later entries use the same database: two of them
        // rename IMPFILES.
        std::function<void()> mendWrite;
    };

    // Some of the functions capture `this`, so the returned table must not outlive the fixture.
    // Files and rows that an entry needs are made in its `open`, apart from the shared empty file.
    std::vector<WritingScreen> screens()
    {
        // Captured by value below, since the functions run after this one has returned.
        const QString emptyFile = file("empty.txt", "");
        return {
            {"Closing Rate Entry", "save the rates",
             [](Main& w) {
                 // The plain pointer goes into a unique_ptr, which deletes the screen at the end
                 // of its pass through the loop.
                 return std::unique_ptr<QDialog>(
                     storedRatesScreen(w.connection(), w.desk(), w.refreshForWrites(), &w));
             },
             [](QDialog* s, Main&) { static_cast<rateentry*>(s)->Command2_Click(); }},
            {"Contract Master Import", "import the file",
             [emptyFile](Main& w) {
                 // Built as its own type so that its fields can be filled, then moved into a
                 // QDialog pointer. The `write` function casts back to the same type, so the two
                 // must be changed together.
                 auto s = std::make_unique<contimp>(w.connection(), w.desk(), w.refreshForWrites(), &w);
                 s->Text1->setText("05-01-2024");
                 s->Text2->setText(emptyFile);
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<contimp*>(s)->Command2_Click(); }},
            {"Closing Price Import", "import the file",
             [](Main& w) {
                 auto s = std::make_unique<clos_imp>(w.connection(), w.refreshForWrites(), &w);
                 s->Combo1->setCurrentText("NCDEX");
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<clos_imp*>(s)->Command2_Click(); }},
            {"Financial Import", "import the file",
             [emptyFile](Main& w) {
                 auto s = std::make_unique<finImp>(w.connection(), w.refreshForWrites(), &w);
                 s->Text1->setText("05-01-2024");
                 s->Text2->setText(emptyFile);
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<finImp*>(s)->Command1_Click(); }},
            {"Parameters", "save the parameters",
             [](Main& w) { return std::unique_ptr<QDialog>(std::make_unique<Parameter>(w, &w)); },
             [](QDialog* s, Main&) { static_cast<Parameter*>(s)->Command1_Click(); }},
            {"Import Settings", "save the setting",
             [](Main& w) {
                 // With IMPFILES renamed away the save fails and shows a box, which gives the test
                 // its moment inside the write. The empty braces leave `whileWriting` unset, so
                 // that first box is used.
                 auto s = std::make_unique<imp_sett>(w.connection(), w.refreshForWrites(), &w);
                 s->Text1->setText("/feed/trades.csv");
                 s->Text2->setText("5");
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<imp_sett*>(s)->Command4_Click(); }, {},
             [this] { con.exec("ALTER TABLE IMPFILES RENAME TO IMPFILES_AWAY"); },
             [this] { con.exec("ALTER TABLE IMPFILES_AWAY RENAME TO IMPFILES"); }},
            {"Show Time Settings", "save the setting",
             [](Main& w) {
                 // Uses the same renaming of IMPFILES as the entry above, and so depends on that
                 // entry having put the table back.
                 auto s = std::make_unique<time_sett>(w.connection(), w.refreshForWrites(), &w);
                 s->Text1->setText("5");
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<time_sett*>(s)->Command4_Click(); }, {},
             [this] { con.exec("ALTER TABLE IMPFILES RENAME TO IMPFILES_AWAY"); },
             [this] { con.exec("ALTER TABLE IMPFILES_AWAY RENAME TO IMPFILES"); }},
            {"Deposit strip", "save the deposit", [](Main&) { return std::unique_ptr<QDialog>(); },
             [](QDialog*, Main& w) { w.depositStrip().save(1); }},
            {"Save Same Day Margin", "save the same day margin", [](Main&) { return std::unique_ptr<QDialog>(); },
             [](QDialog*, Main& w) { w.Command3_Click(); }, {},
             [this] { con.exec("ALTER TABLE SYMBOLMARGIN RENAME TO SYMBOLMARGIN_AWAY"); },
             [this] { con.exec("ALTER TABLE SYMBOLMARGIN_AWAY RENAME TO SYMBOLMARGIN"); }},
            {"Start Update", "start the update", [](Main&) { return std::unique_ptr<QDialog>(); },
             [](QDialog*, Main& w) { w.m_update_Click(); }},
            {"Expiry Alert", "save the dates",
             [](Main& w) {
                 // The test never shows the dialog, so the load step is called by hand before the
                 // write.
                 auto s = std::make_unique<ExpAlert>(w.connection(), w.refreshForWrites(), &w);
                 s->Form_Load();
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<ExpAlert*>(s)->Command1_Click(); }},
            {"Exposure Margin % Entry", "save the percentages",
             [](Main& w) {
                 return std::unique_ptr<QDialog>(
                     std::make_unique<ExpoMgnPer>(w.connection(), w.refreshForWrites(), &w));
             },
             [](QDialog* s, Main&) { static_cast<ExpoMgnPer*>(s)->Command1_Click(); }},
            {"Symbol Master (Margin Benefit)", "save the pair",
             [](Main& w) {
                 auto s = std::make_unique<MarginBenMaster>(w.connection(), w.refreshForWrites(), &w);
                 s->Form_Load();
                 s->Text1->setText("GOLD");
                 s->Text2->setText("1");
                 s->Text3->setText("SILVER");
                 s->Text4->setText("2");
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<MarginBenMaster*>(s)->Command1_Click(); }},
            {"Risk Parameters Import", "import the file",
             [this](Main& w) {
                 auto s = std::make_unique<FrmRiskParamFile>(w.connection(), w.desk().WorkDate,
                                                             w.refreshForWrites(), &w);
                 s->Form_Load();
                 // The file is written when the screen opens, with one data row, so the import has
                 // something to read.
                 s->Text2->setText(file("ncdex.csv", "12-01-2024,C001,1,x,1,1\n"));
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<FrmRiskParamFile*>(s)->Command6_Click(); }},
            {"Position File Import", "import the positions",
             [this](Main& w) {
                 // The position row below names this contract, with the same symbol and the expiry
                 // 5 February 2024, so the contract has to be stored before the import runs. The
                 // row stays in the database for the entries that follow.
                 con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, MKTLOT, "
                          "COMULTIPLIER) VALUES ('FUTCOMGOLD05FEB2024', 'TAVRO', 'FUTCOM', 'GOLD', ?, 5, 2)",
                          {QDate(2024, 2, 5)});
                 // Only the refresh member is set; the rest of the context keeps its defaults.
                 PositionImportContext context;
                 context.refresh = w.refreshForWrites();
                 auto s = std::make_unique<PS03Imp>(w.connection(), context, &w);
                 s->Combo1->setCurrentText("TAVRO");
                 s->Option2->setChecked(true);
                 s->Text1->setText(file("positions.csv", "C1,FUTCOM,GOLD,05-FEB-2024,FUTCOMGOLD05FEB2024,-15,700.5,,\n"));
                 return std::unique_ptr<QDialog>(std::move(s));
             },
             [](QDialog* s, Main&) { static_cast<PS03Imp*>(s)->Command2_Click(); },
             // Its boxes come after the write: the count it shows comes during it.
             [](QDialog* s, const std::function<void()>& during) {
                 // The first change of Text2 calls `during`. The connection ends after one signal,
                 // and it also ends with the dialog because `s` is its context object.
                 QObject::connect(static_cast<PS03Imp*>(s)->Text2, &QLineEdit::textChanged, s, [during] { during(); },
                                  Qt::SingleShotConnection);
             }},
            {"Client Master", "save the client",
             [](Main& w) { return std::unique_ptr<QDialog>(std::make_unique<ClientMaster>(w.connection(), w.refreshForWrites(), &w)); },
             [](QDialog* s, Main&) { static_cast<ClientMaster*>(s)->Command1_Click(); }},
            // Last: its wipe empties the day's tables.
            {"Data Refresh", "start the data refresh",
             [](Main& w) {
                 return std::unique_ptr<QDialog>(std::make_unique<Data_Ref>(w.connection(), w.refreshForWrites(),
                                                                            QDate::currentDate(), &w));
             },
             [](QDialog* s, Main&) { static_cast<Data_Ref*>(s)->Command1_Click(); }},
        };
    }
};
INSTANTIATE_DB_TEST(WriteGuardTest);

TEST_P(WriteGuardTest, EveryWriteTakesItsTurnWithTheCycle)
{
    // One window serves all entries, so each half of the loop has to leave no cycle running for
    // the next.
    Main w;
    ASSERT_TRUE(w.Form_Load(settings()));
    for (const WritingScreen& s : screens()) {
        SCOPED_TRACE(s.what);
        // Null for the entries that write from the window itself.
        const std::unique_ptr<QDialog> screen = s.open(w);

        // The cycle has started and writes (it has not yet had the window's
        // answer to its first question): the write is refused.
        {
            // The inner block ends the recorder before the second half installs its own box
            // handler.
            BoxRecorder boxes;
            w.Command1_Click();
            // Without a cycle that is really writing, the write would go through and the refusal
            // below would prove nothing.
            ASSERT_TRUE(w.refreshCycleWriting());
            s.write(screen.get(), w);
            // Compares the whole list, so a second box or an error box beside the refusal fails
            // the test too.
            EXPECT_EQ(boxes.texts(), QStringList{refusal(s.retry)});
            // Brings the cycle to its end; otherwise the second half would find the guard still
            // taken.
            ASSERT_TRUE(finishCycle(w));
        }

        // The write is under way: "Show" starts no cycle until it is over.
        {
            // Created after the first cycle has finished, so that one is not mistaken for the
            // cycle asked for below.
            QSignalSpy cycles(&w, &Main::refreshCycleEnded);
            // Counts the calls of `during`. A write may show several boxes, but only the first one
            // asks for a cycle.
            int asked = 0;
            bool cycleDuringWrite = false;
            const auto during = [&] {
                if (asked++ > 0)
                    return;
                w.Command1_Click();
                // Read straight after the click, while the write is still on the stack: a cycle
                // that started at once would show here.
                cycleDuringWrite = w.refreshCycleRunning();
            };
            // The handler refers to locals of this block, so the previous one has to be put back
            // before the block ends.
            const auto previous = messages::setHandler([&](const messages::Box&) {
                if (!s.whileWriting)
                    during();
                return true;
            });
            // Connected before the write starts, or the change it waits for would be missed.
            if (s.whileWriting)
                s.whileWriting(screen.get(), during);
            // Done only now: in the first half the write is refused and needs no failure to show a
            // box.
            if (s.breakWrite)
                s.breakWrite();
            s.write(screen.get(), w);
            // Mended before the wait below, so that the cycle run there and the later entries find
            // the table in place.
            if (s.mendWrite)
                s.mendWrite();
            // If nothing called `during`, `cycleDuringWrite` would still be false and the next
            // check would pass without testing anything.
            EXPECT_EQ(asked > 0, true);
            EXPECT_FALSE(cycleDuringWrite);
            // Waiting runs the event loop, which the postponed cycle needs to make progress; the
            // limit is two minutes.
            EXPECT_TRUE(cycles.wait(120000)) << "the cycle asked for during the write ran after it";
            messages::setHandler(previous);
        }
    }
}
