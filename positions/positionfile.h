#pragma once
#include <QByteArrayView>
#include <QVarLengthArray>

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// Reading a position file: every line split at ",", with typed field readers
// whose errors name the file, the line and the field, so that a bad file is
// refused with a reason before anything is written.
namespace positions {

class PositionFile;

// The fields of one line, split at every ",", no quoting: views into the line.
using LineFields = QVarLengthArray<QByteArrayView, 64>;

// One line of a position file, valid during the call that hands it out.
class PositionLine {
public:
    PositionLine(const PositionFile& file, qint64 number, const LineFields& fields)
        : m_file(file), m_number(number), m_fields(fields) {}

    qint64 number() const { return m_number; }
    qsizetype fieldCount() const { return m_fields.size(); }
    // Throws unless the line has at least `count` fields.
    void requireFields(int count) const;

    // The field as read ("" past the end of the line).
    QString text(int field) const;
    QString trimmed(int field) const { return text(field).trimmed(); }
    bool isEmpty(int field) const;
    // The field's leading number: blanks skipped, the number ends at the first
    // character that cannot continue it; 0 when there is none.
    double leadingNumber(int field) const;
    // A whole number field the database would have converted: blank gives
    // nothing, anything but a number is refused.
    std::optional<double> optionalNumber(int field, const QString& what) const;
    double requiredNumber(int field, const QString& what) const;
    // A date in `mask` (dates::parse), refused when it is none.
    QDate date(int field, const QString& mask, const QString& what) const;
    // Day, English month and a year of 2 (this century) or 4 digits, joined by "-".
    QDate dashedDate(int field, const QString& what) const;

    // A text made from some fields of the line (a contract name), made once
    // for each distinct content of those fields; `kind` tells the makers apart.
    template <class Make>
    QString derivedText(char kind, std::initializer_list<int> fields, Make make) const;

    // Throws the error of this line: "Line n of the position file f: <what>".
    [[noreturn]] void fail(const QString& what) const;

private:
    QByteArrayView raw(int field) const;

    const PositionFile& m_file;
    qint64 m_number;
    const LineFields& m_fields;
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
    // Expiry texts repeat on nearly every line: each is parsed once. Per
    // date mask ("" for the dashed day-month-year form), text -> date.
    mutable QHash<QString, QHash<QByteArray, QDate>> m_dates;
    // Each distinct text of the file, held once; texts made from fields too.
    mutable QHash<QByteArray, QString> m_texts;
    mutable QHash<QByteArray, QString> m_derived;
    mutable QByteArray m_key;
    QString m_path;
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
