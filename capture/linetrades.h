#pragma once
#include "capture/capture.h"
#include "capture/daytable.h"
#include "foundation/linereader.h"

#include <QByteArrayView>
#include <QDate>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class Con3;

// What the two line readers share: fields of a line, the numbers their keys
// compare, and the end of their run (completion, copy, marking).
namespace capture {

// The fields of one line: split on ",", no quoting.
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
// halves to the even number (quantities of the line files).
qint64 wholeQuantity(const QString& text);

// Opens the file and reads up to its first trade line (after the heading
// line when there is one; blank lines are passed over), leaving it in `line`.
// Returns "File Doesn't Belongs To Given Date" when that line's date, field
// `dateField` read by `dateOf`, is not the working date.
std::optional<CaptureMessage> openAtFirstTradeLine(LineReader& reader, bool heading, int minFields, int dateField,
                                                   const std::function<std::optional<QDate>(const QString&)>& dateOf,
                                                   const QDate& workDate, QByteArrayView& line);

// The message of trades kept back because their contract is missing.
CaptureMessage contractsMissingMessage();

// The end of a line reader's run: rows of the working date whose contract is
// missing keep their quantity and wait; the others are copied and marked.
// Returns the names of the missing contracts.
QStringList copyCompletedTrades(Con3& con, Exchange exchange, const QString& table, const QDate& workDate,
                                const QList<CopiedColumn>& columns, qint64& copied);

// The columns the line readers copy into COTRNMAST, after the exchange code.
QList<CopiedColumn> lineReaderCopiedColumns(Exchange exchange);

} // namespace capture
