#include "margin/riskfiles/xmltext.h"

#include "foundation/dberror.h"
#include "foundation/rounding.h"

#include <cmath>

namespace riskfiles {

namespace {

// Reads 1..maxWidth digits at `pos`.
bool readDigits(QStringView t, qsizetype& pos, int maxWidth, int& out, int& width)
{
    out = 0;
    width = 0;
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
    const bool separated = pos < t.size() && isSeparator(t[pos]);
    if (separated)
        ++pos;
    if (!readDigits(t, pos, 2, month, width) || (!separated && width != 2))
        return std::nullopt;
    if (separated) {
        if (pos >= t.size() || !isSeparator(t[pos]))
            return std::nullopt;
        ++pos;
    }
    if (!readDigits(t, pos, 2, day, width) || (!separated && width != 2))
        return std::nullopt;
    if (pos != t.size())
        return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

XmlWalker::XmlWalker(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot open %1: %2").arg(path, m_file.errorString()));
    m_xml.setDevice(&m_file);
}

bool XmlWalker::enterDocument()
{
    if (m_xml.readNextStartElement())
        return true;
    if (m_xml.hasError())
        failXml();
    return false;
}

double XmlWalker::number()
{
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
    T token = m_xml.readNext();
    if (token == T::EndElement)
        return {};
    if (token == T::Characters) {
        const QStringView piece = m_xml.text();
        shortText.append(piece.data(), piece.size());
        token = m_xml.readNext();
        if (token == T::EndElement)
            return QStringView(shortText.constData(), shortText.size());
        longText = QString(shortText.constData(), shortText.size());
    }
    // Anything else: gather the text as readElementText() would.
    for (;; token = m_xml.readNext()) {
        if (token == T::EndElement || token == T::Invalid || token == T::EndDocument)
            break;
        if (token == T::Characters || token == T::EntityReference)
            longText += m_xml.text();
        else if (token == T::StartElement)
            longText += m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return longText;
}

void XmlWalker::finish()
{
    while (!m_xml.atEnd())
        m_xml.readNext();
    if (m_xml.hasError())
        failXml();
}

void XmlWalker::fail(qint64 line, const QString& what) const
{
    if (m_xml.hasError())
        failXml();
    throw DbError(QStringLiteral("Line %1: %2.").arg(line).arg(what));
}

void XmlWalker::failXml() const
{
    throw DbError(QStringLiteral("The file is not well-formed XML: %1 (line %2, column %3).")
                      .arg(m_xml.errorString())
                      .arg(m_xml.lineNumber())
                      .arg(m_xml.columnNumber()));
}

} // namespace riskfiles
