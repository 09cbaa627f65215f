#include "foundation/columnfit.h"
#include "tests/support/dbfixture.h"

#include <cmath>

class ColumnFitTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        con.exec("CREATE TABLE FITTED (CODE VARCHAR(4), AMOUNT NUMERIC(5,2), QTY INTEGER, DAY DATE)");
    }
};

// A number is judged as the database keeps it, rounded to the column's
// scale: 999.996 fits five digits as read but not once rounded.
TEST_P(ColumnFitTest, RowsAreJudgedAsTheColumnsKeepThem)
{
    const RowFit fit(con, "FITTED", {"CODE", "AMOUNT", "QTY", "DAY"});
    const struct {
        QVariantList row;
        std::optional<QString> problem;
    } cases[] = {
        {{"ABCD", 999.99, qlonglong(5)}, std::nullopt},
        {{QVariant(), QVariant(), QVariant()}, std::nullopt},
        {{"ABCDE", 1.0, qlonglong(1)}, "\"ABCDE\" is longer than the 4 characters of CODE"},
        {{"A", 1000.0, qlonglong(1)}, "1000 is too large for AMOUNT"},
        {{"A", 999.996, qlonglong(1)}, "999.996 is too large for AMOUNT"},
        {{"A", std::nan(""), qlonglong(1)}, "nan is not a number AMOUNT can hold"},
        // Both engines alike: PostgreSQL stores no NUL, SQLite would cut the
        // text there; a whole number beyond 64 bits and a year past 9999 are
        // no values either engine keeps as given.
        {{QString::fromUtf8(QByteArrayView("A\0B", 3)), 1.0, qlonglong(1)}, "\"A\\0B\" holds a NUL character, which CODE cannot hold"},
        {{"A", 1.0, 1e19}, "1e+19 is too large for QTY"},
        {{"A", 1.0, qlonglong(1), QDate(10000, 1, 1)}, "10000-01-01 is not a date DAY can hold"},
        {{"A", 1.0, qlonglong(1), QDate(9999, 12, 31)}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit.problem(c.row), c.problem) << c.row.value(0).toString().toStdString();
}

TEST_P(ColumnFitTest, ColumnsAreLookedUpByNameWithTheWordingsTheImportsUse)
{
    ColumnFit fit(con, "fitted");
    EXPECT_EQ(fit.width("code"), 4);
    EXPECT_EQ(fit.width("AMOUNT"), 0);
    EXPECT_DOUBLE_EQ(fit.rounded("AMOUNT", 1.005), 1.01);
    EXPECT_FALSE(fit.textMisfit("CODE", "ABCD"));
    EXPECT_EQ(fit.textMisfit("CODE", "ABCDE")->heldText(), "\"ABCDE\" is longer than the 4 characters CODE holds");
    EXPECT_EQ(fit.numberMisfit("AMOUNT", 1234.5)->heldText(), "1234.5 does not fit the 5 digits of AMOUNT");
    fit.setType("CODE", "VARCHAR2(6)");
    EXPECT_NO_THROW(fit.require("CODE", "ABCDE", "f.txt", 3, "code"));
    try {
        fit.require("CODE", "ABCDEFG", "f.txt", 3, "code");
        ADD_FAILURE() << "a text wider than its column passed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "Line 3 of f.txt: the code \"ABCDEFG\" is longer than the 6 characters of fitted.CODE.");
    }
    EXPECT_THROW(ColumnFit(con, "NOSUCHTABLE"), DbError);
}

INSTANTIATE_DB_TEST(ColumnFitTest);
