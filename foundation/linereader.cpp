#include "foundation/linereader.h"

#include "foundation/dberror.h"
#include "foundation/linetext.h"
#include "foundation/regularfile.h"

namespace {
constexpr qint64 kBlock = 1 << 20;
}

LineReader::LineReader(const QString& path) : m_file(path) {}

bool LineReader::open(qint64 from, qint64 linesBefore)
{
    m_error = regularfile::problem(m_file.fileName());
    if (!m_error.isEmpty())
        return false;
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    if (m_file.isSequential() || (from > 0 && !m_file.seek(from))) {
        m_error = m_file.isSequential() ? QStringLiteral("it is not a regular file") : m_file.errorString();
        m_file.close();
        return false;
    }
    m_base = from;
    m_atStart = from == 0;
    m_lineNumber = linesBefore;
    return true;
}

bool LineReader::fill()
{
    if (m_eof)
        return false;
    m_buffer.remove(0, m_pos);
    m_base += m_pos;
    m_pos = 0;
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kBlock);
    const qint64 got = m_file.read(m_buffer.data() + had, kBlock);
    if (got < 0)
        throw DbError(QStringLiteral("Cannot read %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_buffer.resize(had + got);
    if (got == 0)
        m_eof = true;
    if (m_atStart && (m_buffer.size() >= kUtf8MarkLength || m_eof)) {
        m_atStart = false;
        switch (textStartOf(m_buffer)) {
        case TextStart::Utf8Mark: m_pos = kUtf8MarkLength; break;
        case TextStart::Utf16Mark:
            throw DbError(QStringLiteral("The file %1 is UTF-16 text; the desk reads text files in UTF-8 or "
                                         "a single-byte code page.")
                              .arg(m_file.fileName()));
        case TextStart::Plain: break;
        }
    }
    return got > 0;
}

QString LineReader::problem(QByteArrayView line) const
{
    if (line.size() > kMaxLineBytes)
        return QStringLiteral("is longer than %1 bytes: it is not a file of the kind expected").arg(kMaxLineBytes);
    if (line.contains('\0'))
        return QStringLiteral("holds a NUL byte: it is not a text file of the kind expected");
    if (line.contains('\r'))
        return QStringLiteral("holds a carriage return of its own: lines must end in LF or CRLF");
    return {};
}

void LineReader::check(QByteArrayView line) const
{
    const QString why = problem(line);
    if (!why.isEmpty())
        throw DbError(QStringLiteral("Line %1 of %2 %3.").arg(m_lineNumber + 1).arg(m_file.fileName(), why));
}

bool LineReader::next(QByteArrayView& line)
{
    for (;;) {
        const qsizetype nl = m_buffer.indexOf('\n', m_pos);
        if (nl >= 0) {
            qsizetype end = nl;
            if (end > m_pos && m_buffer.at(end - 1) == '\r')
                --end;
            const QByteArrayView found = QByteArrayView(m_buffer).sliced(m_pos, end - m_pos);
            m_unended = false;
            check(found);
            line = found;
            if (m_consumer)
                m_consumer(QByteArrayView(m_buffer).sliced(m_pos, nl + 1 - m_pos));
            m_pos = nl + 1;
            ++m_lineNumber;
            return true;
        }
        // No line end within reach: what is held is one unfinished line.
        if (m_buffer.size() - m_pos > kMaxLineBytes) {
            m_unended = false;
            check(QByteArrayView(m_buffer).sliced(m_pos));
        }
        if (!fill()) {
            if (m_pos >= m_buffer.size())
                return false;
            const bool settled = m_settledEnd >= 0 && m_base + m_buffer.size() == m_settledEnd;
            if (m_completeOnly && !settled)
                return false;
            // Last line without a line end.
            qsizetype end = m_buffer.size();
            if (m_buffer.at(end - 1) == '\r')
                --end;
            const QByteArrayView found = QByteArrayView(m_buffer).sliced(m_pos, end - m_pos);
            m_unended = true;
            if (m_completeOnly && !problem(found).isEmpty())
                return false;
            check(found);
            line = found;
            if (m_consumer)
                m_consumer(QByteArrayView(m_buffer).sliced(m_pos));
            m_pos = m_buffer.size();
            ++m_lineNumber;
            return true;
        }
    }
}
