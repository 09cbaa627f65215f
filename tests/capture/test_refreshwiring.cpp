/*
 * Tests the path from a refresh cycle through the trade file readers to what the user is shown.
 * RefreshCycle takes its settings from a Desk, stores trades through the connection and hands each
 * CaptureResult to a RefreshHost; here a recording host stands in for the window. The last test
 * takes the other end and gives a result straight to the real main window, to check the message
 * box and the list of missing contracts.
 */
#include "foundation/context/desk.h"
#include "riskdesk/ui/dmarcode.h"
#include "riskdesk/ui/mainwindow.h"
#include "riskdesk/refreshcycle.h"
#include "tests/capture/capturefixture.h"
#include "tests/support/boxrecorder.h"

#include <QApplication>
#include <QTableWidget>
#include <QTimer>
#include <vector>

namespace {

const QString kGold = "FUTCOMGOLD05FEB2024";

// Keeps the results of all cycles run with it, so a second cycle's result is found at index 1. The
// other calls do nothing or give a fixed answer, so no window is needed.
struct RecordingHost : RefreshHost {
    std::vector<CaptureResult> results;
    bool showSavedDataOnly() const override { return false; }
    CycleBoxes cycleBoxes() const override { return {}; }
    void stopRefreshTimer() override {}
    void displayStoredData(const DisplayData&) override {}
    void showCaptureResult(const CaptureResult& result) override { results.push_back(result); }
    void showCycleMessage(const CycleMessage&) override {}
    bool showClosingRateEntry() override { return true; }
};

} // namespace

class RefreshWiringTest : public CaptureTest {
protected:
    // Only the MCX reader is on, and in its usual format: there a trade without contract holds the
    // file back, whereas the other format copies it with an empty quantity.
    Desk deskReadingMcx(const QString& tradeFile)
    {
        Desk desk;
        desk.WorkDate = "05-01-2024";
        desk.settings.McxEnabled = "Y";
        desk.settings.NcdexEnabled = "N";
        desk.settings.TavroEnabled = "N";
        desk.settings.McxOtherFormat = "N";
        desk.settings.CtclIdFlag = "N";
        desk.settings.McxTradeFile = tradeFile;
        desk.settings.McxMemberId = "M1";
        desk.settings.ProCode = "PRO";
        return desk;
    }
};
INSTANTIATE_DB_TEST(RefreshWiringTest);

TEST_P(RefreshWiringTest, EachCycleReadsTheTradeFileAndHandsOnWhatToShow)
{
    addContract("MCX", kGold, 100);
    Desk desk = deskReadingMcx(writeFile("mcx.csv", {mcxLine()}));
    // The cycle works on this same Desk and writes its step number there, so the Desk has to
    // outlive it.
    RefreshCycle cycle(con, desk);
    cycle.setLoaderFolder(tempPath("loader"));
    RecordingHost host;

    cycle.run(host);
    EXPECT_EQ(tradeCount("MCX"), 1);
    ASSERT_EQ(host.results.size(), 1u);
    EXPECT_EQ(host.results[0].exchange, "MCX");
    EXPECT_TRUE(host.results[0].missingContracts.isEmpty());

    // The file grows by a trade in a contract the master lacks: nothing more is
    // stored, and the window is told which contract is missing.
    writeFile("mcx.csv", {mcxLine(), mcxLine({{1, "102"}, {5, "SILVER"}})});
    cycle.run(host);
    ASSERT_EQ(host.results.size(), 2u);
    EXPECT_EQ(host.results[1].missingContracts, QStringList{"FUTCOMSILVER05FEB2024"});
    EXPECT_TRUE(host.results[1].message.has_value());
    EXPECT_EQ(tradeCount("MCX"), 1);

    // Once the master has it, the next cycle stores it.
    addContract("MCX", "FUTCOMSILVER05FEB2024", 30);
    cycle.run(host);
    // The file was not written again: the trade stored by the first cycle is passed over and 102
    // is added, which makes 2.
    EXPECT_EQ(tradeCount("MCX"), 2);
}

TEST_P(RefreshWiringTest, AFailingReaderEndsTheCycleUnderItsStep)
{
    Desk desk = deskReadingMcx(tempPath("no-such-file.csv"));
    // With MCX off, the first reader to run is TAVRO. Its path is set but leads to no file, which
    // throws; an empty path would only give a message.
    desk.settings.McxEnabled = "N";
    desk.settings.TavroEnabled = "Y";
    desk.settings.TavroTradeFile = tempPath("no-such-file.txt");
    RefreshCycle cycle(con, desk);
    cycle.setLoaderFolder(tempPath("loader"));
    RecordingHost host;
    try {
        cycle.run(host);
        FAIL() << "a missing trade file must not pass for a capture";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("no-such-file.txt")) << e.message().toStdString();
    }
    // The step stays at the failing reader, so it can be named afterwards. The running mark has to
    // be cleared on this way out as well, or the cycle would still count as running.
    EXPECT_EQ(desk.StepNo, "2");
    EXPECT_FALSE(cycle.isRunning());
}

TEST(MissingContractsForm, ListsEachContractInItsOwnRow)
{
    BoxRecorder boxes;
    Main window;
    CaptureResult result;
    result.exchange = "MCX";
    result.message = CaptureMessage{"Trade Import is Cancelled", "Message", CaptureMessage::Icon::Information};
    result.missingContracts = {"FUTCOMSILVER05FEB2024", "FUTCOMZINC29FEB2024"};
    QStringList shown;
    QString caption;
    // The form is modal and holds up showCaptureResult until it is closed, so the check is queued
    // beforehand and runs in the form's own event loop. Caption and rows are read there, while the
    // form is open, and close() lets the call below return.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<Dmarcode*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        for (int row = 0; row < form->fp->rowCount(); ++row)
            shown << form->fp->item(row, 0)->text();
        form->close();
    });
    window.showCaptureResult(result);
    // The message box goes to the recorder and does not wait for a click. The size is asserted
    // first because the next lines index into the list.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Message");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(caption, "Missing Contracts");
    EXPECT_EQ(shown, result.missingContracts);
}
