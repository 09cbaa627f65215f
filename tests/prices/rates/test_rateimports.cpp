/*
 * Runs ImportRates under different settings and checks which rate sources were read and which step
 * numbers were reported. SetUp fills the broadcast tables and a base setting; a case changes a
 * copy of that setting. run() then turns the hook calls and the stored prices into one list that
 * can be compared with the expected sources.
 */
#include "foundation/schema/schema.h"
#include "prices/rates/liveworkbook.h"
#include "prices/rates/rateimports.h"
#include "tests/prices/rates/ratesfixture.h"

using namespace prices::rates;

namespace {

// Which sources the rate step reads, seen from what each leaves behind: a
// workbook that is not there reports its path, a broadcast read writes the
// priced row of its table, the cnew copy calls its hook.
class RateStep : public RatesTest {
protected:
    void SetUp() override
    {
        RatesTest::SetUp();
        CreateBroadcastTables(con);
        // One rate in each broadcast table, so a read of that table leaves one price row of its
        // exchange.
        con.exec("INSERT INTO SECUMCX (INSTRUMENT, SYMBM, EXPDATE, RATE, LTIME) VALUES ('FUTCOM', 'GOLD', ?, 1, 5)",
                 {QDate(2024, 2, 5)});
        con.exec("INSERT INTO SECUNCDX (INSTRUMENT, SYMBL, EXPDATE, RATE, LTIME) VALUES ('FUTCOM', 'JEERA', ?, 1, 5)",
                 {QDate(2024, 2, 20)});
        base.McxEnabled = "Y";
        base.NcdexEnabled = "N";
        base.TavroEnabled = "N";
        base.BroadcastRates = "N";
        base.McxPriceMode = "N";
        base.McxPriceFile = "mcx.xls";
        base.NcdexPriceFile = "ncdex.xls";
        base.TavroPriceFile = "tavro.xls";
        base.WorkDate = workDate();
    }

    // The sources read, in order: file names, "BR:MCX", "BR:NCDEX", "CNEW".
    QStringList run(const RateSettings& s)
    {
        // The hooks write to this list by reference while ImportRates runs, so file names and CNEW
        // stand in the order they were reported.
        QStringList seen;
        // Rows left by the previous case would otherwise count as a broadcast read of this one.
        con.exec("DELETE FROM CODAILYPRICE");
        RateHooks hooks;
        hooks.onMessage = [&](const RateMessage& m) {
            for (const char* f : {"mcx.xls", "ncdex.xls", "tavro.xls"})
                if (m.text.contains(QLatin1String(f)))
                    seen << f;
        };
        hooks.copyCnewPrices = [&] { seen << "CNEW"; };
        int cleared = 0;
        hooks.clearMarginStatus = [&] { ++cleared; };
        ImportRates(con, s, live, hooks);
        // A price row starts with its exchange, so "MCX|FUTCOM..." gives "BR:MCX". These entries
        // come last whenever the broadcast was read, because the table is looked at after the run.
        for (const QString& p : prices())
            seen << "BR:" + p.section('|', 0, 0);
        // The margin status has to be cleared once for each broadcast price written, and not at
        // all when a workbook or the cnew copy was the source.
        EXPECT_EQ(cleared, seen.filter("BR:").size());
        return seen;
    }

    RateSettings base;
    LiveRateWorkbook live;
};

TEST_P(RateStep, SettingsChooseTheSources)
{
    const struct {
        const char* what;
        std::function<void(RateSettings&)> change;
        QStringList sources;
    } cases[] = {
        {"MCX workbook", [](RateSettings&) {}, {"mcx.xls"}},
        {"broadcast", [](RateSettings& s) { s.BroadcastRates = "Y"; }, {"BR:MCX", "BR:NCDEX"}},
        {"live workbook", [](RateSettings& s) { s.McxPriceMode = "Y"; }, {"mcx.xls"}},
        {"mode I", [](RateSettings& s) { s.McxPriceMode = "I"; }, {}},
        {"mode I, cnew", [](RateSettings& s) { s.McxPriceMode = "I"; s.copyCnew = true; }, {"CNEW"}},
        {"feeder started", [](RateSettings& s) { s.broadcastReading = true; }, {}},
        {"all workbooks",
         [](RateSettings& s) { s.NcdexEnabled = "Y"; s.TavroEnabled = "Y"; },
         {"mcx.xls", "ncdex.xls", "tavro.xls"}},
        {"NCDEX broadcast without NCDEX",
         [](RateSettings& s) { s.McxEnabled = "N"; s.BroadcastRates = "Y"; },
         {"BR:NCDEX"}},
        {"imports ignored", [](RateSettings& s) { s.ignoreImports = true; s.BroadcastRates = "Y"; }, {}},
        {"imports ignored, one firm",
         [](RateSettings& s) { s.ignoreImports = true; s.BroadcastRates = "Y"; s.keldan = true; },
         {"BR:MCX"}},
    };
    for (const auto& c : cases) {
        // A fresh copy keeps the change of one case out of the next.
        RateSettings s = base;
        c.change(s);
        EXPECT_EQ(run(s), c.sources) << c.what;
    }
}

TEST_P(RateStep, StepNumbersEndAtFour)
{
    RateSettings s = base;
    s.McxPriceMode = "Y";
    QStringList steps;
    RateHooks hooks;
    hooks.onStep = [&](const QString& n) { steps << n; };
    hooks.onMessage = [](const RateMessage&) {};
    ImportRates(con, s, live, hooks);
    // With the live workbook chosen, step 3 reports two parts before step 4 closes the run.
    EXPECT_EQ(steps, (QStringList{"3", "3.1", "3.2", "4"}));
}

INSTANTIATE_DB_TEST(RateStep);

} // namespace
