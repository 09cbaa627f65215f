// A day's rate workbook of 50,000 rows: how long reading it takes beside how
// long libxlsxwriter takes to write the same workbook, and a first load of it
// into the day's prices on SQLite.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "foundation/workbook/workbook.h"
#include "prices/rates/rateworkbooks.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 50000;

QTemporaryDir& folder()
{
    // Created on first use and removed with its contents when the program ends. The benchmarks
    // write files of different names into it, so they do not disturb one another.
    static QTemporaryDir dir;
    return dir;
}

// The exchange rate workbook: kind, symbol, expiry date, rate.
void writeRateWorkbook(const QByteArray& path)
{
    lxw_workbook* book = workbook_new(path.constData());
    lxw_format* date = workbook_add_format(book);
    // A workbook stores a date as a plain number; the cell's number format is what marks it as a
    // date for a reader.
    format_set_num_format(date, "dd-mmm-yyyy");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Rates");
    worksheet_write_string(sheet, 0, 0, "Kind", nullptr);
    worksheet_write_string(sheet, 0, 1, "Symbol", nullptr);
    worksheet_write_string(sheet, 0, 2, "Expiry", nullptr);
    worksheet_write_string(sheet, 0, 3, "Rate", nullptr);
    for (int r = 1; r <= kRows; ++r) {
        const QByteArray symbol = QByteArray("SYM") + QByteArray::number(r);
        // Months run from 1 to 12 and days from 1 to 28, so the date is valid in any month: row 50
        // gives 23 March 2024.
        lxw_datetime expiry{2024, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_string(sheet, lxw_row_t(r), 0, r % 10 ? "FUTCOM" : "OPTFUT", nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 1, symbol.constData(), nullptr);
        worksheet_write_datetime(sheet, lxw_row_t(r), 2, &expiry, date);
        worksheet_write_number(sheet, lxw_row_t(r), 3, 1000 + r * 0.25, nullptr);
    }
    // Closing is what writes the file to disk and frees the book, so the pointers to sheet and
    // format are dead after this.
    workbook_close(book);
}

// The live-rate workbook: exchange, contract text, eighteen columns.
void writeLiveWorkbook(const QByteArray& path)
{
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Live");
    for (int c = 0; c < 18; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), QByteArray("C" + QByteArray::number(c)).constData(), nullptr);
    for (int r = 1; r <= kRows; ++r) {
        const bool option = r % 3 == 0;
        // The parts run together without separators. Row 3 gives OPTFUTSYM316MAR2010CE2500.00,
        // where the symbol's number 3 is followed directly by the day 16.
        const QByteArray text = (option ? QByteArray("OPTFUTSYM") : QByteArray("FUTCOMSYM")) + QByteArray::number(r)
                                + QByteArray("16MAR2010") + (option ? QByteArray("CE2500.00") : QByteArray());
        worksheet_write_string(sheet, lxw_row_t(r), 0, r % 2 ? "MCX" : "NCDEX", nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 1, text.constData(), nullptr);
        // Only these columns get numbers, and columns 8 and 9 are filled for options alone, so the
        // reader meets rows with gaps. The values there repeat the 2500 and CE from the contract
        // text.
        for (int c : {4, 6, 11, 17})
            worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), 1000 + r + c, nullptr);
        if (option) {
            worksheet_write_number(sheet, lxw_row_t(r), 8, 2500, nullptr);
            worksheet_write_string(sheet, lxw_row_t(r), 9, "CE", nullptr);
        }
    }
    workbook_close(book);
}

template <void (*Write)(const QByteArray&)>
void BM_Write(benchmark::State& state)
{
    // The C library takes the path as bytes, so it is encoded the way Qt encodes file names on
    // this system.
    const QByteArray path = QFile::encodeName(folder().filePath("written.xlsx"));
    for (auto _ : state)
        Write(path);
    // Counting 50,000 rows per iteration makes the report show rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

template <void (*Write)(const QByteArray&)>
void BM_Read(benchmark::State& state)
{
    const QString path = folder().filePath("read.xlsx");
    // Written before the loop, where the timer is not yet running, so only reading is measured.
    Write(QFile::encodeName(path));
    for (auto _ : state) {
        const workbook::Sheet sheet = workbook::readFirstSheet(path);
        // Using the row count keeps the compiler from treating the sheet as unused.
        benchmark::DoNotOptimize(sheet.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_FirstLoadIntoSqlite(benchmark::State& state)
{
    const QString path = folder().filePath("load.xlsx");
    writeRateWorkbook(QFile::encodeName(path));
    // The back office's own tables alone, as the rate import finds them.
    benchsupport::TempDesk desk(QStringLiteral("bench_rates"), benchsupport::Engine::Sqlite,
                                benchsupport::TempDesk::Prepare::Nothing);
    Con3& con = desk.con;
    CreateBackOfficeTables(con);
    const QDate day(2024, 1, 5);
    for (auto _ : state) {
        // The table is emptied with the timer stopped, so each iteration is a first load into an
        // empty table and the deletion is not counted.
        state.PauseTiming();
        con.exec("DELETE FROM CODAILYPRICE");
        state.ResumeTiming();
        prices::rates::excelimport(con, day, path, "MCX");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The template argument picks the writer, so reading and writing are timed on the same content.
// Name gives the pairs readable labels, and the library itself chooses the number of iterations.
BENCHMARK(BM_Write<writeRateWorkbook>)->Name("RateWorkbook/WriteWithLibxlsxwriter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<writeRateWorkbook>)->Name("RateWorkbook/Read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write<writeLiveWorkbook>)->Name("LiveWorkbook/WriteWithLibxlsxwriter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<writeLiveWorkbook>)->Name("LiveWorkbook/Read")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoadIntoSqlite)->Name("RateWorkbook/FirstLoadIntoSqlite")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv);
}
