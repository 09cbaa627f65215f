#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

// Reads a text file one line at a time, in large blocks. A line comes without
// its line end; "\r\n" ends a line like "\n", so a file written on Windows
// reads the same. Shared by every reader of the exchanges' text files.
//
// What a file can make it hold is bounded: only regular files open, a line
// longer than kMaxLineBytes is refused, and so are a line holding a NUL byte
// or a carriage return of its own (a file whose lines end in CR alone reads
// as one line), and a UTF-16 file. A UTF-8 byte-order mark at the start of
// the file is skipped. Refusals throw DbError naming the file and the line.
class LineReader {
public:
    // A hundred times the longest line of any exchange file the desk reads.
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    explicit LineReader(const QString& path);
    // Only lines ended by a line break: a last line without one is still
    // being written and is left for a later read.
    void setCompleteLinesOnly(bool on) { m_completeOnly = on; }
    // With complete lines only: a last line without a line break is read
    // after all when it ends at byte `end`, where the file was seen to stay
    // unchanged (-1: never). Such a line that the reader would refuse is
    // left unread rather than refused.
    void setSettledEnd(qint64 end) { m_settledEnd = end; }
    // False when the file cannot be opened or is not a regular file; error()
    // says why. Reading starts at byte `from` (the start of a line), after
    // `linesBefore` lines.
    bool open(qint64 from = 0, qint64 linesBefore = 0);
    QString error() const { return m_error; }
    QString path() const { return m_file.fileName(); }
    // The next line, or false at the end of the file; the view stays valid
    // until the next call. Throws DbError when the file cannot be read or the
    // line is refused (see above); lineNumber() and endOfLastLine() then still
    // tell the line before it.
    bool next(QByteArrayView& line);
    // 1-based number of the line last returned.
    qint64 lineNumber() const { return m_lineNumber; }
    // Byte offset just after the last line returned, its line end included.
    qint64 endOfLastLine() const { return m_base + m_pos; }
    // True when the line last returned, or refused, had no line end: the
    // last line of the file.
    bool lastLineUnended() const { return m_unended; }
    // Gets the bytes of each line as it is returned, its line end included:
    // exactly what was read, in order, whatever the file holds afterwards.
    void setConsumer(std::function<void(QByteArrayView bytes)> consumer) { m_consumer = std::move(consumer); }

private:
    bool fill();
    // Why the line is refused, or an empty text.
    QString problem(QByteArrayView line) const;
    void check(QByteArrayView line) const;

    QFile m_file;
    QString m_error;
    QByteArray m_buffer;
    qint64 m_base = 0;      // file offset of m_buffer[0]
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_completeOnly = false;
    qint64 m_settledEnd = -1;
    bool m_atStart = false; // nothing read yet from byte 0
    bool m_unended = false;
    qint64 m_lineNumber = 0;
    std::function<void(QByteArrayView)> m_consumer;
};
