#pragma once
#include "foundation/linereader.h"

#include <QByteArrayView>
#include <QString>
#include <vector>

// A text file of delimited lines as the exchanges publish them: each line is
// split at every separator, without quoting, into fields numbered from 0.
// Fields stay views into the line until a reader asks for their text, so a
// reader pays only for the fields it uses. Errors name the file and the line.
class DelimitedFile {
public:
    DelimitedFile(const QString& path, char separator);

    // Throws DbError naming the file when it cannot be opened.
    void open();
    // Reads and splits the next line; false at the end of the file.
    bool next();

    qsizetype size() const { return qsizetype(m_fields.size()); }
    // The field as the file has it (empty past the last field).
    QByteArrayView raw(qsizetype i) const { return i < size() ? m_fields[size_t(i)] : QByteArrayView(); }
    // The field's text (lineText: UTF-8, else Latin-1), as read or without
    // the blanks around it.
    QString text(qsizetype i) const;
    QString trimmed(qsizetype i) const;
    // Exact, case-sensitive comparison of the untrimmed field.
    bool is(qsizetype i, QByteArrayView exact) const { return raw(i) == exact; }
    bool isBlank() const;

    QString path() const { return m_reader.path(); }
    qint64 lineNumber() const { return m_reader.lineNumber(); }

    // Throws unless the line has at least `count` fields.
    void need(qsizetype count) const;
    // Throws "Line n of <file>: <problem>".
    [[noreturn]] void fail(const QString& problem) const;

private:
    LineReader m_reader;
    char m_separator;
    QByteArrayView m_line;
    std::vector<QByteArrayView> m_fields;
};
