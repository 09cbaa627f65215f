#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

class DelimitedFile;

// Reading a position file: the desk's delimited-file reader split at ",",
// with typed field readers whose errors name the file, the line and the
// field, so that a bad file is refused with a reason before anything stays
// written.
namespace positions {

class PositionFile;

// One line of a position file, valid during the call that hands it out.
class PositionLine {
public:
    PositionLine(const PositionFile& file, const DelimitedFile& line) : m_file(file), m_line(line) {}

    qint64 number() const;
    // Throws unless the line has at least `count` fields.
    void requireFields(int count) const;

    // The field as read ("" past the end of the line); the file may be UTF-8
    // or in a single-byte code page.
    QString text(int field) const;
    QString trimmed(int field) const { return text(field).trimmed(); }
    // The field's leading number: blanks skipped, the number ends at the first
    // character that cannot continue it; 0 when there is none.
    double leadingNumber(int field) const;
    // A field the database would have converted whole: blank gives nothing,
    // anything but a number is refused.
    std::optional<double> optionalNumber(int field, const QString& what) const;
    double requiredNumber(int field, const QString& what) const;
    // Day, English month and year, as the exchanges write them ("05FEB2024",
    // "05-FEB-2024", "5-Feb-24"); refused when it is no date.
    QDate date(int field, const QString& what) const;

    // A text made from some fields of the line (a contract name), made once
    // for each distinct content of those fields; `kind` tells the makers apart.
    template <class Make>
    QString derivedText(char kind, std::initializer_list<int> fields, Make make) const;

    // Throws the error of this line: "Line n of <file>: <what>".
    [[noreturn]] void fail(const QString& what) const;

private:
    QByteArrayView raw(int field) const;

    const PositionFile& m_file;
    const DelimitedFile& m_line;
};

class PositionFile {
public:
    explicit PositionFile(const QString& path) : m_path(path) {}
    const QString& path() const { return m_path; }

    // Hands every line to `onLine`, the first included. Throws DbError when
    // the file cannot be opened or read, or holds no line at all.
    void readLines(const std::function<void(const PositionLine&)>& onLine) const;

private:
    friend class PositionLine;
    QString m_path;
    // Codes, names and dates repeat from line to line: each distinct text,
    // and each text made from fields, is held once.
    mutable QHash<QByteArray, QString> m_texts;
    mutable QHash<QByteArray, QString> m_derived;
    mutable QByteArray m_key;
};

template <class Make>
QString PositionLine::derivedText(char kind, std::initializer_list<int> fields, Make make) const
{
    QByteArray& key = m_file.m_key;
    key.resize(0);
    key.append(kind);
    for (int f : fields) {
        key.append('\x1f');
        key.append(raw(f));
    }
    auto it = m_file.m_derived.constFind(key);
    if (it == m_file.m_derived.cend())
        it = m_file.m_derived.insert(key, make());
    return *it;
}

} // namespace positions
