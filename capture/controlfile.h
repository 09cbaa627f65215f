#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

// The loader's control text: what the trade readers write for each load and
// what the in-process loader reads back. Only the subset the readers write is
// understood: one data file, one table, a field separator, optional
// enclosures, trailing null columns, and per field either no expression or
// trim(:F) / trim(substr(:F,a,b)) of the field itself.
namespace capture {

struct ControlField {
    QString column;     // upper case
    bool trim = false;
    int substrStart = 0;   // 1-based; 0 for no substr
    int substrLength = 0;
};

struct ControlRules {
    QString dataFile;
    QString table;      // upper case, owner dropped
    bool truncate = false;
    QChar separator = QLatin1Char(',');
    QChar enclosure;    // null for none
    bool trailingNullCols = false;
    QVector<ControlField> fields;
};

class ControlSyntaxError : public std::runtime_error {
public:
    explicit ControlSyntaxError(const QString& what) : std::runtime_error(what.toStdString()), m_text(what) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The control texts of the two bulk trade files, line by line as the loader
// expects them (each line starts with a blank).
QString mcxControlText(const QString& tradeFile);
QString ncdexControlText(const QString& tradeFile);

// Write the control files of the two bulk trade files (creating or
// overwriting them). Throw DbError when the file cannot be written or the
// trade file's path cannot stand in a control file.
void sqlfile(const QString& controlFile, const QString& tradeFile);
void sqlfile_NCDEX(const QString& controlFile, const QString& tradeFile);

// Reads a control text; throws ControlSyntaxError on anything outside the subset.
ControlRules parseControlText(const QString& text);

// Field layouts of the two staging tables, in file order.
const QStringList& mcxFileColumns();
const QStringList& ncdexFileColumns();

} // namespace capture
