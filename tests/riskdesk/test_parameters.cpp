/*
 * Checks how LoadParameters turns the columns of the PARAMETER row into DeskSettings and, when a
 * third argument is passed, into StartupParameters. Each test writes columns with setParameter,
 * runs the load on the same connection and compares the resulting fields. Between them the tests
 * fix which NULLs become a default, which leave a field alone and which raise DbError, and what a
 * failed load leaves behind. ReadRefTime is held to the same rules for REFTIME as the start-up
 * load.
 */
#include "foundation/con3.h"
#include "foundation/context/parameters.h"
#include "tests/riskdesk/deskfixture.h"

#include <functional>

class ParametersTest : public DeskTest {};
INSTANTIATE_DB_TEST(ParametersTest);

namespace {

// A default-constructed QVariant is invalid, which is how the cases express a database NULL, as
// distinct from an empty string.
const QVariant Null;

struct Case {
    const char* column;
    QVariant stored;
    // Returns QVariant so that text and bool fields fit one table; USERIDIMP expects a bool, the
    // other columns text.
    std::function<QVariant(const DeskSettings&)> setting;
    QVariant expected;
};

} // namespace

TEST_P(ParametersTest, NullRulesAndConversions)
{
    // Defaults differ by column: a NULL MCXENABLE gives "Y" while a NULL NCDEXENABLE gives "N".
    // Text is not trimmed, a stored number 2 becomes "2", a date becomes dd-MM-yyyy, and USERIDIMP
    // is true for a capital "Y" but not for "y".
    const std::vector<Case> cases{
        {"NTRADEFILE", Null, [](auto& s) { return s.NcdexTradeFile; }, ""},
        {"COM_LINK", Null, [](auto& s) { return s.ComLink; }, ""},
        {"NRATEFILE", Null, [](auto& s) { return s.NcdexPriceFile; }, ""},
        {"TRADEFILE", " /data/Trade.csv ", [](auto& s) { return s.McxTradeFile; }, " /data/Trade.csv "},
        {"NCDEXENABLE", Null, [](auto& s) { return s.NcdexEnabled; }, "N"},
        {"MCXENABLE", Null, [](auto& s) { return s.McxEnabled; }, "Y"},
        {"MCXENABLE", "N", [](auto& s) { return s.McxEnabled; }, "N"},
        {"TAVROENABLE", Null, [](auto& s) { return s.TavroEnabled; }, "N"},
        {"ADDMAR_NET", Null, [](auto& s) { return s.AddMarginOnNet; }, "N"},
        {"MCX_OTHER", Null, [](auto& s) { return s.McxOtherFormat; }, "N"},
        {"BR_RATE", Null, [](auto& s) { return s.BroadcastRates; }, "N"},
        {"MULTI_BY", Null, [](auto& s) { return s.MultiplyBy; }, "N"},
        {"NCDEX_SPREAD", Null, [](auto& s) { return s.NcdexSpread; }, "N"},
        {"DIVI_BY", Null, [](auto& s) { return s.DivideBy; }, "1"},
        {"DIVI_BY", 2, [](auto& s) { return s.DivideBy; }, "2"},
        {"PCLOSDATE", QDate(2024, 3, 5), [](auto& s) { return s.PrevCloseDate; }, "05-03-2024"},
        {"PCLOSDATE", Null, [](auto& s) { return s.PrevCloseDate; }, ""},
        {"OLDEXP", Null, [](auto& s) { return s.OldExpiry; }, ""},
        {"NEWEXP", "28-03-2024", [](auto& s) { return s.NewExpiry; }, "28-03-2024"},
        {"USERIDIMP", "Y", [](auto& s) { return s.UserIdWiseImport; }, true},
        {"USERIDIMP", "y", [](auto& s) { return s.UserIdWiseImport; }, false},
        {"USERIDIMP", Null, [](auto& s) { return s.UserIdWiseImport; }, false},
        {"MEMBERID", Null, [](auto& s) { return s.McxMemberId; }, "KEPT"},
        {"MEMBERID", "M100", [](auto& s) { return s.McxMemberId; }, "M100"},
        {"NMEMBERID", Null, [](auto& s) { return s.NcdexMemberId; }, "KEPT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.stored.toString().toStdString());
        // Remembered so that each case changes one column only. The name goes in as text because
        // SQL cannot bind a column name as a value.
        const QVariant before = con.scalar(QStringLiteral("SELECT %1 FROM PARAMETER").arg(c.column));
        setParameter(c.column, c.stored);
        DeskSettings s;
        // A marker value shows that a NULL member id leaves the field untouched; with an empty
        // start, that could not be told from being set to "".
        s.McxMemberId = s.NcdexMemberId = "KEPT";
        LoadParameters(con, s);
        // EXPECT rather than ASSERT, so a mismatch still reaches the restore below and the later
        // cases run on the original row.
        EXPECT_EQ(c.setting(s), c.expected);
        setParameter(c.column, before);
    }
}

TEST_P(ParametersTest, RequiredColumnsFailTheLoad)
{
    for (const char* column : {"TRADEFILE", "RATEFILE", "PROCODE", "EXPOMGN_CAL", "CTCLIDFLAG", "VANTRO_NEW"}) {
        SCOPED_TRACE(column);
        // Without the restore at the end of the pass, a NULL left from an earlier column could
        // cause the throw and hide that the current one is accepted.
        const QVariant before = con.scalar(QStringLiteral("SELECT %1 FROM PARAMETER").arg(column));
        setParameter(column, Null);
        DeskSettings s;
        EXPECT_THROW(LoadParameters(con, s), DbError);
        setParameter(column, before);
    }
    // The interval and the real-time switch are read at start-up only.
    setParameter("REFTIME", Null);
    setParameter("REALTIMEFINANCIAL", Null);
    DeskSettings s;
    EXPECT_NO_THROW(LoadParameters(con, s));
    StartupParameters startup;
    try {
        // The same row that loaded without the third argument now fails, because passing it makes
        // the load read the start-up columns too.
        LoadParameters(con, s, &startup);
        FAIL() << "a NULL REFTIME must fail the start-up load";
    } catch (const DbError& e) {
        // REALTIMEFINANCIAL is NULL as well at this point, so this also fixes which of the two is
        // reported.
        EXPECT_TRUE(e.message().contains("REFTIME"));
    }
    EXPECT_THROW(ReadRefTime(con), DbError);
}

TEST_P(ParametersTest, FailedLoadKeepsWhatWasStoredBeforeIt)
{
    setParameter("TRADEFILE", "/new/trade.csv");
    setParameter("NTRADEFILE", "/new/ncdex.csv");
    // This NULL stops the load partway. Fields are assigned as their columns are read, so after a
    // DbError the settings can mix new and old values, and the order of reading matters.
    setParameter("VANTRO_NEW", Null);
    DeskSettings s;
    s.McxTradeFile = "/old/trade.csv";
    s.TavroTradeFile = "/old/tavro.csv";
    EXPECT_THROW(LoadParameters(con, s), DbError);
    EXPECT_EQ(s.McxTradeFile, "/new/trade.csv");
    EXPECT_EQ(s.NcdexTradeFile, "/new/ncdex.csv");
    EXPECT_EQ(s.TavroTradeFile, "/old/tavro.csv"); // read after the failing column

    // A table without a row is an error too, not a reason to fall back on defaults.
    con.exec("DELETE FROM PARAMETER");
    EXPECT_THROW(LoadParameters(con, s), DbError);
    EXPECT_THROW(ReadRefTime(con), DbError);
}

TEST_P(ParametersTest, StartupValues)
{
    DeskSettings s;
    StartupParameters startup;
    LoadParameters(con, s, &startup);
    EXPECT_DOUBLE_EQ(startup.RefTime, 2);
    EXPECT_DOUBLE_EQ(startup.McxDeposit, 0);
    EXPECT_DOUBLE_EQ(startup.NcdexUsedDeposit, 0);
    // A width that is not stored stays an empty optional, so it can be told from a stored 0.
    EXPECT_FALSE(startup.Grid1Width.has_value());
    EXPECT_EQ(startup.RealtimeFinancial, "N");

    setParameter("REFTIME", 0.5);
    setParameter("MCX_DEPOSIT", 12.5);
    setParameter("NCDEX_DEPOSIT", -3);
    setParameter("MCX_USED_DEPOSIT", 4.25);
    setParameter("NCDEX_USED_DEPOSIT", 1);
    setParameter("GRID1_WIDTH", 15000);
    setParameter("REALTIMEFINANCIAL", "Y");
    // Reuses the filled object, so the second load must overwrite the earlier values, such as 2 by
    // 0.5 for RefTime.
    LoadParameters(con, s, &startup);
    EXPECT_DOUBLE_EQ(startup.RefTime, 0.5);
    EXPECT_DOUBLE_EQ(ReadRefTime(con), 0.5);
    EXPECT_DOUBLE_EQ(startup.McxDeposit, 12.5);
    // A negative deposit is passed on as stored, neither refused nor raised to 0.
    EXPECT_DOUBLE_EQ(startup.NcdexDeposit, -3);
    EXPECT_DOUBLE_EQ(startup.McxUsedDeposit, 4.25);
    EXPECT_DOUBLE_EQ(startup.NcdexUsedDeposit, 1);
    // An empty optional never equals a number, so this also proves that a width is present.
    EXPECT_EQ(startup.Grid1Width, 15000);
    EXPECT_EQ(startup.RealtimeFinancial, "Y");
}
