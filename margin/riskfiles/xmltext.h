#pragma once
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <optional>
#include <string>

namespace riskfiles {

// A date written year, month, day: "2024-03-20", "2024/3/20" or, with every
// field at full width, "20240320". Surrounding blanks are ignored.
std::optional<QDate> parseYearMonthDay(QStringView text);

// Walks an XML file element by element, in document order, for the readers
// of the risk files. Names compare exactly, case included. Every failure,
// of the XML itself or of the layout, is thrown as DbError naming the file
// and the line.
//
// What a file can make it hold is bounded: the file is fed to the parser a
// block at a time, and a single tag or piece of text longer than
// kMaxTokenBytes, elements nested deeper than kMaxDepth, or an element's text
// longer than kMaxTextLength characters refuse the file. The risk files'
// tags and texts are a few dozen bytes, nested a few levels deep.
class XmlWalker {
public:
    static constexpr qint64 kMaxTokenBytes = 1024 * 1024;
    static constexpr int kMaxDepth = 256;
    static constexpr qsizetype kMaxTextLength = 64 * 1024;

    // Throws DbError when the file cannot be opened or is not a regular file.
    explicit XmlWalker(const QString& path);

    // Moves to the document element; false when the file has none.
    bool enterDocument();
    // Moves to the next child element of the current element; false at the
    // current element's end. A child that is entered must be read to its end
    // (by nextChild() returning false, text() or skip()).
    bool nextChild();
    QStringView name() const { return m_xml.name(); }
    // True when the current element is named `n`; most names differ in length,
    // so this is mostly one comparison of sizes.
    template <qsizetype N>
    bool is(const char16_t (&n)[N]) const
    {
        const QStringView current = m_xml.name();
        return current.size() == N - 1
               && std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t*>(current.utf16()), n, N - 1) == 0;
    }
    qint64 line() const { return m_xml.lineNumber(); }
    qint64 fileSize() const { return m_file.size(); }
    const QString& path() const { return m_path; }

    // The element's text with that of its descendants; reads to its end.
    QString text();
    // The leading number of the element's text, 0 when there is none.
    double number();
    // The element's text as a year-month-day date; a text that is no such
    // date fails, naming the element and its line.
    QDate date();
    // Reads to the current element's end.
    void skip();

    // Reads to the end of the document; throws when it is not well-formed.
    void finish();
    // Fails at `line` with `what`, unless the XML broke first: then that is
    // the failure reported.
    [[noreturn]] void fail(qint64 line, const QString& what) const;

private:
    using ShortText = QVarLengthArray<QChar, 64>;
    // The next token, more of the file fed to the parser as it needs it.
    QXmlStreamReader::TokenType readNext();
    // Gathers the text of the element whose first token after the start tag
    // is `token`, to the element's end.
    void gatherText(QXmlStreamReader::TokenType token, QString& text);
    // The element's text, read to its end: in `shortText` when it is one
    // piece of characters (no copy to the heap), else in `longText`.
    QStringView readText(ShortText& shortText, QString& longText);
    [[noreturn]] void failXml() const;

    QString m_path;
    QFile m_file;
    QXmlStreamReader m_xml;
    qint64 m_unparsed = 0; // bytes fed since the parser last gave a token
    int m_depth = 0;
};

} // namespace riskfiles
