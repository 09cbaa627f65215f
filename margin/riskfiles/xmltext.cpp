/*
 * Reads risk files as a forward-only stream of XML tokens and parses dates written year first. The
 * reading methods of XmlWalker draw their tokens through readNext(), which feeds the parser and
 * enforces the size and depth limits, so they all move one shared position. A caller starts with
 * enterDocument(), goes through children with nextChild(), takes each child's value or skips it,
 * and ends with finish(). That last call matters: broken XML makes nextChild() return false just
 * as an element's end does, and finish() then throws the error.
 */
#include "margin/riskfiles/xmltext.h"

#include "foundation/dberror.h"
#include "foundation/regularfile.h"
#include "foundation/rounding.h"

#include <cmath>

namespace riskfiles {

namespace {

// Reads 1..maxWidth digits at `pos`.
bool readDigits(QStringView t, qsizetype& pos, int maxWidth, int& out, int& width)
{
    out = 0;
    width = 0;
    // Stopping at maxWidth is what splits a date without separators; the callers ask for at most
    // four digits, so `out` cannot overflow.
    while (pos < t.size() && width < maxWidth && t[pos].isDigit()) {
        out = out * 10 + t[pos].digitValue();
        ++pos;
        ++width;
    }
    return width > 0;
}

bool isSeparator(QChar c)
{
    return c == u'-' || c == u'/' || c == u'.';
}

} // namespace

std::optional<QDate> parseYearMonthDay(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, width = 0;
    if (!readDigits(t, pos, 4, year, width) || width != 4)
        return std::nullopt;
    // The character after the year settles the form. "20240320" has a digit there, so month and
    // day must each fill two digits; "2024/3/20" has a separator, so one digit will do.
    const bool separated = pos < t.size() && isSeparator(t[pos]);
    if (separated)
        ++pos;
    // Without separators a short field would shift the rest: "2024320" reads as month 32 and then
    // a one-digit day, which is refused.
    if (!readDigits(t, pos, 2, month, width) || (!separated && width != 2))
        return std::nullopt;
    if (separated) {
        // The second separator need not equal the first, so "2024-3/20" passes.
        if (pos >= t.size() || !isSeparator(t[pos]))
            return std::nullopt;
        ++pos;
    }
    if (!readDigits(t, pos, 2, day, width) || (!separated && width != 2))
        return std::nullopt;
    // Anything left over, such as a time after the day, refuses the whole text.
    if (pos != t.size())
        return std::nullopt;
    // QDate knows the calendar, so 2024-02-30 is refused here although its digits read well.
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

namespace {
constexpr qint64 kFeedBlock = 64 * 1024;
} // namespace

XmlWalker::XmlWalker(const QString& path) : m_path(path), m_file(path)
{
    // Checked before the open, since opening something like a named pipe can block until a writer
    // appears.
    regularfile::require(path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot open %1: %2").arg(path, m_file.errorString()));
}

QXmlStreamReader::TokenType XmlWalker::readNext()
{
    using T = QXmlStreamReader::TokenType;
    for (;;) {
        const T token = m_xml.readNext();
        // Running out of input is an error the parser can resume from once it gets more data. At
        // the real end of the file the same error is passed on as Invalid, which marks a truncated
        // file.
        if (token == T::Invalid && m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
            && !m_file.atEnd()) {
            // Tested before each feed: after sixteen full blocks the count equals the limit and
            // one more is read, and after the seventeenth the file is refused.
            if (m_unparsed > kMaxTokenBytes)
                throw DbError(QStringLiteral("Line %1 of %2: a tag or a text runs on for more than %3 bytes; "
                                             "the file is not a risk file the desk reads.")
                                  .arg(m_xml.lineNumber())
                                  .arg(m_path)
                                  .arg(kMaxTokenBytes));
            const QByteArray block = m_file.read(kFeedBlock);
            // An empty read short of the file's end is a read failure; going on would loop for
            // ever.
            if (block.isEmpty())
                throw DbError(QStringLiteral("Cannot read %1: %2").arg(m_path, m_file.errorString()));
            m_unparsed += block.size();
            m_xml.addData(block);
            continue;
        }
        // Any token given to the caller ends the run of bytes without one, so the limit applies to
        // a single token and not to the file.
        m_unparsed = 0;
        if (token == T::StartElement && ++m_depth > kMaxDepth)
            throw DbError(QStringLiteral("Line %1 of %2: elements nest more than %3 deep; the file is not a risk "
                                         "file the desk reads.")
                              .arg(m_xml.lineNumber())
                              .arg(m_path)
                              .arg(kMaxDepth));
        if (token == T::EndElement)
            --m_depth;
        return token;
    }
}

bool XmlWalker::enterDocument()
{
    // The prolog's comments and declarations are passed over by nextChild(), so the first start
    // tag met is the document element.
    if (nextChild())
        return true;
    if (m_xml.hasError())
        failXml();
    return false;
}

bool XmlWalker::nextChild()
{
    using T = QXmlStreamReader::TokenType;
    for (;;) {
        switch (readNext()) {
        case T::StartElement: return true;
        case T::EndElement:
        case T::EndDocument:
        // Broken XML ends the loop quietly; the reader keeps the error for fail() or finish() to
        // throw.
        case T::Invalid: return false;
        default: break;
        }
    }
}

void XmlWalker::skip()
{
    using T = QXmlStreamReader::TokenType;
    // Depth starts at 1 for the current element, whose start tag is already read, and reaches 0 at
    // its own end tag.
    for (int depth = 1; depth > 0;) {
        switch (readNext()) {
        case T::StartElement: ++depth; break;
        case T::EndElement: --depth; break;
        case T::EndDocument:
        case T::Invalid: return;
        default: break;
        }
    }
}

void XmlWalker::gatherText(QXmlStreamReader::TokenType token, QString& text)
{
    using T = QXmlStreamReader::TokenType;
    for (int depth = 0;; token = readNext()) {
        if (token == T::Characters || token == T::EntityReference) {
            text += m_xml.text();
            if (text.size() > kMaxTextLength)
                fail(line(), QStringLiteral("the text of an element runs on for more than %1 characters")
                                 .arg(kMaxTextLength));
        } else if (token == T::StartElement) {
            ++depth;
        } else if (token == T::EndElement) {
            // An end tag at depth 0 is the element's own. For "a<b>c</b>d" the end of b only
            // brings the depth back to 0, and the text becomes "acd".
            if (depth-- == 0)
                return;
        } else if (token == T::Invalid || token == T::EndDocument) {
            // The text gathered so far is kept on broken XML, so a value may be partial until
            // finish() confirms the document.
            return;
        }
    }
}

QString XmlWalker::text()
{
    QString t;
    gatherText(readNext(), t);
    return t;
}

double XmlWalker::number()
{
    // The line is taken before reading, because the reader moves on to the end tag, which may lie
    // further down.
    const qint64 at = line();
    ShortText shortText;
    QString longText;
    const double v = leadingNumber(readText(shortText, longText));
    // The reader now stands on the element's end tag, which carries its name.
    if (!std::isfinite(v))
        fail(at, QStringLiteral("the number in <%1> is out of range").arg(m_xml.name()));
    return v;
}

QDate XmlWalker::date()
{
    const qint64 at = line();
    const QString t = text();
    const auto d = parseYearMonthDay(t);
    if (!d)
        fail(at, QStringLiteral("<%1> holds \"%2\", which is not a date written year-month-day").arg(m_xml.name(), t));
    return *d;
}

QStringView XmlWalker::readText(ShortText& shortText, QString& longText)
{
    using T = QXmlStreamReader::TokenType;
    T token = readNext();
    if (token == T::EndElement)
        return {};
    if (token == T::Characters) {
        const QStringView piece = m_xml.text();
        if (piece.size() > kMaxTextLength)
            fail(line(), QStringLiteral("the text of an element runs on for more than %1 characters").arg(kMaxTextLength));
        // The piece is copied because the reader's view of it does not outlast the next
        // readNext(). The returned view points into the caller's buffers, which must outlive it.
        shortText.append(piece.data(), piece.size());
        token = readNext();
        if (token == T::EndElement)
            return QStringView(shortText.constData(), shortText.size());
        // More follows the first piece, so it is moved over before the rest is appended: "12", a
        // comment and "34" give "1234".
        longText = QString(shortText.constData(), shortText.size());
    }
    // Anything else: gather the text as text() would.
    gatherText(token, longText);
    return longText;
}

void XmlWalker::finish()
{
    using T = QXmlStreamReader::TokenType;
    for (;;) {
        const T token = readNext();
        if (token == T::Invalid || token == T::EndDocument)
            break;
    }
    if (m_xml.hasError())
        failXml();
}

void XmlWalker::fail(qint64 line, const QString& what) const
{
    // A layout complaint may only be a symptom of broken XML, so the parser's own error goes
    // first.
    if (m_xml.hasError())
        failXml();
    throw DbError(QStringLiteral("Line %1 of %2: %3.").arg(line).arg(m_path, what));
}

void XmlWalker::failXml() const
{
    throw DbError(QStringLiteral("The file %1 is not well-formed XML: %2 (line %3, column %4).")
                      .arg(m_path, m_xml.errorString())
                      .arg(m_xml.lineNumber())
                      .arg(m_xml.columnNumber()));
}

} // namespace riskfiles
