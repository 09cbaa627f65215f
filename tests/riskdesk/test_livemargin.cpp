#include "foundation/readhelpers.h"
#include "riskdesk/livemargin.h"
#include "tests/riskdesk/cyclefixture.h"

// Live margin and client summary from hand-made positions, margins and
// ledger rows.
class SummaryTest : public CycleTest {
protected:
    void addPosition(const QString& code, const QString& exchange, double mtm, double samedayPl = 0,
                     double charges = 0, double ctt = 0)
    {
        con.exec("INSERT INTO NETPOS (CODE, EXCHANGE, SYMBOL, MTM, SAMEDAY_PL, TRNXCHRG, CTT) VALUES (?, ?, 'X', ?, ?, ?, ?)",
                 {code, exchange, mtm, samedayPl, charges, ctt});
    }

    // A: MCX deposit 100,000, margin 20,000, MTM -10,000 (the worked example).
    // B: an NCDEX deposit only. C: platform, capital-market and NCDEX figures.
    // D: margin and a loss of the same size. E: deposit and loss of the same
    // size, so that the risk percentage's divisor is 0. GHOST: a position of
    // no client.
    void clients()
    {
        for (const char* code : {"A", "B", "C", "D", "E"})
            addClient(code);
        addLedger("A", "MCX", 100000);
        addSymbolMargin("A", "GOLD", "MCX", 15000, 3000, 2000);
        addSymbolMargin("A", "SILVER", "MCX", 4000, 0, QVariant(), 4000);
        addPosition("A", "MCX", -10000, 400, 12, 8);
        addLedger("B", "NCDEX", 6000, 1000);
        addLedger("C", "NSE", 7000);
        addLedger("C", "TAVRO", 1000);
        addSymbolMargin("C", "X", "TAVRO", -500, 100, 50);
        addSymbolMargin("C", "Y", "NCDEX", 1000, 100, QVariant(), 400);
        addPosition("C", "TAVRO", 300);
        addSymbolMargin("D", "GOLD", "MCX", 5000, 0);
        addPosition("D", "MCX", -5000);
        addLedger("E", "MCX", 500);
        addSymbolMargin("E", "GOLD", "MCX", 100, 0);
        addPosition("E", "MCX", -500);
        addPosition("GHOST", "MCX", 999);
    }

    void build(const QString& company = "Kelvora", bool activeOnly = false, const QString& code = {})
    {
        ClientSummaryOptions o;
        o.edition = Edition::fromCompanyName(company);
        o.activeClientsOnly = activeOnly;
        o.clientCode = code;
        BuildLiveMarginAndSummary(con, o);
    }

    QVariantMap summary(const QString& code) { return row("CLIENT_SUMM", "CODE = ?", {code}); }
};
INSTANTIATE_DB_TEST(SummaryTest);

TEST_P(SummaryTest, FiguresOfEachClient)
{
    clients();
    build();
    EXPECT_EQ(count("CLIENT_SUMM"), 5);
    EXPECT_TRUE(summary("GHOST").isEmpty());

    const QVariantMap a = summary("A");
    const std::vector<std::pair<const char*, double>> expectedA{
        {"MCX_DEPOSIT", 100000}, {"MCX_MARGIN", 20000}, {"MCX_MTM", -10000}, {"MCX_NET", 70000},
        {"NCDEX_DEPOSIT", 0}, {"NCDEX_MARGIN", 0}, {"NCDEX_MTM", 0}, {"NCDEX_NET", 0}, {"COMB_NET", 70000},
        {"TOTAL_DEPOSIT", 100000}, {"TOTAL_MARGIN", 20000}, {"TOTAL_MTM", -9980}, {"MCX_SAMEDAY", 400},
        {"NCDEX_SAMEDAY", 0}, {"OVER_AMT", 90000}, {"NET_BAL", 90000}, {"DEPMTM", 90000},
        {"PER_UTILIZATION", 450}, {"RISK_PER", 22.22}, {"DEPMTMPER", -10}, {"TRNXCHRG", 12}, {"CTT", 8},
        {"TAVRO_DEPOSIT", 0}, {"TAVRO_MARGIN", 0}, {"TAVRO_MTM", 0}, {"TAVRO_NET", 0}, {"CAP_DEPOSIT", 0}};
    for (const auto& [column, value] : expectedA)
        EXPECT_NEAR(num(a, column), value, 1e-9) << column;
    EXPECT_TRUE(isNull(a, "CAP_HOLDING"));
    EXPECT_TRUE(isNull(a, "MCX_LASTEXPO"));

    EXPECT_EQ(num(summary("B"), "NCDEX_DEPOSIT"), 5000);
    EXPECT_EQ(num(summary("B"), "OVER_AMT"), 5000);

    // The platform and capital-market figures stay out of the MCX and NCDEX
    // percentages; a negative platform SPAN counts 0; the NCDEX benefit is
    // not deducted here.
    const QVariantMap c = summary("C");
    const std::vector<std::pair<const char*, double>> expectedC{
        {"TAVRO_DEPOSIT", 1000}, {"TAVRO_MARGIN", 150}, {"TAVRO_MTM", 300}, {"TAVRO_NET", 1150},
        {"CAP_DEPOSIT", 7000}, {"NCDEX_MARGIN", 1100}, {"NCDEX_NET", -1100}, {"COMB_NET", 50},
        {"TOTAL_DEPOSIT", 1000}, {"TOTAL_MARGIN", 1250}, {"TOTAL_MTM", 300}, {"OVER_AMT", 0},
        {"PER_UTILIZATION", 0}, {"RISK_PER", 0}, {"DEPMTMPER", 0}};
    for (const auto& [column, value] : expectedC)
        EXPECT_NEAR(num(c, column), value, 1e-9) << column;

    // Divisors of 0 give 0 instead of failing the summary.
    const QVariantMap e = summary("E");
    EXPECT_EQ(num(e, "RISK_PER"), 0);
    EXPECT_EQ(num(e, "PER_UTILIZATION"), 0);
    EXPECT_EQ(num(e, "DEPMTMPER"), -100);
}

TEST_P(SummaryTest, RiskPercentageByEdition)
{
    clients();
    struct Case {
        const char* company;
        double a; // the worked example
        double e; // deposit 500, loss 500, margin 100
    };
    for (const Case& c : {Case{"Kelvora", 22.22, 0}, Case{"MURO TRADING", 30, 120}, Case{"DOV COMMODITIES", 20, 0},
                          Case{"DOVR COMMODITIES", 20, 0}, Case{"-ZERV BROKING", 20, 0},
                          Case{"ZERV BROKING", 22.22, 0}, Case{"muro trading", 22.22, 0}}) {
        build(c.company);
        EXPECT_NEAR(num(summary("A"), "RISK_PER"), c.a, 1e-9) << c.company;
        EXPECT_NEAR(num(summary("E"), "RISK_PER"), c.e, 1e-9) << c.company;
    }
}

// Percentages are rounded on their decimal value, halves away from zero, on
// both engines: 1.15 × 100 / 8 is 14.375, though its nearest double lies just
// below.
TEST_P(SummaryTest, PercentagesRoundTheirDecimalHalvesUp)
{
    struct Case {
        const char* code;
        double margin;
        double riskPercent;
    } cases[] = {{"H1", 1.15, 14.38}, {"H2", 0.57, 7.13}, {"H3", 1.01, 12.63}, {"H4", 0.5, 6.25}};
    for (const Case& c : cases) {
        addClient(c.code);
        addLedger(c.code, "MCX", 8);
        addSymbolMargin(c.code, "GOLD", "MCX", c.margin, 0);
    }
    build();
    for (const Case& c : cases)
        EXPECT_NEAR(num(summary(c.code), "RISK_PER"), c.riskPercent, 1e-9) << c.code;
}

TEST_P(SummaryTest, ActiveClientsOnlyAndTheCodeBox)
{
    clients();
    build("Kelvora", true);
    QStringList codes;
    QSqlQuery q = con.exec("SELECT CODE FROM CLIENT_SUMM ORDER BY CODE");
    while (q.next())
        codes << q.value(0).toString();
    // B has a deposit only; D's margin and loss add up to 0 but it holds a position.
    EXPECT_EQ(codes, (QStringList{"A", "C", "D", "E"}));

    build("Kelvora", false, "B");
    EXPECT_EQ(count("CLIENT_SUMM"), 1);
    EXPECT_EQ(num(summary("B"), "NCDEX_DEPOSIT"), 5000);
    EXPECT_EQ(count("LIVEMARGIN", "CLIENTCD = 'A'"), 1); // the live margin is never narrowed
}

TEST_P(SummaryTest, LiveMarginPerClientAndExchange)
{
    clients();
    build();
    const QVariantMap a = row("LIVEMARGIN", "CLIENTCD = 'A' AND EXCHANGE = 'MCX'");
    EXPECT_EQ(num(a, "SPAN"), 15000); // the benefit comes off
    EXPECT_EQ(num(a, "MTMVALUE"), 3000);
    EXPECT_EQ(num(a, "FINBAL"), 100000);
    EXPECT_EQ(num(a, "PL"), -10000);
    EXPECT_EQ(num(row("LIVEMARGIN", "CLIENTCD = 'C' AND EXCHANGE = 'NSE'"), "FINBAL"), 7000);
    EXPECT_EQ(num(row("LIVEMARGIN", "CLIENTCD = 'C' AND EXCHANGE = 'NCDEX'"), "SPAN"), 600);
    const QVariantMap t = row("LIVEMARGIN", "CLIENTCD = 'C' AND EXCHANGE = 'TAVRO'");
    EXPECT_EQ(num(t, "SPAN"), -500);
    EXPECT_EQ(num(t, "PL"), 300);
    EXPECT_EQ(num(row("LIVEMARGIN", "CLIENTCD = 'GHOST'"), "PL"), 999);
    EXPECT_EQ(count("LIVEMARGIN"), 8);
    build();
    EXPECT_EQ(count("LIVEMARGIN"), 8); // rebuilt, not added to
}

TEST_P(SummaryTest, MarginFileExposureForOneEdition)
{
    clients();
    con.exec("INSERT INTO FOMARGIN (EXCHANGE, CLIENTCD, TOTALMGN, MARGIN) VALUES ('MCX', 'A', 9000, 6000)");
    con.exec("INSERT INTO FOMARGIN (EXCHANGE, CLIENTCD, TOTALMGN, MARGIN) VALUES ('MCX', 'A', 500, NULL)");
    con.exec("INSERT INTO FOMARGIN (EXCHANGE, CLIENTCD, TOTALMGN, MARGIN) VALUES ('NCDEX', 'A', 7000, 0)");
    build("MURO TRADING");
    EXPECT_EQ(num(summary("A"), "MCX_LASTEXPO"), 3500);
    EXPECT_EQ(num(summary("A"), "TOTAL_MARGIN"), 23500);
    EXPECT_TRUE(isNull(summary("B"), "MCX_LASTEXPO"));
    EXPECT_EQ(num(summary("B"), "TOTAL_MARGIN"), 0);
    build();
    EXPECT_TRUE(isNull(summary("A"), "MCX_LASTEXPO"));
    EXPECT_EQ(num(summary("A"), "TOTAL_MARGIN"), 20000);
}

// Built in runs of clients on helper connections, both tables are those of
// one statement over all the clients, row for row: under each edition's
// figures, active clients only or all, and the "Code" box (a code with a
// quote and a backslash included, and one of no client).
TEST_P(SummaryTest, RunsOnHelpersGiveTheRowsOfOneStatement)
{
    clients();
    con.exec("INSERT INTO FOMARGIN (EXCHANGE, CLIENTCD, TOTALMGN, MARGIN) VALUES ('MCX', 'A', 9000, 6000)");
    for (int i = 0; i < 40; ++i) {
        const QString code = i == 7 ? QString("O'\\7") : QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0'));
        addClient(code);
        addLedger(code, i % 2 ? "MCX" : "NCDEX", 1000.0 * (i + 1), 10.0 * i);
        addSymbolMargin(code, "GOLD", i % 3 ? "MCX" : "TAVRO", 100.5 * i, 7.25 * i, i % 4 ? QVariant(3.0 * i) : QVariant());
        addPosition(code, i % 3 ? "MCX" : "NCDEX", -37.5 * i, 2.5 * i, 0.5 * i, 0.25 * i);
    }
    addPosition("", "MCX", 11); // a position without a code
    con.exec("UPDATE NETPOS SET CODE = NULL WHERE CODE = ''");
    ReadHelpers helpers(3);
    struct Case {
        const char* company;
        bool activeOnly;
        QString code;
    };
    for (const Case& c : {Case{"Kelvora", false, {}}, Case{"Kelvora", true, {}}, Case{"MURO TRADING", true, {}},
                          Case{"DOV COMMODITIES", false, {}}, Case{"Kelvora", false, "D12"},
                          Case{"Kelvora", false, "O'\\7"}, Case{"Kelvora", false, "NOBODY"}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.company).arg(c.activeOnly).arg(c.code).toStdString());
        ClientSummaryOptions o;
        o.edition = Edition::fromCompanyName(c.company);
        o.activeClientsOnly = c.activeOnly;
        o.clientCode = c.code;
        BuildLiveMarginAndSummary(con, o);
        const QStringList live = rowsOf("LIVEMARGIN");
        const QStringList summary = rowsOf("CLIENT_SUMM");
        ASSERT_GT(live.size(), 40);
        BuildLiveMarginAndSummary(con, o, &helpers);
        EXPECT_EQ(rowsOf("LIVEMARGIN"), live);
        EXPECT_EQ(rowsOf("CLIENT_SUMM"), summary);
    }
}
