/*
 * Splits a text file into fields, one line at a time. open comes first, then next before each
 * line's fields are read. The fields are views into the LineReader's buffer, so the next call of
 * next ends their life; text and trimmed make strings that outlast it.
 */
#include "foundation/delimitedfile.h"

#include "foundation/dberror.h"
#include "foundation/filecheck.h"
#include "foundation/linetext.h"

DelimitedFile::DelimitedFile(const QString& path, char separator)
    : m_reader(path)
    , m_separator(separator)
{
}

void DelimitedFile::open()
{
    // A folder or a device given as the file is named as such.
    if (const std::optional<QString> why = notAFile(m_reader.path()))
        throw DbError(QStringLiteral("Cannot open the file: %1").arg(*why));
    if (!m_reader.open())
        throw DbError(QStringLiteral("Cannot open the file %1: %2").arg(m_reader.path(), m_reader.error()));
}

bool DelimitedFile::next()
{
    m_fields.clear();
    if (!m_reader.next(m_line))
        return false;
    qsizetype start = 0;
    for (;;) {
        const qsizetype sep = m_line.indexOf(m_separator, start);
        if (sep < 0) {
            // The rest of the line is a field even when empty: "a,b," has three fields and an
            // empty line has one.
            m_fields.push_back(m_line.sliced(start));
            return true;
        }
        m_fields.push_back(m_line.sliced(start, sep - start));
        start = sep + 1;
    }
}

QString DelimitedFile::text(qsizetype i) const
{
    return lineText(raw(i));
}

QString DelimitedFile::trimmed(qsizetype i) const
{
    return lineText(raw(i).trimmed());
}

bool DelimitedFile::isBlank() const
{
    // Looks at the whole line: commas alone are not blank, but tabs are, even as the separator.
    return m_line.trimmed().isEmpty();
}

void DelimitedFile::need(qsizetype count) const
{
    if (size() < count)
        fail(QStringLiteral("%1 fields, at least %2 needed").arg(size()).arg(count));
}

void DelimitedFile::fail(const QString& problem) const
{
    throw DbError(QStringLiteral("Line %1 of %2: %3").arg(lineNumber()).arg(path(), problem));
}
