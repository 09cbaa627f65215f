/*
 * Checks two readers of exchange text: the parser of year-month-day dates, and the SPAN file
 * reader on element values that arrive in several XML pieces. The second test writes a small SPAN
 * file into a temporary folder and reads it back through the same call with a path and a layout.
 */
#include "margin/riskfiles/spanreader.h"
#include "margin/riskfiles/xmltext.h"
#include "tests/riskfiles/riskfilesfixture.h"

#include <QFile>
#include <QTemporaryDir>

TEST(SpanDates, YearMonthDayWithOrWithoutSeparators)
{
    struct Case {
        const char* text;
        QDate want;
    } cases[] = {
        {"20240320", QDate(2024, 3, 20)},   {"2024-03-20", QDate(2024, 3, 20)}, {" 2024/3/5 ", QDate(2024, 3, 5)},
        {"2024.12.31", QDate(2024, 12, 31)}, {"2024320", QDate()},               {"2024-02-30", QDate()},
        {"20240320x", QDate()},              {"24-03-20", QDate()},              {"2024-03", QDate()},
        {"", QDate()},
    };
    // A refused text gives an empty optional, which value_or turns into the invalid QDate that the
    // refusals list as wanted.
    for (const Case& c : cases) {
        const auto d = riskfiles::parseYearMonthDay(QString::fromLatin1(c.text));
        EXPECT_EQ(d.value_or(QDate()), c.want) << c.text;
    }
}

// A value split by a comment, given as CDATA or as a character reference
// reads as the whole text, as the slower reading of element text has it.
TEST(SpanReader, ValuesInPiecesReadWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("span.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray ra = "<ra><a>-1<!-- split -->5</a><a><![CDATA[2.5]]></a><a>&#51;</a>";
    // Three values stand before these thirteen, which makes sixteen, and each plain value equals
    // its own index: 3 lands in para[3] and 15 in para[15], so a lost or doubled piece would shift
    // the last one.
    for (int i = 3; i < 16; ++i)
        ra += "<a>" + QByteArray::number(i) + "</a>";
    ra += "</ra>";
    f.write("<?xml version=\"1.0\"?><spanFile><pointInTime><clearingOrg><exchange><exch>MCX</exch>"
            "<phyPf><pfCode>GOLD</pfCode><phy><p>62<!-- -->000.5</p>" + ra + "</phy></phyPf>"
            "</exchange></clearingOrg></pointInTime></spanFile>");
    f.close();
    const auto rows = riskfiles::readSpanFile(path, riskfiles::SpanLayout::McxOld);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].price.value_or(0), 62000.5);
    EXPECT_EQ(rows[0].para[0], -15);
    EXPECT_EQ(rows[0].para[1], 2.5);
    EXPECT_EQ(rows[0].para[2], 3);
    EXPECT_EQ(rows[0].para[15], 15);
}
