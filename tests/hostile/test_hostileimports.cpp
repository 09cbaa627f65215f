// Damaged files through the desk's imports, on both engines: each is refused
// with a message that names the file, and the tables the import would
// replace are left exactly as they were. Delimited files first, then
// workbooks, then XML; trade files are in the capture tests.
#include "daystart/finimport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "margin/dailymargin/dailymarginimport.h"
#include "margin/dailymargin/exposurefile.h"
#include "margin/riskfiles/mg13.h"
#include "margin/riskfiles/riskimport.h"
#include "positions/positionimport.h"
#include "prices/closingfiles.h"
#include "prices/contractfiles.h"
#include "prices/rates/rateworkbooks.h"
#include "prices/securityfiles.h"
#include "tests/hostile/hostilefiles.h"
#include "tests/support/dbfixture.h"
#include "tests/support/xlsxfixture.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <functional>
#include <map>

namespace {

// The same day in two forms, because some imports take a QDate and others dd-MM-yyyy text. Change
// them together, along with the 05012024 in the margin file names below.
const QDate kDay(2024, 1, 5);
const QString kDayText = QStringLiteral("05-01-2024");

// A line of `count` fields, empty but for `set`.
QByteArray fields(int count, const std::map<int, QByteArray>& set, char separator = ',')
{
    // Indexes count from 0 and the empty fields keep their separators: fields(4, {{1, "A"}}) gives
    // ",A,,". An index of `count` or more is dropped without notice.
    QByteArrayList f;
    for (int i = 0; i < count; ++i)
        f << (set.count(i) ? set.at(i) : QByteArray());
    return f.join(separator);
}

// Damaged forms of a file whose good lines are `lines`.
struct Damage {
    const char* name;
    QByteArray content;
    QString says; // what the refusal says besides the file's name; empty: anything
};

QList<Damage> damagedForms(const QByteArrayList& lines)
{
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(26);
    QByteArray noise;
    for (int i = 0; i < 4000; ++i) {
        // The range is 32 to 126, printable ASCII. The noise can therefore hold commas and bars
        // but no NUL or other control byte, and has to be refused for what it says rather than for
        // its encoding.
        const char c = char(32 + random.bounded(95));
        // Each 80th byte is a line feed: 4000 bytes make 50 lines of 79 characters.
        noise += (i % 80 == 79) ? '\n' : c;
    }
    // FF FE is the little-endian byte-order mark, so the zero byte follows the character. Widening
    // byte by byte is right only while the good lines are plain ASCII.
    QByteArray utf16("\xFF\xFE");
    for (const char c : lines.join('\n'))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    return {
        {"empty", "", {}},
        {"random text", noise, {}},
        {"UTF-16", utf16, "UTF-16"},
        {"NUL only", QByteArray(1024, '\0'), "NUL byte"},
        // Twice the lines: one line ended by CR alone reads as a line.
        {"CR line ends", (lines + lines).join('\r') + '\r', "carriage return"},
    };
}

// Tests store rows marked KEPT, then pass damaged files to expectRefused, which compares the
// tables before and after. Nothing is reset between the cases of one test, so a case that does
// change a table also alters the starting point of those after it.
class HostileImportTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal assertion in DbTest::SetUp returns from that function alone, so without this
        // check the tables would be prepared on a connection that may not have opened.
        if (!HasFatalFailure())
            PrepareDatabase(con);
    }

    QString file(const QString& name, const QByteArray& content)
    {
        // The write truncates, so a name used again by the next case holds just the new content.
        const QString path = tempPath(name);
        EXPECT_TRUE(hostilefiles::write(path, content));
        return path;
    }

    // Every row of `table`, sorted, values joined by "|".
    QStringList table(const QString& name)
    {
        // A table name cannot be a bound parameter, so it is put into the text of the statement;
        // the callers pass literals.
        QSqlQuery q = con.exec(QStringLiteral("SELECT * FROM %1").arg(name));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            // NULL is shown as "-", so that a column changing between NULL and empty text counts
            // as a difference.
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            rows << values.join('|');
        }
        // A SELECT without ORDER BY promises no order, and unsorted rows could differ when nothing
        // has changed.
        rows.sort();
        return rows;
    }

    // Runs `import` on `path`: it must fail naming the file (and `says`),
    // leaving `tables` as they were.
    void expectRefused(const QString& path, const QStringList& tables, const std::function<void()>& import,
                       const QString& says = {})
    {
        // Taken before the import runs; before[i] belongs to tables[i].
        std::vector<QStringList> before;
        for (const QString& t : tables)
            before.push_back(table(t));
        // A DbError is what counts as a refusal. An exception of another type leaves this function
        // and fails the test without reaching the comparison below.
        try {
            import();
            ADD_FAILURE() << "the file was imported";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            // An empty `says` is contained in any message, so the check then passes by itself.
            EXPECT_TRUE(e.message().contains(says)) << e.message().toStdString();
        }
        // ADD_FAILURE does not stop the function, so an import that wrongly succeeds is also
        // reported with the tables it changed.
        for (qsizetype i = 0; i < tables.size(); ++i)
            EXPECT_EQ(table(tables[i]), before[size_t(i)]) << tables[i].toStdString();
    }

    // The row lies on kDay, the day the price imports here are run for, so an import that cleared
    // the day's prices before it had checked its file would be caught.
    void addPrice(const QString& exchange)
    {
        con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, ?, 'KEPT', 1)",
                 {kDay, exchange});
    }
};
INSTANTIATE_DB_TEST(HostileImportTest);

// An import that replaces a table, and a good line of its file.
struct Replacing {
    const char* name;
    QStringList tables;
    QByteArrayList goodLines;
    // Runs the import of the file at the path.
    std::function<void(Con3&, const QString&)> import;
    // The daily margin imports are given no date, and their entries set names carrying 05012024
    // instead, the day of the DLYMGN rows stored for this test.
    const char* fileName = "file.txt";
};

} // namespace

// Twelve imports meet five damaged forms each, 60 refusals in all. The rows are stored once, ahead
// of the loop, on the dates and exchanges the imports are run for; a row elsewhere could survive a
// wrongful replacement and prove nothing.
TEST_P(HostileImportTest, DelimitedFilesThatHoldNothingReplaceNothing)
{
    CreateBroadcastTables(con);
    con.exec("INSERT INTO SECUMCX (INSTRUMENT, TOKEN, SYMBM) VALUES ('FUTCOM', 1, 'KEPT')");
    con.exec("INSERT INTO SECUNCDX (INSTRUMENT, TOKEN, SYMBL) VALUES ('FUTCOM', 1, 'KEPT')");
    con.exec("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, CREDIT, DEBIT, TRN_TYPE) VALUES ('KEPT', 'MCX', 5, 0, 'O')");
    // The trade date is 2024-01-06, which is the positionDate the house positions import asks for
    // below.
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, SECURITYNAME, TRADESTATUS, TRADE_DATE, TRN_QTY) "
             "VALUES ('MCX', 'KEPT', '13', ?, 1)",
             {kDay.addDays(1)});
    // This date has to match the "12-01-2024" given to importMg13 and written in its good line.
    con.exec("INSERT INTO FOMARGIN (WDATE, EXCHANGE, FILETYPE, CLIENTCD) VALUES (?, 'NCDEX', 'MG13', 'KEPT')",
             {QDate(2024, 1, 12)});
    // One row for each of the two margin layouts run below, since they concern different
    // exchanges.
    con.exec("INSERT INTO DLYMGN (EXCHANGE, SYMBOL, MDATE) VALUES ('TAVRO', 'KEPT', ?)", {kDay});
    con.exec("INSERT INTO DLYMGN (EXCHANGE, SYMBOL, MDATE) VALUES ('NCDEX', 'KEPT', ?)", {kDay});
    con.exec("INSERT INTO COMTMPER (EXCHANGE, INSTRUMENT, MTMVALPER) VALUES ('MCX', 'KEPT', 1)");
    addPrice("MCX");

    using positions::PositionLayout;
    // The inner lambda copies `layout` because it is called after the outer one has returned.
    const auto positionsOf = [](PositionLayout layout) {
        return [layout](Con3& c, const QString& path) {
            positions::PositionImportRequest r;
            r.exchange = QStringLiteral("MCX");
            r.layout = layout;
            r.fileDate = kDay;
            r.positionDate = kDay.addDays(1);
            r.filePath = path;
            const positions::PositionImportResult result = positions::importPositions(c, r);
            // importPositions can report a refusal in its result instead of throwing, while
            // expectRefused looks for a DbError. The path is appended here, so for such a refusal
            // the check on the file's name is met by this line and not by the import's own
            // message.
            if (result.outcome == positions::PositionImportResult::Outcome::Refused)
                throw DbError(result.message + " " + path);
        };
    };
    // The good lines reach the files only through the UTF-16 and CR forms; the other three forms
    // ignore them. They fill just some of the columns, and the field numbers count from 0.
    const Replacing imports[] = {
        {"MCX security file", {"SECUMCX"}, {fields(20, {{0, "FUTCOM"}, {2, "1"}, {4, "GOLD"}, {9, "05FEB2024"}})},
         [](Con3& c, const QString& p) { prices::importMcxSecurities(c, p, {}); }},
        {"NCDEX security file", {"SECUNCDX"}, {fields(70, {{0, "1"}, {2, "FUTCOM"}, {3, "GUAR"}}, '|')},
         [](Con3& c, const QString& p) { prices::importNcdexSecurities(c, p, {}); }},
        {"MCX scrip file", {"CODAILYPRICE", "COCONTRACTS"}, {fields(55, {{5, "7"}, {6, "GOLD"}, {53, "FUTCOM"}, {54, "0"}})},
         [](Con3& c, const QString& p) { prices::importMcxScrips(c, p, kDay, {}); }},
        {"MCX contract file, prices seeded", {"CODAILYPRICE", "COCONTRACTS"},
         {fields(50, {{0, "FUTCOM"}, {4, "GOLD"}, {9, "05FEB2024"}, {18, "1"}, {48, "1"}, {49, "1"}})},
         [](Con3& c, const QString& p) {
             prices::ContractImport run;
             run.path = p;
             run.businessDate = kDayText;
             run.seedMcxPrices = true;
             prices::importContracts(c, run);
         }},
        {"MCX closing prices", {"CODAILYPRICE", "COSYMBOLCLOSPRICE"},
         {fields(15, {{4, "FUTCOM"}, {5, "GOLD"}, {6, "05FEB2024"}, {14, "100"}})},
         [](Con3& c, const QString& p) {
             // A price for this day and exchange is already stored. Answering yes keeps a question
             // about importing again, should one be asked, from being what stops the import.
             prices::ImportHooks hooks;
             hooks.confirmReimport = [] { return true; };
             prices::importClosingPrices(c, {prices::ClosingLayout::McxNew, kDayText, p, false}, hooks);
         }},
        {"Dovrel deposits", {"PARTYTRN"}, {"MCX,C1,100"},
         [](Con3& c, const QString& p) { daystart::ImportFinancialFile(c, p, daystart::DepositLayout::Dovrel, kDay); }},
        {"Marvik deposits", {"PARTYTRN"}, {"C1|a|b|100"},
         [](Con3& c, const QString& p) { daystart::ImportFinancialFile(c, p, daystart::DepositLayout::Marvik, kDay); }},
        {"house positions", {"COTRNMAST"}, {"MCX,C1,FUTCOM,GOLD,05-FEB-2024,,,5,100,2,0"},
         positionsOf(PositionLayout::Marvik)},
        {"NCDEX MG13 file", {"FOMARGIN"}, {"12-01-2024,C001,1,x,1,1"},
         [](Con3& c, const QString& p) { riskfiles::importMg13(c, riskfiles::Mg13Layout::Ncdex, p, "12-01-2024"); }},
        {"platform daily margins", {"DLYMGN"}, {"heading", "GOLD,05-02-2024,1,2,,,,,3,4"},
         [](Con3& c, const QString& p) {
             dailymargin::importDailyMargins(c, p, dailymargin::DailyMarginLayout::TavroCsv, {});
         },
         "TAVROMARGIN05012024.csv"},
        {"NCDEX daily margins", {"DLYMGN"}, {"heading", "1,FUTCOM,CASTOR,20-01-2024,10,5,2,17,1,1.5,0.5,0.75"},
         [](Con3& c, const QString& p) {
             dailymargin::importDailyMargins(c, p, dailymargin::DailyMarginLayout::NcdexCsv, {});
         },
         "MARGIN_05012024.csv"},
        {"MCX exposure percentages", {"COMTMPER"}, {"heading", "a,b,c,GOLD,05-02-2024,f,g,3"},
         [](Con3& c, const QString& p) { dailymargin::importMcxExposurePercentages(c, p); }},
    };
    for (const Replacing& r : imports) {
        for (const Damage& d : damagedForms(r.goodLines)) {
            // The first operand has to be a std::string, as two C strings cannot be joined with +.
            SCOPED_TRACE(std::string(r.name) + ", " + d.name);
            const QString path = file(QString::fromLatin1(r.fileName), d.content);
            expectRefused(path, r.tables, [&] { r.import(con, path); }, d.says);
        }
    }
}

// Values no column can hold: refused naming the file and the line, both
// engines alike (SQLite would store them, PostgreSQL fail without a name).
TEST_P(HostileImportTest, DelimitedValuesBeyondTheirColumnsAreRefused)
{
    // The closing price cases below cover both exchanges, so each needs a row that could be lost.
    addPrice("MCX");
    addPrice("NCDEX");
    con.exec("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, CREDIT, DEBIT, TRN_TYPE) VALUES ('KEPT', 'MCX', 5, 0, 'O')");
    const auto closing = [](prices::ClosingLayout layout) {
        return [layout](Con3& c, const QString& p) {
            prices::ImportHooks hooks;
            hooks.confirmReimport = [] { return true; };
            prices::importClosingPrices(c, {layout, kDayText, p, false}, hooks);
        };
    };
    // A case spoils one value of its record, and `says` ties the refusal to that value, so that an
    // import failing for another reason does not pass. The NUL case gives its length, 24, because
    // a QByteArray made from the pointer alone would end at the NUL after the "C".
    const struct {
        const char* name;
        QStringList tables;
        QByteArray content;
        std::function<void(Con3&, const QString&)> import;
        QString says;
    } cases[] = {
        {"a closing price of 1e20", {"CODAILYPRICE"},
         fields(15, {{4, "FUTCOM"}, {5, "GOLD"}, {6, "05FEB2024"}, {14, "1e20"}}), closing(prices::ClosingLayout::McxNew),
         "Line 1 of"},
        {"the symbol's expiry-day price of 1e20", {"CODAILYPRICE", "COSYMBOLCLOSPRICE"},
         fields(26, {{1, "FUTCOM"}, {2, "GUAR"}, {3, "05-JAN-2024"}, {24, "100"}, {25, "1e20"}}),
         closing(prices::ClosingLayout::Ncdex), "too large for CLOSPRICE"},
        {"a balance of 1e300", {"PARTYTRN"}, "MCX,C1,1e300\n",
         [](Con3& c, const QString& p) { daystart::ImportFinancialFile(c, p, daystart::DepositLayout::Dovrel, kDay); },
         "too large"},
        {"an MG13 margin of 1e20", {"FOMARGIN"}, "12-01-2024,C001,1e20,x,1,1\n",
         [](Con3& c, const QString& p) { riskfiles::importMg13(c, riskfiles::Mg13Layout::Ncdex, p, "12-01-2024"); },
         "margin"},
        {"a client code with a NUL byte", {"FOMARGIN"}, QByteArray("12-01-2024,C\0 1,1,x,1,1\n", 24),
         [](Con3& c, const QString& p) { riskfiles::importMg13(c, riskfiles::Mg13Layout::Ncdex, p, "12-01-2024"); },
         "NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file("values.txt", c.content);
        expectRefused(path, c.tables, [&] { c.import(con, path); }, c.says);
    }
}

// A spreadsheet's "CSV UTF-8" export begins with a byte-order mark: the first
// record is read like the others.
TEST_P(HostileImportTest, AByteOrderMarkIsNotPartOfTheFirstField)
{
    CreateBroadcastTables(con);
    const QByteArray line = fields(20, {{0, "FUTCOM"}, {2, "1"}, {4, "GOLD"}, {9, "05FEB2024"}});
    // The two lines are identical, so the mark is their only difference. Left in place, it would
    // make the first field something other than "FUTCOM", and the count would show whether that
    // line was lost.
    const QString path = file("mcx.csv", "\xEF\xBB\xBF" + line + "\r\n" + line + "\r\n");
    EXPECT_EQ(prices::importMcxSecurities(con, path, {}).count, 2);
}

TEST_P(HostileImportTest, WorkbookValuesBeyondTheirColumnsAreRefused)
{
    addPrice("MCX");
    con.exec("INSERT INTO DLYMGN (EXCHANGE, SYMBOL, MDATE) VALUES ('MCX', 'KEPT', ?)", {kDay});
    const QVariantList heading{"Kind", "Symbol", "Expiry", "Rate"};
    // The heading is sheet row 1 and the tested row is row 2, the number the messages are expected
    // to give.
    const auto rateBook = [&](const QVariantList& row) { return QList<QVariantList>{heading, row}; };
    const auto marginBook = [&](const QVariantList& changes) {
        // Thirteen values, matching the thirteen headings below. `changes` lists pairs of column
        // and value: {5, "NaN"} puts "NaN" in place of the 1 in column 5, counting from 0.
        QVariantList row{"x", kDay, "x", "GOLD", QDate(2024, 2, 5), 1, 2, 3, 4, 5, 6, 7, 8};
        for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
            row[changes[i].toInt()] = changes[i + 1];
        return QList<QVariantList>{QVariantList(13, "h"), row};
    };
    const auto rates = [](Con3& c, const QString& p) { prices::rates::excelimport(c, kDay, p, "MCX"); };
    const auto margins = [](Con3& c, const QString& p) {
        dailymargin::importDailyMargins(c, p, dailymargin::DailyMarginLayout::McxWorkbook, {});
    };
    // NaN has cases of its own because comparisons such as NaN > limit are false, so an upper
    // limit alone would let it through. The expiry of 1e7 is a plain number cell;
    // ImpossibleDayNumbersAreNoDates covers the date-formatted one.
    const struct {
        const char* name;
        QStringList tables;
        QList<QVariantList> rows;
        std::function<void(Con3&, const QString&)> import;
        QString says;
    } cases[] = {
        {"a rate \"NaN\"", {"CODAILYPRICE"}, rateBook({"FUTCOM", "GOLD", QDate(2024, 2, 5), "NaN"}), rates, "row 2"},
        {"a rate \"inf\"", {"CODAILYPRICE"}, rateBook({"FUTCOM", "GOLD", QDate(2024, 2, 5), "inf"}), rates, "row 2"},
        {"a rate of 1e20", {"CODAILYPRICE"}, rateBook({"FUTCOM", "GOLD", QDate(2024, 2, 5), 1e20}), rates,
         "too large for CODAILYPRICE.CLOSPRICE"},
        {"a symbol longer than the contract name", {"CODAILYPRICE"},
         rateBook({"FUTCOM", QString(40, 'G'), QDate(2024, 2, 5), 1}), rates, "CODAILYPRICE.CONTNAME"},
        {"an expiry of day 10,000,000", {"CODAILYPRICE"}, rateBook({"FUTCOM", "GOLD", 1e7, 1}), rates, "is not a date"},
        {"a margin \"NaN\"", {"DLYMGN"}, marginBook({5, "NaN"}), margins, "row 2"},
        {"a margin of 1e20", {"DLYMGN"}, marginBook({6, 1e20}), margins, "does not fit the 14 digits"},
        {"a symbol of 40 characters", {"DLYMGN"}, marginBook({3, QString(40, 'G')}), margins, "SYMBOL"},
        {"an expiry of day 10,000,000", {"DLYMGN"}, marginBook({4, 1e7}), margins, "is not a date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath("book.xlsx");
        xlsxfixture::write(path, {{"Sheet1", c.rows}});
        expectRefused(path, c.tables, [&] { c.import(con, path); }, c.says);
    }
}

// A date-formatted cell holding a day number past 31-12-9999 once became a
// contract name of year 10000; it is a number, and no expiry.
TEST_P(HostileImportTest, ImpossibleDayNumbersAreNoDates)
{
    addPrice("MCX");
    const QString path = tempPath("dates.xlsx");
    // Cell styles are numbered from 0, so s="1" on cell C2 picks the second xf, whose numFmtId 14
    // is a built-in date format.
    const QByteArray styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    // Put together by hand because writeSheetXml has no styles part. The last day number a
    // spreadsheet can show as a date is 2958465, for 31-12-9999, and C2 holds 10000000.
    ASSERT_TRUE(hostilefiles::writePackage(
        path, {{"xl/workbook.xml",
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
               {"xl/_rels/workbook.xml.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"http://schemas."
                "openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>"},
               {"xl/styles.xml", styles},
               {"xl/worksheets/sheet1.xml",
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Kind</t></is></c></row>"
                "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>FUTCOM</t></is></c>"
                "<c r=\"B2\" t=\"inlineStr\"><is><t>GOLD</t></is></c><c r=\"C2\" s=\"1\"><v>10000000</v></c>"
                "<c r=\"D2\"><v>5</v></c></row></sheetData></worksheet>"}}));
    // The message quotes the bare number, which shows that the cell was not turned into a date
    // despite its format.
    expectRefused(path, {"CODAILYPRICE"}, [&] { prices::rates::excelimport(con, kDay, path, "MCX"); },
                  "the expiry \"10000000\" is not a date");
}

TEST_P(HostileImportTest, XmlValuesBeyondTheirColumnsAreRefused)
{
    const auto master = [](const QByteArray& contract, const QByteArray& legs) {
        return "<?xml version=\"1.0\"?>\n<NCDEX_BMS>\n<OPM_CNTR_MSTR><OCM_TOKN_NM>T1</OCM_TOKN_NM>"
               "<OCM_INST_TYP>FUTCOM</OCM_INST_TYP><OCM_SMBL>GUAR</OCM_SMBL><OCM_EXP_DT>2024-02-20</OCM_EXP_DT>"
               "<OCM_OPTN_TYP>XX</OCM_OPTN_TYP>"
               + contract + "</OPM_CNTR_MSTR>\n<OPM_LEG_PRIO><OLP_SMBL>GUAR</OLP_SMBL>" + legs
               + "</OPM_LEG_PRIO>\n</NCDEX_BMS>\n";
    };
    const QByteArray goodContract = "<OCM_MF_NMR>1</OCM_MF_NMR><OCM_MF_DMR>10</OCM_MF_DMR><OCM_LTP>700</OCM_LTP>";
    const QByteArray goodLegs = "<OLP_LEG1>1</OLP_LEG1><OLP_LEG2>2</OLP_LEG2>";
    // A good import first, so that the tables hold rows to lose and the comparison is not between
    // empty tables. It also shows that the template itself is accepted, leaving the altered value
    // as the reason for each refusal.
    riskfiles::importNcdexContractMaster(con, file("master.xml", master(goodContract, goodLegs)));
    // The limits are passed by a wide margin: 1e30 against about 9.2e18 for a signed 64-bit
    // number, and 300 nested elements against 256.
    const struct {
        const char* name;
        QByteArray content;
        QString says;
    } cases[] = {
        {"a leg number of six digits", master(goodContract, "<OLP_LEG1>123456</OLP_LEG1>"),
         "Line 4 of"},
        {"a multiplier of 1e20", master("<OCM_MF_NMR>1e20</OCM_MF_NMR><OCM_MF_DMR>10</OCM_MF_DMR>", goodLegs),
         "OCM_MF_NMR"},
        {"a number past 64 bits", master(goodContract, "<OLP_PRIO>1e30</OLP_PRIO>"), "is too large"},
        {"elements nested in a text", master(goodContract, "<OLP_PRIO>" + hostilefiles::nested(300) + "</OLP_PRIO>"),
         "nest more than 256 deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file("master.xml", c.content);
        // In three of the cases the bad value stands in the leg record, after a good contract, so
        // this also checks that nothing read before the error stays behind.
        expectRefused(path, {"REPCAT$_PARAM_FILE_NCDEX", "NCDEX_BMS_RPF"},
                      [&] { riskfiles::importNcdexContractMaster(con, path); }, c.says);
    }
}
