/*
 * Writes a grid of values to an .xlsx workbook through libxlsxwriter. exportSheet reserves a
 * temporary file in the target's folder, has the library fill it, and renames it over the target
 * as the last step. Each failure it detects goes through cannotWrite as a DbError, and the
 * temporary file is then removed by its own destructor.
 */
#include "margin/dailymargin/sheetexport.h"

#include "foundation/dberror.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace dailymargin {

namespace {

void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QVariant& v, lxw_format* dateFormat)
{
    if (v.isNull())
        return;
    // The listed number types become numeric cells; a type not named here is written as its text.
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
        worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
        return;
    default:
        worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
        return;
    }
}

[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw DbError(QStringLiteral("Cannot write %1: %2").arg(path, why));
}

} // namespace

void exportSheet(const QString& path, const QString& sheetName, const QStringList& headings,
                 const QList<QVariantList>& rows)
{
    const QFileInfo target(path);
    if (!target.dir().exists())
        cannotWrite(path, QStringLiteral("the folder does not exist"));
    // A name of our own beside the target, so the finished file can take
    // its place in one step.
    QTemporaryFile partial(target.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!partial.open())
        cannotWrite(path, partial.errorString());
    // Opening created the file and fixed its unique name. Closing releases the handle but keeps
    // both, so the library can write under that name.
    partial.close();
    const QByteArray partialName = QFile::encodeName(partial.fileName());

    lxw_workbook* book = workbook_new(partialName.constData());
    if (!book)
        cannotWrite(path, QStringLiteral("the workbook cannot be created"));
    // A workbook stores a date as a serial number, so without this format the cell would show a
    // plain number.
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd-mm-yyyy");
    const QByteArray name = sheetName.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    if (!sheet) {
        // Closing also frees the workbook, which has to happen before the exception leaves the
        // function.
        workbook_close(book);
        cannotWrite(path, QStringLiteral("the sheet name \"%1\" is not allowed").arg(sheetName));
    }
    for (int c = 0; c < headings.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headings[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            writeCell(sheet, lxw_row_t(r + 1), lxw_col_t(c), rows[r][c], dateFormat);
    }
    // The library assembles the file here, so write errors such as a full disk surface in this
    // result. The book is freed either way and must not be used afterwards.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR)
        cannotWrite(path, QString::fromUtf8(lxw_strerror(rc)));
    // Both names lie in one folder, so the rename does not have to cross file systems.
    if (std::rename(partialName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name is gone after the rename. Until this point automatic removal stays on, so
    // an early exit cleans up.
    partial.setAutoRemove(false);
}

} // namespace dailymargin
