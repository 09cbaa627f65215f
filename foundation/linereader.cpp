/*
 * Cuts a file into lines from a buffer that is refilled in blocks. next searches the buffer for a
 * line break and calls fill when there is none, so a line longer than a block makes the buffer
 * grow until its end arrives.
 */
#include "foundation/linereader.h"

#include "foundation/dberror.h"

namespace {
constexpr qint64 kBlock = 1 << 20;
}

LineReader::LineReader(const QString& path) : m_file(path) {}

bool LineReader::open(qint64 from, qint64 linesBefore)
{
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    if (from > 0 && !m_file.seek(from))
        return false;
    m_base = from;
    m_lineNumber = linesBefore;
    return true;
}

bool LineReader::fill()
{
    if (m_eof)
        return false;
    // Drops the bytes already returned, which ends the life of earlier line views. m_base moves by
    // the same amount, so endOfLastLine stays the same.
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
    return got > 0;
}

bool LineReader::next(QByteArrayView& line)
{
    for (;;) {
        const qsizetype nl = m_buffer.indexOf('\n', m_pos);
        if (nl >= 0) {
            qsizetype end = nl;
            // The bound keeps an empty line from looking at a byte before its own start.
            if (end > m_pos && m_buffer.at(end - 1) == '\r')
                --end;
            line = QByteArrayView(m_buffer).sliced(m_pos, end - m_pos);
            if (m_consumer)
                m_consumer(QByteArrayView(m_buffer).sliced(m_pos, nl + 1 - m_pos));
            m_pos = nl + 1;
            ++m_lineNumber;
            return true;
        }
        if (!fill()) {
            // An unfinished line is left unconsumed, so endOfLastLine still gives the offset where
            // a later read can start.
            if (m_pos >= m_buffer.size() || m_completeOnly)
                return false;
            // Last line without a line end.
            qsizetype end = m_buffer.size();
            if (m_buffer.at(end - 1) == '\r')
                --end;
            line = QByteArrayView(m_buffer).sliced(m_pos, end - m_pos);
            if (m_consumer)
                m_consumer(QByteArrayView(m_buffer).sliced(m_pos));
            m_pos = m_buffer.size();
            ++m_lineNumber;
            return true;
        }
    }
}
