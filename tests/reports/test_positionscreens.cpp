/*
 * Opens the position and margin forms on the test database, works them through their own widgets
 * and compares what the grids, message boxes and files then hold. The tests use the rows the base
 * fixture supplies plus any they insert before opening a form. Expected strings join a grid row's
 * cells with bars, so a shifted column fails just as a wrong figure does. A BoxRecorder has to
 * exist before the click whose message it should catch.
 */
#include "tests/reports/positionfixture.h"

#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/workbook/workbook.h"
#include "reports/ui/marginforms.h"
#include "reports/ui/netposforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>

class PositionScreensTest : public PositionReportsTest {};

INSTANTIATE_DB_TEST(PositionScreensTest);

TEST_P(PositionScreensTest, SymbolWiseFormsOpenAsTheEditionAsksAndShowWithTotals)
{
    ScripwiseNetPos full(con, false);
    EXPECT_EQ(full.Combo2->currentText(), "MCX");
    EXPECT_FALSE(full.Check1->isChecked());
    EXPECT_EQ(full.Combo3->count(), 2);
    full.Combo2->setCurrentText("All");
    full.Command1->click();
    // The figures tie together across the row: 7 - 3 gives the 4, and the opening 3 plus that 4
    // gives the 7 after it.
    EXPECT_EQ(shown(full.grid).last(), "TOTAL : -||3|7|3|4|7|1300.00|165.00|10.00");
    EXPECT_EQ(full.grid->rowCount(), 8);

    BoxRecorder boxes;
    // The middle character is the letter O, so the price fails as a number. The refused Show must
    // also empty the grid, or the earlier rows would pass for the answer to the new filter.
    full.Text4->setText("1O0");
    full.Command1->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Validate: Stkprice: \"1O0\" is not a number"}));
    EXPECT_EQ(full.grid->entryCount(), 0);

    // With true the form opens checked and set to GOLD, and Combo3 stays null, so code serving
    // both editions must test that pointer before using it.
    ScripwiseNetPos firm(con, true);
    EXPECT_EQ(firm.objectName(), "ScripwiseNetPosYDK");
    EXPECT_TRUE(firm.Check1->isChecked());
    EXPECT_EQ(firm.Text2->text(), "GOLD");
    EXPECT_EQ(firm.Combo3, nullptr);
    firm.Command1->click();
    // Only one symbol is listed, so its subtotal equals the grand total: 300 + 500 = 800, 3 + 50 =
    // 53 and 1 + 5 = 6.
    EXPECT_EQ(shown(firm.grid),
              QStringList({"|GOLD(05-01-2027)|0|1|0|1|1|300.00|3.00|1.00", "|GOLD(05-01-2027)|1|3|2|1|2|500.00|50.00|5.00",
                           "S TOTAL : -||1|4|2|2|3|800.00|53.00|6.00", "G.TOTAL : -||1|4|2|2|3|800.00|53.00|6.00"}));
}

TEST_P(PositionScreensTest, NetPositionShowsAgainOnTheOpenBoxAndReadsTheLatestRows)
{
    conetpos form(con);
    EXPECT_EQ(form.Combo1->currentText(), "ALL");
    EXPECT_EQ(form.grid->rowCount(), 14);
    form.Check1->click(); // runs Show at once
    EXPECT_EQ(form.grid->entryCount(), 4);
    // The rows go while the form stays open, so the fall from four entries to two shows that Show
    // queries again and does not reuse what it read.
    con.exec("DELETE FROM NETPOS WHERE CODE = 'A2'");
    form.Command1->click();
    EXPECT_EQ(form.grid->entryCount(), 2);
    // entryCount follows the data while rowCount keeps the grid's size: two entries still leave 14
    // rows, the others blank.
    EXPECT_EQ(form.grid->rowCount(), 14);
}

TEST_P(PositionScreensTest, ComparativeMarginTotalsExportsAndRefusesAMissingSnapshot)
{
    // This saved margin has to be there before the form opens, since Text2 starts on its date and
    // its 80 becomes A1's previous margin.
    con.exec("INSERT INTO FOMARGIN (WDATE, CLIENTCD, EXCHANGE, TOTALMGN) VALUES (?, 'A1', 'MCX', 80)",
             {dmy("16-12-2026")});
    Comp_Margin form(con);
    EXPECT_EQ(form.Text2->text(), "16-12-2026");
    EXPECT_EQ(form.Text1->text(), GetServerDate(con).toString("dd-MM-yyyy"));
    form.Command1->click();
    // The last column is the first amount less the second plus the third: 125 - 80 + 60 = 105 for
    // A1. The totals row follows the same sum, 161 - 80 + 60 = 141.
    EXPECT_EQ(shown(form.data), QStringList({"A1|ALPHA|125.00|80.00|60.00|0.00|105.00",
                                                    "A2|BETA|36.00|0.00|0.00|0.00|36.00"}));
    EXPECT_EQ(shown(form.totals), QStringList({"Total||161.00|80.00|60.00|0.00|141.00"}));

    const QString file = tempPath("Comp_Margin.xlsx");
    // Stands in for the file dialog, which would otherwise wait for a user.
    form.chooseExportFile = [&](QWidget*) { return std::optional<QString>(file); };
    BoxRecorder boxes;
    form.Command3->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Message: File Exported Successfully"}));
    const workbook::Sheet sheet = workbook::readSheet(file, "Compare Margin");
    EXPECT_EQ(sheet.headings.first(), "Client Code");
    // Row 0 carries headings, so three rows are the headings and the two clients; the totals grid
    // is not exported.
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(sheet.cell(0, 3).toString(), "MCX Prev Margin");
    EXPECT_EQ(sheet.cell(1, 0).toString(), "A1");
    EXPECT_DOUBLE_EQ(sheet.cell(1, 6).toDouble(), 105);

    boxes.boxes.clear();
    // Ticked, the comparison needs a saved margin for the same day. Without one, Show explains
    // itself in a box and leaves no rows from the previous run.
    form.Check1->setChecked(true);
    form.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Validate");
    EXPECT_TRUE(boxes.boxes[0].text.contains("Save Same Day Margin"));
    EXPECT_EQ(form.data->entryCount(), 0);
}

// Each grid's widths start at its first column and reach its last.
TEST_P(PositionScreensTest, MarginFormsSizeEveryColumnFromTheFirst)
{
    // columnWidthChars counts columns from 1, unlike Qt's models, hence the loop from 1 up to and
    // including the count. Comparing whole lists also fixes the number of columns.
    const auto widths = [](const QTableView* grid) {
        QList<double> chars;
        for (int c = 1; c <= grid->model()->columnCount(); ++c)
            chars << deskgrid::columnWidthChars(grid, c);
        return chars;
    };
    SymbolClientMargin symbols(con);
    EXPECT_EQ(widths(symbols.Grid1), QList<double>({15, 15, 15, 15}));
    ClientDetail detail(con, dmy("17-12-2026"), dmy("16-12-2026"));
    EXPECT_EQ(widths(detail.Grid2), QList<double>({12, 10, 7, 6, 7, 7, 7, 7, 10, 10, 10}));
    EXPECT_EQ(widths(detail.Grid3), QList<double>({12, 10, 10, 10}));
}

TEST_P(PositionScreensTest, ClientDetailShowsExportsAndPrintsOneClient)
{
    con.exec("INSERT INTO COTRNMAST (CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, "
             "OPTIONTYPE, TRADESTATUS, TRN_QTY, TRADEPRICE, TRADE_DATE) "
             "VALUES ('A1', 'NCDEX', 'FUTCOM', 'SOYA', ?, 'FUTCOMSOYA20JAN2027', 'FF', '11', 30, 12, ?)",
             {dmy("20-01-2027"), dmy("17-12-2026")});
    con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, OPTIONTYPE, CLOSPRICE) "
             "VALUES (?, 'NCDEX', 'FUTCOMSOYA20JAN2027', 'FF', 13)",
             {dmy("17-12-2026")});
    ClientDetail form(con, dmy("17-12-2026"), dmy("16-12-2026"));
    EXPECT_EQ(form.Label4->text(), " Client Position: ");
    EXPECT_EQ(form.positions->rowCount(), 8);
    form.Text1->setText("A1");
    form.Command1->click();
    EXPECT_EQ(form.Label8->text(), "Client's Symbol Wise Margin: A1");
    // The trade of 30 at 12 gives the value 360, and the closing price of 13 gives the gain: 30 x
    // (13 - 12) = 30.
    EXPECT_EQ(shown(form.positions), QStringList({"SOYA|20-01-2027||FF|0|30|0|30|360.00|13.00|30.00"}));
    EXPECT_EQ(form.margins->entryCount(), 2);

    form.reportFolder = tempPath("data");
    BoxRecorder boxes;
    form.Command7->click();
    const QString path = tempPath("data/report.txt");
    EXPECT_EQ(boxes.texts(), QStringList({"Message: Client Net Position Exported to " + path}));
    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    // The text report pads its columns to fixed widths: 12 characters for the date, 8 each for
    // client and symbol.
    EXPECT_TRUE(text.contains("17-12-2026  A1      SOYA    20-01-2027"));

    QTextDocument page;
    // fillDocument needs no printer, so the page's words can be read here; the PDF below is tested
    // only for its file signature.
    form.fillDocument(page);
    EXPECT_TRUE(page.toPlainText().contains("Client Position & Margin Detail - Client Position: A1"));
    EXPECT_TRUE(page.toPlainText().contains("FUTCOM") || page.toPlainText().contains("SOYA"));
    const QString pdf = tempPath("detail.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    form.printTo(printer);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
}
