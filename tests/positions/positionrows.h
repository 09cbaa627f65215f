#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>

class Con3;

// Rows of a table in a fixed order, each as its columns joined by "|":
// numbers by value, dates as yyyy-mm-dd, NULL as "-". Only the rows of
// `exchange` unless it is empty.
QStringList positionRows(Con3& con, const QString& columns, const QString& exchange = {},
                         const QString& table = "COTRNMAST");

// Lines of the four layouts: a valid position with `changes` (field number,
// counted from 0 -> text) applied.
QString mcxPositionLine(const std::map<int, QString>& changes = {});
QString ncdexPositionLine(const std::map<int, QString>& changes = {});
QString dovrelPositionLine(const std::map<int, QString>& changes = {});
QString marvikPositionLine(const std::map<int, QString>& changes = {});
QString marvikHeading();

// A date as position files write it: "05FEB2024", or "05-FEB-2024" dashed.
QString positionFileDate(const QDate& d, bool dashed = false);
