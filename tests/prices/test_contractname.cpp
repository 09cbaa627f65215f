/*
 * Checks helpers that turn raw text and numbers into dates, contract names and prices, and a
 * reader of delimited files. The date, name and number tests compare calls with known results and
 * need no fixture. The reader tests write a real file into a temporary directory, then go through
 * open, next and the field getters in that order, since next moves to the line that the getters
 * read.
 */
#include "foundation/delimitedfile.h"
#include "foundation/functions.h"
#include "prices/contractname.h"
#include "prices/fieldvalues.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace prices;

TEST(ExchangeEpochs, EachExchangeCountsFromItsOwnEpoch)
{
    struct Case {
        qint64 seconds;
        QDate mcx;
        QDate ncdex;
    };
    // 915235200 seconds are 10593 whole days: counted from 1 January 1970 they end on 2 January
    // 1999, from 1 January 1980 on 1 January 2009. The row with -1 needs rounding down, because
    // division toward zero would give the epoch day itself.
    const Case cases[] = {
        {0, {1970, 1, 1}, {1980, 1, 1}},
        {86399, {1970, 1, 1}, {1980, 1, 1}},     // the last second of the first day
        {86400, {1970, 1, 2}, {1980, 1, 2}},
        {915235200, {1999, 1, 2}, {2009, 1, 1}}, // the NCDEX security file's 01-JAN-2009
        {915296400, {1999, 1, 2}, {2009, 1, 1}}, // 17:00 that day: still the same date
        {1230768000, {2009, 1, 1}, {2019, 1, 1}}, // the scrip file's 01JAN2009
        {-1, {1969, 12, 31}, {1979, 12, 31}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mcxEpochDate(c.seconds), c.mcx) << c.seconds;
        EXPECT_EQ(ncdexEpochDate(c.seconds), c.ncdex) << c.seconds;
        // The foundation's seconds-to-date text counts from the NCDEX epoch too.
        EXPECT_EQ(SecsToDate(c.seconds), contractName("", "", c.ncdex)) << c.seconds;
    }
}

TEST(ContractNames, NameSymbolAndFutures)
{
    EXPECT_EQ(contractName("futcom", "gold", QDate(2024, 2, 5)), "FUTCOMGOLD05FEB2024");
    // The symbol stands between the six-letter type and the nine-character date, so 20 characters
    // leave the five of GOLDM. SHORT has no room for both and gives an empty text.
    EXPECT_EQ(symbolOf("FUTCOMGOLDM05FEB2024"), "GOLDM");
    EXPECT_EQ(symbolOf("SHORT"), "");
    EXPECT_TRUE(isFuturesName("FUTIDXMCXMETAL05FEB2024"));
    // FUT inside the name is not enough; it has to come first.
    EXPECT_FALSE(isFuturesName("OPTFUTGOLD05FEB2024"));
}

TEST(ContractNames, DayMonthYearForms)
{
    const QDate feb5(2024, 2, 5);
    for (const char* text : {"05-FEB-2024", "5-Feb-2024", "05FEB2024", "05 feb 2024", "05-FEB-24", " 05-FEB-2024 "})
        EXPECT_EQ(readDayMonthYear(text), feb5) << text;
    for (const char* text : {"", "31-FEB-2024", "05-XYZ-2024", "2024-02-05", "05/02/2024"})
        EXPECT_FALSE(readDayMonthYear(text).has_value()) << text;
    EXPECT_EQ(readSlashDate("05/02/2024"), feb5);
    EXPECT_EQ(readDigitDate("05022024"), feb5);
    // Seven digits are refused, so the day needs its leading zero.
    EXPECT_FALSE(readDigitDate("5022024").has_value());
}

TEST(FieldValues, NumbersAreWrittenPlainly)
{
    EXPECT_EQ(readNumber(" 12.50 "), 12.5);
    EXPECT_EQ(readNumber("+3"), 3.0);
    EXPECT_EQ(readNumber("-0.25"), -0.25);
    EXPECT_EQ(readNumber("1e3"), 1000.0);
    // The C library's strtod accepts inf, nan and 0x10, so a bare call to it would let these texts
    // through as prices.
    for (const char* bad : {"", " ", "12a", "inf", "nan", "0x10", "1,5", "--1"})
        EXPECT_FALSE(readNumber(bad).has_value()) << bad;
}

TEST(DelimitedFileTest, SplitsEveryLineAndNamesTheLineOfAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a|| b |\r\nsecond\n");
    f.close();
    DelimitedFile file(path, '|');
    file.open();
    ASSERT_TRUE(file.next());
    // Three separators make four fields, empty ones included. Field 3 is empty rather than a
    // carriage return, so the whole line ending is dropped.
    EXPECT_EQ(file.size(), 4);
    EXPECT_TRUE(file.is(0, "a"));
    EXPECT_EQ(file.text(2), " b ");
    EXPECT_EQ(file.trimmed(2), "b");
    EXPECT_EQ(file.text(3), "");
    EXPECT_EQ(file.text(9), ""); // past the last field
    ASSERT_TRUE(file.next());
    try {
        file.need(3);
        FAIL() << "a line of one field passed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Line 2 of %1: 1 fields, at least 3 needed").arg(path));
    }
    EXPECT_FALSE(file.next());

    DelimitedFile missing(dir.filePath("none.txt"), ',');
    EXPECT_THROW(missing.open(), DbError);
}

// Fields decode as the trade files' lines do: UTF-8, else Latin-1, so a
// file in a single-byte code page loses no character whatever the locale.
TEST(DelimitedFileTest, FieldsAreUtf8OrElseLatin1)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prices.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes C3 A9 are valid UTF-8, but F1 followed by a plain o is not. Both stand on one line
    // and both must read correctly, so the encoding is chosen field by field.
    f.write("Caf\xC3\xA9, Se\xF1or ,plain\n");
    f.close();

    DelimitedFile file(path, ',');
    file.open();
    ASSERT_TRUE(file.next());
    EXPECT_EQ(file.text(0), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(file.text(1), QString::fromUtf8(" Se\xC3\xB1or "));
    EXPECT_EQ(file.trimmed(1), QString::fromUtf8("Se\xC3\xB1or"));
    EXPECT_EQ(file.text(2), "plain");
    EXPECT_FALSE(file.next());
}
