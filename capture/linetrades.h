#pragma once
#include "capture/capture.h"
#include "capture/copiedcolumn.h"
#include "capture/daytable.h"
#include "capture/linereader.h"
#include "foundation/columnfit.h"

#include <QByteArrayView>
#include <QDate>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class Con3;

// What the two line readers share: fields of a line, the numbers their keys
// compare, the keys a day's table holds, and the columns they copy.
namespace capture {

// The fields of one line: split on ",", no quoting; a line that is not UTF-8
// is read as Latin-1.
QStringList lineFields(QByteArrayView line);
bool isBlankLine(QByteArrayView line);

// Throws the error of a line with too few fields, naming the file and line.
[[noreturn]] void tooFewFields(const QString& file, qint64 lineNumber, qsizetype have, int need);
// Throws the error of a field the reader cannot read.
[[noreturn]] void badField(const QString& file, qint64 lineNumber, const QString& what, const QString& text);

// A number's canonical text, so that numbers compare by value ("007" equals
// "7.0"); nothing when the text is not a number.
std::optional<QString> numberKey(const QString& text);
// A trade number's key, or the error naming the line.
QString requireNumberKey(const QString& file, qint64 lineNumber, const QString& what, const QString& text);

// The longest leading number of the trimmed text as its canonical text, "0"
// when there is none; exact however long the number.
QString leadingNumberText(const QString& text);

// The longest leading number of the trimmed text rounded to a whole number,
// halves to the even number (quantities of the line files); nothing when it
// is beyond a 64-bit whole number.
std::optional<qint64> wholeQuantity(const QString& text);

// The values a line reader inserts into a day's table, checked against the
// trade table's columns as a new installation declares them (a day's table
// is a copy of COTRNMAST), so that both engines refuse the same line.
class DayRowFit {
public:
    explicit DayRowFit(const QStringList& columns);
    // Throws DbError naming the file, the line and the column unless the row fits.
    void require(const QString& file, qint64 lineNumber, const QVariantList& row) const;

private:
    RowFit m_fit;
};

// Opens the file and reads up to its first trade line (after the heading
// line when there is one; blank lines are passed over), leaving it in `line`.
// Returns "File Doesn't Belongs To Given Date" when that line's date, field
// `dateField` read by `dateOf`, is not the working date.
std::optional<CaptureMessage> openAtFirstTradeLine(LineReader& reader, bool heading, int minFields, int dateField,
                                                   const std::function<std::optional<QDate>(const QString&)>& dateOf,
                                                   const QDate& workDate, QByteArrayView& line);

// The number keys the day's table holds in `columns` (each row's canonical
// texts joined by "/"), exact on both engines.
QSet<QString> heldNumberKeys(Con3& con, const DayTable& day, const QStringList& columns);

// The columns the line readers copy into COTRNMAST, after the exchange code.
QList<CopiedColumn> lineReaderCopiedColumns(Exchange exchange);

} // namespace capture
