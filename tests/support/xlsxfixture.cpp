/*
 * Turns lists of values into a real .xlsx file through libxlsxwriter. The workbook and its two
 * date formats are made first, then each sheet is filled row by row with the cell kind chosen from
 * the value's type, and closing the workbook writes the file. A failure to create or to close it
 * is thrown as std::runtime_error.
 */
#include "tests/support/xlsxfixture.h"

#include <QDateTime>
#include <QFile>
#include <stdexcept>
#include <xlsxwriter.h>

namespace xlsxfixture {

namespace {

// Seconds are whole: milliseconds are dropped.
lxw_datetime toLxw(const QDateTime& dt)
{
    return lxw_datetime{dt.date().year(), dt.date().month(), dt.date().day(),
                        dt.time().hour(), dt.time().minute(), double(dt.time().second())};
}

} // namespace

void write(const QString& path, const QList<SheetData>& sheets, const Options& options)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options opts{};
    // In this mode libxlsxwriter keeps only the current row in memory, so cells must be written in
    // row order, as the loops below do.
    opts.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(file.constData(), &opts);
    if (!book)
        throw std::runtime_error("cannot create " + file.toStdString());
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd-mmm-yyyy");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd-mm-yyyy hh:mm:ss");

    for (const SheetData& s : sheets) {
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
        for (int r = 0; r < s.rows.size(); ++r) {
            // With firstRow 2, rows[1] goes to 0-based row 3, which a spreadsheet shows as row 4.
            const auto row = lxw_row_t(s.firstRow + r);
            const QVariantList& values = s.rows[r];
            for (int c = 0; c < values.size(); ++c) {
                const auto col = lxw_col_t(s.firstColumn + c);
                const QVariant& v = values[c];
                if (!v.isValid())
                    continue;
                // Formula is a registered custom type with no case in the switch, so it must be
                // caught before it, or it would fall to the text default. libxlsxwriter calculates
                // nothing: f.result is stored as the formula's value for readers that do not
                // recalculate.
                if (v.canConvert<Formula>() && v.userType() == qMetaTypeId<Formula>()) {
                    const Formula f = v.value<Formula>();
                    worksheet_write_formula_num(sheet, row, col, f.formula.toUtf8().constData(), nullptr, f.result);
                    continue;
                }
                switch (v.typeId()) {
                case QMetaType::QDate: {
                    // Midnight makes the cell a whole day number: 20 March 2024 is stored as
                    // 45371, and the format makes it show as a date.
                    lxw_datetime d = toLxw(QDateTime(v.toDate(), QTime(0, 0)));
                    worksheet_write_datetime(sheet, row, col, &d, date);
                    break;
                }
                case QMetaType::QDateTime: {
                    lxw_datetime d = toLxw(v.toDateTime());
                    worksheet_write_datetime(sheet, row, col, &d, dateTime);
                    break;
                }
                case QMetaType::Bool:
                    worksheet_write_boolean(sheet, row, col, v.toBool() ? 1 : 0, nullptr);
                    break;
                case QMetaType::Double:
                case QMetaType::Int:
                case QMetaType::LongLong:
                    // Spreadsheet numbers are doubles, so a LongLong is exact only up to 2^53.
                    worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                    break;
                // Any other type is written as its text form, which is empty where QVariant has no
                // conversion to a string.
                default:
                    worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
                    break;
                }
            }
        }
    }
    // The file is put together here, so an unwritable path may show up only now. The call also
    // frees the workbook with its sheets and formats, so none of them may be used after it.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR)
        throw std::runtime_error(std::string("cannot write ") + file.toStdString() + ": " + lxw_strerror(rc));
}

} // namespace xlsxfixture
