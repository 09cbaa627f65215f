#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Damaged files made by the tests themselves: nothing big is committed.
namespace hostilefiles {

// Writes `bytes` to `path`; false when it cannot.
bool write(const QString& path, const QByteArray& bytes);

// A zip package of the named parts, deflated as a spreadsheet program does.
bool writePackage(const QString& path, const QList<QPair<QString, QByteArray>>& parts);

// An .xlsx workbook of one sheet "S" whose <sheetData> holds `rows` (the XML
// of its <row> elements) as they stand, with any shared strings given.
bool writeSheetXml(const QString& path, const QByteArray& rows, const QByteArray& sharedStrings = {});

// `<row r="n">` with one number cell at each reference ("A1", "XFD1").
QByteArray rowXml(int number, const QList<QByteArray>& references, const QByteArray& value = "1");

// `depth` nested elements <n> around `inner`.
QByteArray nested(int depth, const QByteArray& inner = "x");

} // namespace hostilefiles
