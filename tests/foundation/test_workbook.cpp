#include "foundation/workbook/sheetexport.h"
#include "foundation/workbook/workbook.h"
#include "tests/support/xlsxfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace workbook;
using xlsxfixture::SheetData;

namespace {

QString dataFile(const char* name)
{
    return QStringLiteral(KELVORA_TEST_DATA "/%1").arg(QLatin1String(name));
}

// The rows of the "Live Rates" sheet; make_workbooks.py writes the same into
// sheets.xls.
QList<QVariantList> liveRows()
{
    return {
        {"Kind", "Symbol", "Expiry", "Rate", "Mixed", "Stamp"},
        {"FUTCOM", "GOLD", QDate(2010, 4, 5), 17350.5, 2500, QDateTime(QDate(2010, 3, 16), QTime(14, 35, 12))},
        {},
        {"futcom", " SILVER ", QDate(2010, 3, 5), QVariant(), "CE"},
        {"OPT", "CRUDE", "16-Mar-2010", 3300, 12.5},
    };
}

QList<SheetData> threeSheets()
{
    return {
        {"Zeta", {{"Other"}, {"zeta row"}}},
        {"Live Rates", liveRows()},
        {"alpha", {{"Other"}, {"alpha row"}}},
    };
}

enum class Format { Xls, Xlsx, XlsxInlineStrings };

std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    switch (info.param) {
    case Format::Xls: return "Xls";
    case Format::Xlsx: return "Xlsx";
    default: return "XlsxInlineStrings";
    }
}

class WorkbookFormats : public ::testing::TestWithParam<Format> {
protected:
    // The same workbook in each format: the committed .xls, or an .xlsx
    // written now.
    QString workbookFile(const char* xlsName, const QList<SheetData>& sheets)
    {
        if (GetParam() == Format::Xls)
            return dataFile(xlsName);
        const QString path = m_dir.filePath(QStringLiteral("book.xlsx"));
        xlsxfixture::write(path, sheets, {GetParam() == Format::XlsxInlineStrings});
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_P(WorkbookFormats, FirstListedSheetReadsAsATable)
{
    const QString path = workbookFile("sheets.xls", threeSheets());

    // Quoted names come first, then plain ones without regard to case.
    EXPECT_EQ(listSheets(path), (QStringList{"Live Rates", "alpha", "Zeta"}));

    const Sheet sheet = readFirstSheet(path);
    EXPECT_EQ(sheet.name, "Live Rates");
    EXPECT_EQ(sheet.headings, (QStringList{"Kind", "Symbol", "Expiry", "Rate", "Mixed", "Stamp"}));
    EXPECT_EQ(sheet.columns, 6);
    ASSERT_EQ(sheet.rows.size(), 3u); // the blank row is left out
    EXPECT_EQ(sheet.rows[0].number, 2);
    EXPECT_EQ(sheet.rows[1].number, 4);
    EXPECT_EQ(sheet.rows[2].number, 5);

    // Text as stored, blanks kept.
    EXPECT_EQ(sheet.cell(1, 0), QVariant("futcom"));
    EXPECT_EQ(sheet.cell(1, 1), QVariant(" SILVER "));
    // A number column stays numeric; its empty cell is NULL.
    EXPECT_EQ(sheet.cell(0, 3).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(sheet.cell(0, 3).toDouble(), 17350.5);
    EXPECT_TRUE(sheet.cell(1, 3).isNull());
    // Date cells mixed with a date text: the column reads as text.
    EXPECT_EQ(sheet.cell(0, 2), QVariant("2010-04-05"));
    EXPECT_EQ(sheet.cell(1, 2), QVariant("2010-03-05"));
    EXPECT_EQ(sheet.cell(2, 2), QVariant("16-Mar-2010"));
    // Numbers mixed with text: all text, numbers in their shortest form.
    EXPECT_EQ(sheet.cell(0, 4), QVariant("2500"));
    EXPECT_EQ(sheet.cell(1, 4), QVariant("CE"));
    EXPECT_EQ(sheet.cell(2, 4), QVariant("12.5"));
    // A date with a time of day; the column's other cells are empty.
    EXPECT_EQ(sheet.cell(0, 5), QVariant(QDateTime(QDate(2010, 3, 16), QTime(14, 35, 12))));
    EXPECT_TRUE(sheet.cell(2, 5).isNull());
    // Outside the sheet.
    EXPECT_TRUE(sheet.cell(0, 6).isNull());
    EXPECT_TRUE(sheet.cell(3, 0).isNull());
}

TEST_P(WorkbookFormats, ColumnsCountFromTheFirstUsedColumn)
{
    const QString path =
        workbookFile("offset.xls", {{"Rates", {{"A", "B"}, {"x", 1}, {"y", 2}}, 2, 2}});
    const Sheet sheet = readFirstSheet(path);
    EXPECT_EQ(sheet.headings, (QStringList{"A", "B"}));
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.rows[0].number, 4);
    EXPECT_EQ(sheet.cell(1, 0), QVariant("y"));
    EXPECT_EQ(sheet.cell(1, 1), QVariant(2.0));
}

INSTANTIATE_TEST_SUITE_P(Formats, WorkbookFormats,
                         ::testing::Values(Format::Xls, Format::Xlsx, Format::XlsxInlineStrings), formatName);

class WorkbookFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

TEST_F(WorkbookFiles, DatesDayNumbersAndSavedFormulaResults)
{
    const QString file = path("dates.xlsx");
    xlsxfixture::write(file, {{"S",
                               {{"Date", "Formula", "Flag"},
                                {QDate(1900, 2, 28), QVariant::fromValue(xlsxfixture::Formula{"=1+1", 2}), true},
                                {QDate(1900, 3, 1), QVariant(), false},
                                {QDate(2024, 2, 29)}}}});
    const Sheet sheet = readFirstSheet(file);
    // Either side of the 1900 system's phantom leap day.
    EXPECT_EQ(sheet.cell(0, 0), QVariant(QDate(1900, 2, 28)));
    EXPECT_EQ(sheet.cell(1, 0), QVariant(QDate(1900, 3, 1)));
    EXPECT_EQ(sheet.cell(2, 0), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(sheet.cell(0, 1), QVariant(2.0));
    EXPECT_EQ(sheet.cell(0, 2), QVariant(true));
    EXPECT_EQ(sheet.cell(1, 2), QVariant(false));
}

TEST_F(WorkbookFiles, UnreadableFilesNameTheirPath)
{
    // A zip cut short, as a workbook caught halfway through its save.
    const QString whole = path("whole.xlsx");
    xlsxfixture::write(whole, {{"S", {{"H"}, {"v"}}}});
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"cut.xlsx", bytes.left(bytes.size() / 2)},
        {"text.xls", "Symbol,Rate\nGOLD,1\n"},
        {"empty.xls", ""},
        {"cut.xls", [] {
             QFile f(dataFile("sheets.xls"));
             return f.open(QIODevice::ReadOnly) ? f.read(1024) : QByteArray();
         }()},
    };
    for (const auto& c : cases) {
        const QString file = path(c.name);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        try {
            readFirstSheet(file);
            ADD_FAILURE() << c.name << " was read";
        } catch (const WorkbookError& e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
        }
    }
    try {
        readFirstSheet(path("missing.xlsx"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const WorkbookError& e) {
        EXPECT_TRUE(e.message().contains(path("missing.xlsx")));
    }
}

TEST_F(WorkbookFiles, AHeadingRowAloneGivesNoRows)
{
    const QString file = path("empty.xlsx");
    xlsxfixture::write(file, {{"S", {{"Kind", "Symbol"}}}});
    const Sheet sheet = readFirstSheet(file);
    EXPECT_EQ(sheet.headings.size(), 2);
    EXPECT_TRUE(sheet.rows.empty());
    EXPECT_THROW(readSheet(file, "Nope"), WorkbookError);
}

} // namespace

// An exported workbook is made as any new file of the user's is, not private
// to its owner; a file it replaces keeps its permissions.
TEST(WorkbookExport, TheFileGetsTheUsersUsualPermissions)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = dir.filePath("export.xlsx");
    // The owner, group and others' bits; the "user" bits repeat the owner's.
    const auto mode = [](const QString& file) {
        return QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    exportSheet(path, "Sheet1", {"A"}, {{1.0}});
    EXPECT_EQ(mode(path), mode(plain.fileName()));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    exportSheet(path, "Sheet1", {"A"}, {{2.0}});
    EXPECT_EQ(mode(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no partial file left
}
