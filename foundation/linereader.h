#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

// Reads a text file one line at a time, in large blocks. A line comes without
// its line end; "\r\n" ends a line like "\n", so a file written on Windows
// reads the same. Shared by every reader of the exchanges' text files.
class LineReader {
public:
    explicit LineReader(const QString& path);
    // Only lines ended by a line break: a last line without one is still
    // being written and is left for a later read.
    void setCompleteLinesOnly(bool on) { m_completeOnly = on; }
    // False when the file cannot be opened; error() says why. Reading starts
    // at byte `from` (the start of a line), after `linesBefore` lines.
    bool open(qint64 from = 0, qint64 linesBefore = 0);
    QString error() const { return m_file.errorString(); }
    QString path() const { return m_file.fileName(); }
    // The next line, or false at the end of the file; the view stays valid
    // until the next call. Throws DbError when the file cannot be read.
    bool next(QByteArrayView& line);
    // 1-based number of the line last returned.
    qint64 lineNumber() const { return m_lineNumber; }
    // Byte offset just after the last line returned, its line end included.
    qint64 endOfLastLine() const { return m_base + m_pos; }
    // Gets the bytes of each line as it is returned, its line end included:
    // exactly what was read, in order, whatever the file holds afterwards.
    void setConsumer(std::function<void(QByteArrayView bytes)> consumer) { m_consumer = std::move(consumer); }

private:
    bool fill();

    QFile m_file;
    QByteArray m_buffer;
    qint64 m_base = 0;      // file offset of m_buffer[0]
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_completeOnly = false;
    qint64 m_lineNumber = 0;
    std::function<void(QByteArrayView)> m_consumer;
};
