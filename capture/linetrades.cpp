/*
 * Turns the comma-separated lines of a trade file into fields, checks and normalises their
 * numbers, and reports bad lines by file and line number. Numbers used as keys become canonical
 * text, both from the file and from the day's table, so that equal values give equal strings and
 * set look-ups work without floating-point loss. A reader opens its file with
 * openAtFirstTradeLine(), which settles whether the file belongs to the working date before any
 * row is handled.
 */
#include "capture/linetrades.h"

#include "capture/daysteps.h"
#include "foundation/linetext.h"
#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QRegularExpression>

#include <cmath>

namespace capture {

QStringList lineFields(QByteArrayView line)
{
    return lineText(line).split(QLatin1Char(','));
}

bool isBlankLine(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

void tooFewFields(const QString& file, qint64 lineNumber, qsizetype have, int need)
{
    throw DbError(QStringLiteral("Line %1 of the trade file %2 has %3 fields; it needs at least %4")
                      .arg(lineNumber)
                      .arg(file)
                      .arg(have)
                      .arg(need));
}

void badField(const QString& file, qint64 lineNumber, const QString& what, const QString& text)
{
    throw DbError(QStringLiteral("Line %1 of the trade file %2: %3 \"%4\" cannot be read")
                      .arg(lineNumber)
                      .arg(file, what, text));
}

std::optional<QString> numberKey(const QString& text)
{
    // Leading zeros fall outside the captured groups: "-007.50" gives the sign "-", the whole part
    // "7" and the fraction "50", and ends as "-7.5". Exponents and thousands separators do not
    // match.
    static const QRegularExpression number(QStringLiteral("^([+-]?)0*(\\d*)(?:\\.(\\d*))?$"));
    const auto m = number.match(text.trimmed());
    // For "0" or "000" both digit groups are empty as well, so the search for a zero tells them
    // from an empty text, a bare sign or a lone point, which are no numbers.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0 && !text.contains(QLatin1Char('0'))))
        return std::nullopt;
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Zero loses its sign, so that "-0.00" and "0" share one key.
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    return (m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString()) + whole
           + (fraction.isEmpty() ? QString() : QStringLiteral(".") + fraction);
}

QString requireNumberKey(const QString& file, qint64 lineNumber, const QString& what, const QString& text)
{
    const std::optional<QString> key = numberKey(text);
    if (!key)
        badField(file, lineNumber, what, text);
    return *key;
}

QString leadingNumberText(const QString& text)
{
    // Reading stops at the first character that cannot continue the number: "12.50 KG" gives
    // "12.5", "1e5" gives "1" and "KG" gives "0".
    static const QRegularExpression leading(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const auto m = leading.match(text.trimmed());
    return m.hasMatch() ? numberKey(m.captured(0)).value_or(QStringLiteral("0")) : QStringLiteral("0");
}

std::optional<qint64> wholeQuantity(const QString& text)
{
    // 2.5 becomes 2 and 3.5 becomes 4.
    const double whole = rounding::halfToEven(leadingNumber(text.trimmed()), 0);
    // The negated comparison also refuses NaN, which a plain >= test would let through. The bound
    // lies just under 2^63, beyond which the cast to qint64 is undefined.
    if (!(std::fabs(whole) < 9.2e18))
        return std::nullopt;
    return qint64(whole);
}

DayRowFit::DayRowFit(const QStringList& columns) : m_fit(RowFit::ofBackOffice(QStringLiteral("COTRNMAST"), columns)) {}

void DayRowFit::require(const QString& file, qint64 lineNumber, const QVariantList& row) const
{
    if (const std::optional<QString> problem = m_fit.problem(row))
        throw DbError(QStringLiteral("Line %1 of the trade file %2: %3").arg(lineNumber).arg(file, *problem));
}

// A wrong date is returned as a message, while an unreadable file, line or date throws. The first
// trade line is already consumed on return, so the caller must handle `line` before asking the
// reader for the next one.
std::optional<CaptureMessage> openAtFirstTradeLine(LineReader& reader, bool heading, int minFields, int dateField,
                                                   const std::function<std::optional<QDate>(const QString&)>& dateOf,
                                                   const QDate& workDate, QByteArrayView& line)
{
    if (!reader.open())
        throw DbError(QStringLiteral("Cannot open the trade file %1: %2").arg(reader.path(), reader.error()));
    // The result can be ignored: if the file ends here, the loop below finds no line and throws.
    if (heading)
        reader.next(line); // not examined
    do {
        if (!reader.next(line))
            throw DbError(QStringLiteral("The trade file %1 holds no trade line").arg(reader.path()));
    } while (isBlankLine(line));
    const QStringList fields = lineFields(line);
    // This check guards the access to fields[dateField], so minFields must be greater than
    // dateField.
    if (fields.size() < minFields)
        tooFewFields(reader.path(), reader.lineNumber(), fields.size(), minFields);
    const std::optional<QDate> fileDate = dateOf(fields[dateField]);
    if (!fileDate)
        badField(reader.path(), reader.lineNumber(), QStringLiteral("the trade date"), fields[dateField]);
    if (*fileDate == workDate)
        return std::nullopt;
    return CaptureMessage{QStringLiteral("File Doesn't Belongs To Given Date"), QStringLiteral("Message"),
                          CaptureMessage::Icon::Information};
}

QSet<QString> heldNumberKeys(Con3& con, const DayTable& day, const QStringList& columns)
{
    QStringList texts;
    for (const QString& c : columns)
        texts << QStringLiteral("CAST(") + Con3::checkedIdentifier(c) + QStringLiteral(" AS VARCHAR(40))");
    QSet<QString> keys;
    // As text: a server's NUMERIC read as a double comes back as "1e+06".
    QSqlQuery q = con.exec(day.sql(QStringLiteral("SELECT ") + texts.join(", ") + QStringLiteral(" FROM {day}")));
    while (q.next()) {
        QStringList parts;
        for (int i = 0; i < columns.size(); ++i) {
            // A row with an empty or non-numeric key column stops short here and is left out of
            // the set by the size check below, so it never counts as held. A row with 0012 and 7.0
            // is kept as "12/7".
            const std::optional<QString> key = numberKey(q.value(i).toString());
            if (!key)
                break;
            parts << *key;
        }
        if (parts.size() == columns.size())
            keys.insert(parts.join(QLatin1Char('/')));
    }
    return keys;
}

QList<CopiedColumn> lineReaderCopiedColumns(Exchange exchange)
{
    // The exchange code goes in as a quoted SQL literal, such as 'MCX', not as a column of the
    // day's table.
    QList<CopiedColumn> columns{{"EXCHANGE", QStringLiteral("'") + exchangeCode(exchange) + QStringLiteral("'")}};
    columns += sameNamed({"TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE",
                          "OPTIONTYPE", "TRADEPRICE", "TRADE_TIME", "TRN_QTY", "BRANCHID", "USERID", "ORDERNO",
                          "ORGCLIENTID", "CLIENTCODE", "SECURITYNAME", "BOOKTYPE", "BOOKTYPENAME", "MKT_TYPE",
                          "OPENCLOSFLAG", "NETPRICE", "IMP_FLAG", "TRADESTATUS", "TRN_BROK", "BROKROUND",
                          "MULTIPLIER", "BUYSELLIND"});
    return columns;
}

} // namespace capture
