/*
 * Writes one table as an xlsx file: headings in the first sheet row, the data rows below. The
 * workbook is built under a temporary name beside the target and renamed over it only when
 * complete, so a failed export leaves an existing target as it was. PartialFile owns the temporary
 * file and removes it when an exception passes through. The workbook has to be closed before the
 * rename, because libxlsxwriter assembles the file on closing.
 */
#include "foundation/workbook/sheetexport.h"

#include "foundation/dberror.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace workbook {

namespace {

void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QVariant& v, lxw_format* dateFormat)
{
    // A null value leaves the cell unwritten.
    if (v.isNull())
        return;
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
        worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
        return;
    }
    // Whole numbers go through double too, which is exact up to 2^53.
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

// Names the target the user chose, not the temporary file. It never returns, so callers can go on
// without an else after a failed check.
[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw DbError(QStringLiteral("Cannot write %1: %2").arg(path, why));
}

// A new file of a free name beside the target, removed again unless kept.
class PartialFile {
public:
    explicit PartialFile(const QFileInfo& target)
    {
        QFile file;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // For a target rates.xlsx this gives a name like .rates.xlsx.0000a1b3, the random
            // number padded to eight hex digits.
            file.setFileName(target.dir().filePath(QStringLiteral(".%1.%2")
                                                       .arg(target.fileName())
                                                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
            // NewOnly makes opening fail if the name is taken, so no existing file is overwritten.
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                m_name = file.fileName();
                return;
            }
            // A taken name is worth another try. Any other failure, such as a folder without write
            // permission, would only repeat.
            if (file.exists())
                continue;
            break;
        }
        cannotWrite(target.filePath(), file.errorString());
    }
    ~PartialFile()
    {
        if (!m_kept)
            QFile::remove(m_name);
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    const QString& name() const { return m_name; }
    void keep() { m_kept = true; }

private:
    QString m_name;
    bool m_kept = false;
};

} // namespace

void exportSheet(const QString& path, const QString& sheetName, const QStringList& headings,
                 const QList<QVariantList>& rows)
{
    const QFileInfo target(path);
    if (!target.dir().exists())
        cannotWrite(path, QStringLiteral("the folder does not exist"));
    // A name of our own beside the target, so the finished file can take
    // its place in one step; made as any new file is, so that it gets the
    // user's usual permissions, and an existing file's are kept.
    PartialFile partial(target);
    const QByteArray partialName = QFile::encodeName(partial.name());

    lxw_workbook* book = workbook_new(partialName.constData());
    if (!book)
        cannotWrite(path, QStringLiteral("the workbook cannot be created"));
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd-mm-yyyy");
    const QByteArray name = sheetName.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    if (!sheet) {
        // Closing also frees the workbook. The file it may write is removed by PartialFile when
        // the exception leaves.
        workbook_close(book);
        cannotWrite(path, QStringLiteral("the sheet name \"%1\" is not allowed").arg(sheetName));
    }
    for (int c = 0; c < headings.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headings[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            writeCell(sheet, lxw_row_t(r + 1), lxw_col_t(c), rows[r][c], dateFormat);
    }
    // The book, its sheet and its format are freed here whatever the result, so none of them may
    // be used below.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR)
        cannotWrite(path, QString::fromUtf8(lxw_strerror(rc)));
    if (target.exists())
        QFile::setPermissions(partial.name(), QFile::permissions(target.absoluteFilePath()));
    // Both names are in the same folder, so this is a rename within it and not a copy.
    if (std::rename(partialName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    partial.keep();
}

} // namespace workbook
