/*
 * Covers reading, checking and saving the single PARAMETER row as a map from column name to screen
 * text, and rebuilding a desk's settings from that row. Saves start from one set of acceptable
 * texts, with a few columns changed, and are then checked both through the text reader and in the
 * raw columns. The refusal tests look at the row again afterwards, because a failed save must
 * leave it as it was.
 */
#include "foundation/con3.h"
#include "masters/parameterrow.h"
#include "masters/settingsreload.h"
#include "tests/masters/mastersfixture.h"

#include <optional>

using namespace masters;

namespace {

// Texts of a row that Save accepts.
ParameterTexts validTexts()
{
    // Every column starts with the text shown for NULL, and the four that may not stay empty are
    // then filled. A test that changes one column therefore meets only the problem it causes
    // itself.
    ParameterTexts t;
    for (const ParameterField& f : ParameterFields())
        t[f.column] = f.whenNull;
    t["TRADEFILE"] = "/data/MCX/Trade.csv";
    t["RATEFILE"] = "/data/MCX/Rate.csv";
    t["PROCODE"] = "PRO";
    t["REFTIME"] = "2";
    return t;
}

} // namespace

class ParameterRowTest : public MastersTest {};
INSTANTIATE_DB_TEST(ParameterRowTest);

TEST_P(ParameterRowTest, NullsReadAsTheScreenShowsThem)
{
    clearScreenColumns();
    const ParameterTexts texts = ReadParameterTexts(con);
    // Fixes the number of columns the screen covers, so adding or dropping a field has to be
    // matched here.
    ASSERT_EQ(texts.size(), 32);
    for (const ParameterField& f : ParameterFields())
        EXPECT_EQ(texts.value(f.column), f.whenNull) << f.column.toStdString();
    EXPECT_EQ(texts.value("MCXENABLE"), "Y");
    EXPECT_EQ(texts.value("DIVI_BY"), "1");
    EXPECT_EQ(texts.value("REFTIME"), "");

    // Numbers are read without padding, 0.5 and 10, and a date comes back as day-month-year.
    setParameter("REFTIME", 0.5);
    setParameter("TRADETIME", 10);
    setParameter("PCLOSDATE", QDate(2024, 3, 5));
    const ParameterTexts read = ReadParameterTexts(con);
    EXPECT_EQ(read.value("REFTIME"), "0.5");
    EXPECT_EQ(read.value("TRADETIME"), "10");
    EXPECT_EQ(read.value("PCLOSDATE"), "05-03-2024");
}

TEST_P(ParameterRowTest, SaveWritesTheScreenColumnsAndLeavesTheDepositsAlone)
{
    // These columns are not among the screen's texts. Each gets its own value other than zero, so
    // a save that reset or mixed them up would be visible.
    setParameter("MCX_DEPOSIT", 1250.5);
    setParameter("NCDEX_DEPOSIT", -30);
    setParameter("MCX_USED_DEPOSIT", 4.25);
    setParameter("NCDEX_USED_DEPOSIT", 7);
    setParameter("GRID1_WIDTH", 15000);

    ParameterTexts t = validTexts();
    t["TRADEFILE"] = "/Data/Mixed Case/Trade File.CSV";
    t["REFTIME"] = "0.5";
    t["TRADETIME"] = "10";
    t["DIVI_BY"] = "3";
    t["PCLOSDATE"] = "05-03-2024";
    t["OLDEXP"] = "28-03-2024";
    t["MEMBERID"] = "";
    t["TMEMBERID"] = "T300";
    SaveParameterTexts(con, t);

    // Compares the whole map, which also proves that the path keeps its capitals and spaces. The
    // empty MEMBERID takes part too: it is stored as NULL and read back as empty text.
    EXPECT_EQ(ReadParameterTexts(con), t);
    EXPECT_TRUE(parameter("MEMBERID").isNull());
    EXPECT_EQ(Con3::toDate(parameter("PCLOSDATE")), QDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(parameter("REFTIME").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(parameter("MCX_DEPOSIT").toDouble(), 1250.5);
    EXPECT_DOUBLE_EQ(parameter("NCDEX_DEPOSIT").toDouble(), -30);
    EXPECT_DOUBLE_EQ(parameter("MCX_USED_DEPOSIT").toDouble(), 4.25);
    EXPECT_DOUBLE_EQ(parameter("NCDEX_USED_DEPOSIT").toDouble(), 7);
    EXPECT_EQ(parameter("GRID1_WIDTH").toInt(), 15000);
    // Save has to update the existing row, never add another.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM PARAMETER").toInt(), 1);
}

TEST_P(ParameterRowTest, ChecksInOrder)
{
    struct Case {
        std::vector<std::pair<const char*, QString>> changes;
        std::optional<ParameterProblem> expected;
    };
    // Cases with several faults show the order of the checks: trade file, rate file, PRO code, and
    // only then the divisor. Dates may be empty, but a filled one must exist and be written day
    // first, so 2024-03-28 is refused although it names a real day.
    const std::vector<Case> cases{
        {{}, std::nullopt},
        // Only the first missing required value is reported.
        {{{"TRADEFILE", ""}, {"RATEFILE", ""}, {"PROCODE", ""}}, ParameterProblem{"TRADEFILE", "Trade File Path is Missing!"}},
        {{{"RATEFILE", ""}, {"PROCODE", ""}}, ParameterProblem{"RATEFILE", "Rate File Path is Missing!"}},
        {{{"PROCODE", ""}, {"DIVI_BY", "0"}}, ParameterProblem{"PROCODE", "PRO Code is Missing!"}},
        {{{"REFTIME", ""}}, ParameterProblem{"REFTIME", "Data Refresh Time is Missing!"}},
        {{{"REFTIME", "0"}}, ParameterProblem{"REFTIME", "Data Refresh Time must be a Positive Number!"}},
        {{{"PCLOSDATE", "31-02-2024"}}, ParameterProblem{"PCLOSDATE", "Invalid Date"}},
        {{{"NEWEXP", "2024-03-28"}}, ParameterProblem{"NEWEXP", "Invalid Date"}},
        {{{"OLDEXP", "28-03-2024"}, {"PCLOSDATE", ""}}, std::nullopt},
        {{{"DIVI_BY", "0"}}, ParameterProblem{"DIVI_BY", "Span Division by must be a Positive Number!"}},
        {{{"DIVI_BY", "-2"}}, ParameterProblem{"DIVI_BY", "Span Division by must be a Positive Number!"}},
        {{{"DIVI_BY", ""}}, ParameterProblem{"DIVI_BY", "Span Division by must be a Positive Number!"}},
        {{{"DIVI_BY", "X"}}, ParameterProblem{"DIVI_BY", "Span Division by must be a Positive Number!"}},
        {{{"DIVI_BY", "4"}}, std::nullopt},
        // Any link name: the row is every desk's (UnknownLinkNotice).
        {{{"COM_LINK", "NOSUCH"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case works on a new copy of the valid texts, so its changes do not reach the next
        // one.
        ParameterTexts t = validTexts();
        std::string trace;
        for (const auto& [column, text] : c.changes) {
            t[column] = text;
            trace += std::string(column) + "=" + text.toStdString() + " ";
        }
        SCOPED_TRACE(trace);
        const auto problem = CheckParameterTexts(t);
        // Stops the test on a mismatch, so that `expected` surely holds a value when it is
        // dereferenced below.
        ASSERT_EQ(problem.has_value(), c.expected.has_value());
        if (problem) {
            EXPECT_EQ(problem->column, c.expected->column);
            EXPECT_EQ(problem->message, c.expected->message);
        }
    }
}

TEST_P(ParameterRowTest, RefusedOrFailedSaveStoresNothing)
{
    ParameterTexts t = validTexts();
    t["TRADEFILE"] = "/new/trade.csv";

    // Refused by the checks.
    t["REFTIME"] = "0";
    EXPECT_THROW(SaveParameterTexts(con, t), DbError);
    // Only the refresh time is put right, which shows that it alone caused the refusal.
    t["REFTIME"] = "2";
    EXPECT_NO_THROW(SaveParameterTexts(con, t));
    EXPECT_EQ(parameter("TRADEFILE").toString(), "/new/trade.csv");

    // Failed in the database: the one statement changes nothing.
    t["TRADEFILE"] = "/newer/trade.csv";
    // The dropped column makes the save statement fail, although TRADEFILE itself could still be
    // written. The old path must remain, and no transaction may be left open.
    con.exec("ALTER TABLE PARAMETER DROP COLUMN NCDEX_SPREAD");
    EXPECT_THROW(SaveParameterTexts(con, t), DbError);
    EXPECT_EQ(parameter("TRADEFILE").toString(), "/new/trade.csv");
    EXPECT_FALSE(con.inTransaction());
}

// One PARAMETER row serves every desk of the database, and the desks list
// their back-office connections each in its own local settings: a desk
// without the entry still saves, and is told it cannot reach the link.
TEST_P(ParameterRowTest, ALinkThisDeskDoesNotListIsSavedWithANotice)
{
    ParameterTexts t = validTexts();
    t["COM_LINK"] = "NOSUCH";
    EXPECT_NO_THROW(SaveParameterTexts(con, t));
    EXPECT_EQ(parameter("COM_LINK").toString(), "NOSUCH");
    // The names differ in case from those tried below: BOFFICE has to match BOffice and archive
    // has to match ARCHIVE. An empty link means none is wanted, so it gives no notice.
    const QStringList links{"BOffice", "ARCHIVE"};
    const auto notice = UnknownLinkNotice(t, links);
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->contains("NOSUCH"));
    for (const char* known : {"BOFFICE", "archive", ""}) {
        t["COM_LINK"] = known;
        EXPECT_FALSE(UnknownLinkNotice(t, links).has_value()) << known;
    }
}

// Typed numbers are stored as their columns keep them, on both engines.
TEST_P(ParameterRowTest, NumbersAreStoredToTheirColumnsScale)
{
    ParameterTexts t = validTexts();
    t["REFTIME"] = "0.505";   // NUMBER(5,2)
    t["TRADETIME"] = "2.25";  // NUMBER(3,1)
    SaveParameterTexts(con, t);
    // Halves round away from zero: 0.505 becomes 0.51 at two decimals and 2.25 becomes 2.3 at one.
    // Rounding to the even digit would have given 2.2.
    EXPECT_DOUBLE_EQ(parameter("REFTIME").toDouble(), 0.51);
    EXPECT_DOUBLE_EQ(parameter("TRADETIME").toDouble(), 2.3);
    // Three digits with one decimal leave two before the point, so 99.9 is the largest value that
    // fits. 100 is refused and the stored 2.3 stays.
    t["TRADETIME"] = "100";
    EXPECT_THROW(SaveParameterTexts(con, t), DbError);
    EXPECT_DOUBLE_EQ(parameter("TRADETIME").toDouble(), 2.3);
}

TEST_P(ParameterRowTest, NoRowIsReportedNotInvented)
{
    con.exec("DELETE FROM PARAMETER");
    EXPECT_THROW(ReadParameterTexts(con), DbError);
    try {
        SaveParameterTexts(con, validTexts());
        FAIL() << "a Save without a row must say so";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("no row"));
    }
    // The failed save must not have made a row of its own.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM PARAMETER").toInt(), 0);
}

TEST_P(ParameterRowTest, ReloadFollowsTheStartupRules)
{
    // The old values are recognisable, so each result shows whether it came from the row or was
    // carried over. MEMBERID is NULL and keeps OLDM, while NMEMBERID has a value and replaces
    // OLDN.
    DeskSettings inForce;
    inForce.McxMemberId = "OLDM";
    inForce.NcdexMemberId = "OLDN";
    inForce.McxTradeFile = "/old/trade.csv";
    setParameter("MEMBERID", QVariant());
    setParameter("NMEMBERID", "N200");
    setParameter("REALTIMEFINANCIAL", QVariant());
    setParameter("REFTIME", 0.5);
    setParameter("TRADEFILE", "/new/Trade.csv");

    const ReloadedSettings r = ReadSettingsAgain(con, inForce);
    EXPECT_EQ(r.settings.McxMemberId, "OLDM");
    EXPECT_EQ(r.settings.NcdexMemberId, "N200");
    EXPECT_EQ(r.settings.McxTradeFile, "/new/Trade.csv");
    // Unlike the member id, a NULL here does not keep an earlier value but becomes N.
    EXPECT_EQ(r.RealtimeFinancial, "N");
    EXPECT_DOUBLE_EQ(r.RefTime, 0.5);

    setParameter("REALTIMEFINANCIAL", "Y");
    EXPECT_EQ(ReadSettingsAgain(con, inForce).RealtimeFinancial, "Y");

    // A column the desk cannot run without is NULL: nothing to put in force.
    setParameter("REFTIME", QVariant());
    EXPECT_THROW(ReadSettingsAgain(con, inForce), DbError);
    // The reload hands back a new object and leaves the settings passed in untouched, so a failure
    // halfway cannot disturb what is in force.
    EXPECT_EQ(inForce.McxTradeFile, "/old/trade.csv");
}
