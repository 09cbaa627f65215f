/*
 * Checks control files in both directions: the exact text written for the MCX and NCDEX trade
 * files, and the rules parseControlText reads back from such text. The read-back test joins the
 * two, so a change to the written form has to stay within what the parser accepts. Text beyond
 * that small subset must throw ControlSyntaxError and not be read in part.
 */
#include "capture/controlfile.h"

#include <gtest/gtest.h>

using namespace capture;

TEST(ControlFile, McxTextLineByLine)
{
    const QStringList lines = mcxControlText("/data/mcx trades.txt").split('\n');
    ASSERT_EQ(lines.size(), 43); // 42 lines and the final line end
    EXPECT_EQ(lines[0], " options (rows=100,silent=feedback)");
    EXPECT_EQ(lines[1], " Load Data ");
    EXPECT_EQ(lines[2], " INFILE '/data/mcx trades.txt'");
    EXPECT_EQ(lines[3], " INTO TABLE SYSADM.trcom TRUNCATE ");
    EXPECT_EQ(lines[4], " FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'");
    EXPECT_EQ(lines[5], " TRAILING NULLCOLS ");
    // The field list begins at index 6, so 6 + n is field n counted from 0: TRN_QTY at 6 + 16 is
    // fields[16] in the read-back test.
    EXPECT_EQ(lines[6], " (TRADENO \"trim(:TRADENO)\",");
    EXPECT_EQ(lines[6 + 13], " USERID \"trim(:USERID)\", ");
    EXPECT_EQ(lines[6 + 16], " TRN_QTY ,");
    EXPECT_EQ(lines[6 + 17], " TRADEPRICE ,");
    EXPECT_EQ(lines[6 + 26], " ORDERNO,");
    EXPECT_EQ(lines[6 + 27], " TEMP12 \"trim(:TEMP12)\" ,");
    EXPECT_EQ(lines[6 + 34], " CTCL \"trim(:CTCL)\" ,");
    EXPECT_EQ(lines[6 + 35], " TEMP21 \"trim(:TEMP21)\" )");
}

TEST(ControlFile, NcdexTextCutsSymbolAndEndsWithParenthesis)
{
    const QStringList lines = ncdexControlText("n.txt").split('\n');
    // Six heading lines and 26 fields make 32 lines, and the final line end adds an empty string
    // to the split.
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[3], " INTO TABLE SYSADM.trcom_ncdex TRUNCATE ");
    EXPECT_EQ(lines[6 + 3], " SYMBOL \"trim(substr(:SYMBOL,1,10))\",");
    EXPECT_EQ(lines[6 + 7], " TEMP3 \"trim(substr(:TEMP3,1,19))\",");
    EXPECT_EQ(lines[6 + 14], " TRN_QTY ,");
    EXPECT_EQ(lines[6 + 23], " ORDERNO,");
    EXPECT_EQ(lines[6 + 25], " TEMP12 \"trim(:TEMP12)\")");
}

TEST(ControlFile, WrittenTextsReadBack)
{
    // The apostrophe is the character that encloses the file name in the INFILE line, so the name
    // must come back whole and not end at "it".
    const ControlRules mcx = parseControlText(mcxControlText("/a/it's here.txt"));
    EXPECT_EQ(mcx.dataFile, "/a/it's here.txt");
    // The text says SYSADM.trcom; the parser drops the schema and puts the name in capitals.
    EXPECT_EQ(mcx.table, "TRCOM");
    EXPECT_TRUE(mcx.truncate);
    EXPECT_TRUE(mcx.trailingNullCols);
    EXPECT_EQ(mcx.separator, QChar(','));
    EXPECT_EQ(mcx.enclosure, QChar('"'));
    ASSERT_EQ(mcx.fields.size(), 36);
    EXPECT_EQ(mcx.fields[0].column, "TRADENO");
    EXPECT_TRUE(mcx.fields[0].trim);
    EXPECT_FALSE(mcx.fields[16].trim); // TRN_QTY is loaded as it stands
    EXPECT_EQ(mcx.fields[35].column, "TEMP21");

    const ControlRules ncdex = parseControlText(ncdexControlText("n.txt"));
    EXPECT_EQ(ncdex.table, "TRCOM_NCDEX");
    ASSERT_EQ(ncdex.fields.size(), 26);
    EXPECT_EQ(ncdex.fields[3].substrStart, 1);
    EXPECT_EQ(ncdex.fields[3].substrLength, 10);
    EXPECT_EQ(ncdex.fields[7].substrLength, 19);
}

TEST(ControlFile, TextOutsideTheSubsetIsRefused)
{
    // A valid beginning that lacks only the field list, so the cases built on it can fail only
    // through what they append. The two written in full have their fault in the heading itself.
    const QString head = " Load Data \n INFILE 'x.txt'\n INTO TABLE T TRUNCATE \n FIELDS TERMINATED BY ','\n";
    const QStringList bad = {
        head + " (A \"upper(:A)\")",                   // an expression the loader does not know
        head + " (A \"trim(:B)\")",                    // an expression reading another field
        head + " (A, A)",                              // a field twice
        head + " (A",                                  // no closing parenthesis
        " Load Data \n INFILE x.txt\n INTO TABLE T\n FIELDS TERMINATED BY ','\n (A)", // file name not quoted
        " Load Data \n INFILE 'x'\n INTO TABLE T; DROP\n FIELDS TERMINATED BY ','\n (A)",
        head + " (A) WHEN A = 1",
    };
    for (const QString& text : bad)
        EXPECT_THROW(parseControlText(text), ControlSyntaxError) << text.toStdString();
}
