// Excel 97-2003 workbooks (BIFF in a compound document), read with libfreexl.
#include "foundation/workbook/sheetformats.h"
#include "foundation/workbook/workbook.h"

#include <freexl.h>

#include <QDateTime>
#include <QFile>

namespace workbook::detail {

namespace {

// Gives the closing words of the message that fail() builds. Codes without a case of their own
// keep their number in the text.
QString freexlProblem(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("the file cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("not enough memory");
    case FREEXL_BIFF_OBFUSCATED:
        return QStringLiteral("the workbook is protected by a password");
    default:
        return QStringLiteral("it is damaged or not an Excel 97-2003 workbook (code %1)").arg(code);
    }
}

// Takes the text FreeXL gives for date and time cells, for example "2024-01-31 12:30:00".
QVariant dateText(const char* text, bool hasDate, bool hasTime)
{
    const QString t = QString::fromUtf8(text);
    if (hasDate && !hasTime)
        return QDate::fromString(t, Qt::ISODate);
    // A time alone is put on 30-12-1899, the day workbook.h promises for it.
    if (!hasDate)
        return QDateTime(QDate(1899, 12, 30), QTime::fromString(t, QStringLiteral("HH:mm:ss")));
    const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Midnight counts as no time of day, so such a cell reads as a QDate, as whole day numbers do
    // in excelSerialToDate.
    return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
}

QVariant cellValue(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        // Widened to double because kindOf would take an int for text.
        return double(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        // Returns a null variant, since one holding an empty string would count as a value and
        // could make the column mixed.
        if (!cell.value.text_value || !*cell.value.text_value)
            return {};
        return QString::fromUtf8(cell.value.text_value);
    }
    case FREEXL_CELL_DATE:
        return dateText(cell.value.text_value, true, false);
    case FREEXL_CELL_DATETIME:
        return dateText(cell.value.text_value, true, true);
    case FREEXL_CELL_TIME:
        return dateText(cell.value.text_value, false, true);
    default:
        return {};
    }
}

// Keeps one FreeXL handle open for its whole life. The names are read once in the constructor;
// cells are read on demand, by the same index.
class XlsSource : public SheetSource {
public:
    explicit XlsSource(const QString& path)
        : m_path(path)
    {
        const QByteArray native = QFile::encodeName(path);
        const int rc = freexl_open(native.constData(), &m_handle.p);
        if (rc != FREEXL_OK)
            fail(rc);
        // count is reused as the output of each query; here it receives a protection code, not a
        // number of sheets.
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &count) == FREEXL_OK && count == FREEXL_BIFF_OBFUSCATED)
            fail(FREEXL_BIFF_OBFUSCATED);
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            fail(FREEXL_BIFF_WORKBOOK_NOT_FOUND);
        // A sheet's place in m_names must stay equal to its FreeXL index, because readSheet passes
        // that index straight on.
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
                fail(FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
            m_names << QString::fromUtf8(name ? name : "");
        }
    }

    QStringList sheetNames() const override { return m_names; }

    RawSheet readSheet(int index) const override
    {
        // Selecting changes the state of the shared handle although this method is const, so two
        // sheets cannot be read from one source at the same time.
        int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
        if (rc != FREEXL_OK)
            fail(rc);
        // An Excel 97-2003 sheet has at most 65,536 rows of 256 columns.
        if (rows > 65536 || columns > 256)
            fail(FREEXL_BIFF_INVALID_BOF);
        RawSheet sheet;
        for (unsigned int r = 0; r < rows; ++r) {
            // addCell appends to the last row, so the row goes in before its cells are known and
            // is taken out again below if none had a value. FreeXL counts rows from 0, the sheet
            // from 1.
            sheet.rows.push_back(RawRow{int(r) + 1, {}});
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                rc = freexl_get_cell_value(m_handle, r, c, &cell);
                if (rc != FREEXL_OK)
                    fail(rc);
                QVariant value = cellValue(cell);
                if (!value.isNull())
                    addCell(sheet, c, std::move(value), m_path);
            }
            if (sheet.rows.back().cells.empty())
                sheet.rows.pop_back();
        }
        return sheet;
    }

private:
    // Also called from the constructor, where m_path is already set and m_handle closes itself as
    // the exception leaves.
    [[noreturn]] void fail(int code) const
    {
        throw WorkbookError(QStringLiteral("The workbook %1 cannot be read: %2.").arg(m_path, freexlProblem(code)));
    }

    // Closed also when opening failed halfway, as the library asks.
    struct Handle {
        const void* p = nullptr;
        Handle() = default;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        ~Handle()
        {
            if (p)
                freexl_close(p);
        }
        // Lets the FreeXL calls take the handle directly.
        operator const void*() const { return p; }
    };

    QString m_path;
    Handle m_handle;
    QStringList m_names;
};

} // namespace

std::unique_ptr<SheetSource> openXls(const QString& path)
{
    return std::make_unique<XlsSource>(path);
}

} // namespace workbook::detail
