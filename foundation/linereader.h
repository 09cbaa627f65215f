#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QVarLengthArray>

// Reads a text file one line at a time, in large blocks. A line comes without
// its line end; "\r\n" ends a line like "\n", so a file written on Windows
// reads the same. The trade-file readers and the position-file readers share it.
class LineReader {
public:
    explicit LineReader(const QString& path);
    // False when the file cannot be opened; error() says why.
    bool open();
    QString error() const { return m_file.errorString(); }
    QString path() const { return m_file.fileName(); }
    // The next line, or false at the end of the file; the view stays valid
    // until the next call. Throws DbError when the file cannot be read.
    bool next(QByteArrayView& line);
    // 1-based number of the line last returned.
    qint64 lineNumber() const { return m_lineNumber; }

private:
    bool fill();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    qint64 m_lineNumber = 0;
};

// The fields of one line split at every `separator`, no quoting; views into
// the line. An empty line gives one empty field.
using LineFields = QVarLengthArray<QByteArrayView, 64>;
void splitLine(QByteArrayView line, char separator, LineFields& fields);
