/*
 * Builds test input byte by byte, so that a test decides exactly what is damaged. Raw bytes go
 * straight to disk; workbooks are put together as XML text and then deflated into a zip, with
 * rowXml and nested supplying pieces of that text. Nothing is escaped or checked on the way, and
 * failures come back as false.
 */
#include "tests/hostile/hostilefiles.h"

#include <QFile>
#include <minizip/zip.h>

namespace hostilefiles {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool writePackage(const QString& path, const QList<QPair<QString, QByteArray>>& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        // After a first failure the && chain skips the remaining parts, but the loop still ends at
        // zipClose.
        ok = ok
             && zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_BEST_SPEED, bytes.size() > 0xffffffffLL ? 1 : 0)
                    == ZIP_OK
             && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that the handle is released even when a part failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool writeSheetXml(const QString& path, const QByteArray& rows, const QByteArray& sharedStrings)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QList<QPair<QString, QByteArray>> parts{
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel
                                + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         + (sharedStrings.isEmpty() ? QByteArray()
                                    : "<Relationship Id=\"rId2\" Type=\"" + rel
                                          + "/sharedStrings\" Target=\"sharedStrings.xml\"/>")
         + "</Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData>" + rows + "</sheetData></worksheet>"},
    };
    // The same condition adds the rId2 relationship above, so the link and its target appear
    // together or not at all.
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\">" + sharedStrings + "</sst>"});
    return writePackage(path, parts);
}

QByteArray rowXml(int number, const QList<QByteArray>& references, const QByteArray& value)
{
    QByteArray row = "<row r=\"" + QByteArray::number(number) + "\">";
    // The cells carry no type attribute, which makes them numbers in SpreadsheetML; `value` goes
    // in unescaped.
    for (const QByteArray& r : references)
        row += "<c r=\"" + r + "\"><v>" + value + "</v></c>";
    return row + "</row>";
}

QByteArray nested(int depth, const QByteArray& inner)
{
    // A depth of 2 around "x" gives <n><n>x</n></n>.
    return QByteArray("<n>").repeated(depth) + inner + QByteArray("</n>").repeated(depth);
}

} // namespace hostilefiles
