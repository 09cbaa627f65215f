/*
 * Tests NCDEXCSVIMPORT, which reads NCDEX trade lines into the day's table and COTRNMAST. One test
 * covers how single fields are turned into columns and what a second read of the same file does.
 * The other runs the same four trades under several company names, because the name decides in
 * which order the sources of a client code are tried. Between those runs the stored trades must be
 * cleared, or the earlier codes would remain.
 */
#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"

using namespace capture;

namespace {
const QString kDay = "NCDEX05012024";
}

class NcdexBulkTest : public CaptureTest {
protected:
    CaptureResult run(const QStringList& lines)
    {
        settings.NcdexTradeFile = writeFile("ncdex.txt", lines);
        return NCDEXCSVIMPORT(con, settings);
    }
    // Clears both places where a trade is remembered. The day's table is made by a run, so it may
    // not exist yet before the first one.
    void freshDay()
    {
        con.exec("DELETE FROM COTRNMAST");
        if (con.tableExists(kDay))
            con.dropTable(kDay);
    }
};
INSTANTIATE_DB_TEST(NcdexBulkTest);

TEST_P(NcdexBulkTest, QuantitiesAsTheFileGivesThemAndNoMissingContractCheck)
{
    // The symbol is cut to 10 characters, SOYBEANSEEDOIL to SOYBEANSEE, and the contract name is
    // built from the cut form and the expiry in capitals. The 10 units of this contract must not
    // be applied: the file's 300 stays 300 and does not become 3000.
    addContract("NCDEX", "FUTCOMSOYBEANSEE20FEB2024", 10, 2);
    const QStringList lines = {
        ncdexLine({{4, "SOYBEANSEEDOIL"}, {5, "20feb2024"}}),
        ncdexLine({{1, "202"}, {4, "SOYBEANSEEDOIL"}, {14, "2"}, {26, "CT9"}}),
        ncdexLine({{1, "203"}, {4, "GUAR"}}), // not in the contract master: copied without multiplier
    };
    const CaptureResult r = run(lines);
    EXPECT_FALSE(r.message.has_value());
    EXPECT_TRUE(r.missingContracts.isEmpty());
    EXPECT_EQ(trades("NCDEX", "TRADENO, TRN_QTY, MULTIPLIER, SYMBOL, SECURITYNAME, EXPIRYDATE, BUYSELLIND, TMID, "
                              "CTCLID, CLIENTCODE, STRIKEPRICE, OPTIONTYPE, TRADE_TIME"),
              (QStringList{
                  "201|300|2|SOYBEANSEE|FUTCOMSOYBEANSEE20FEB2024|2024-02-20|1|N1|9999999999|NC1|0|FF|11:00:00",
                  "202|-300|2|SOYBEANSEE|FUTCOMSOYBEANSEE20FEB2024|2024-02-20|2|N1|CT9|NC1|0|FF|11:00:00",
                  "203|300|-|GUAR|FUTCOMGUAR20FEB2024|2024-02-20|1|N1|9999999999|NC1|0|FF|11:00:00",
              }));
    EXPECT_EQ(run(lines).copiedTrades, 0);
    EXPECT_EQ(tradeCount("NCDEX"), 3);
}

TEST_P(NcdexBulkTest, MappingChainByCompanyName)
{
    settings.userIdImport = true;
    addUserIdRow("NCDEX", "NU1", "K1", "KP1", "456789");
    addUserIdRow("NCDEX", "NU2", "W2", "WP2", "CT2");
    addUserIdRow("NCDEX", "NU3", "U3", "");
    const QStringList lines = {
        ncdexLine({{1, "1"}, {12, "NU3"}, {18, "NC1"}, {26, "CT2"}}),       // whole CTCL id of another user id
        ncdexLine({{1, "2"}, {12, "NU1"}, {18, "NC2"}, {26, "xyz456789"}}), // CTCL id from its 4th character
        ncdexLine({{1, "3"}, {12, "NU2"}, {18, "N1"}, {26, ""}}),           // own trade without CTCL id
        ncdexLine({{1, "4"}, {12, "NU9"}, {18, "NC3"}}),                    // nothing known
    };
    struct Case {
        QString company;
        QStringList codes;
    };
    // The first two names take trade 1's code from its user id (U3) and give the own trade 3 the
    // plain PRO. For other names the CTCL id CT2 goes first and yields W2, and trade 3 gets the
    // PROCLIENT WP2 of its user id. The third name differs from the first only in case and counts
    // as another name. Trade 2 comes to K1 by either way.
    const Case cases[] = {
        {"KELDAN TRADING", {"1|U3", "2|K1", "3|PRO", "4|NC3"}},
        {"MURO", {"1|U3", "2|K1", "3|PRO", "4|NC3"}},
        {"keldan trading", {"1|W2", "2|K1", "3|WP2", "4|NC3"}},
        {"Acme", {"1|W2", "2|K1", "3|WP2", "4|NC3"}},
    };
    for (const Case& c : cases) {
        freshDay();
        settings.CompanyName = c.company;
        run(lines);
        EXPECT_EQ(trades("NCDEX", "TRADENO, CLIENTCODE"), c.codes) << c.company.toStdString();
    }
}
