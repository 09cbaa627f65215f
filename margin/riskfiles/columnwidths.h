#pragma once
#include <QHash>
#include <QString>

class Con3;

namespace riskfiles {

// The declared widths of a table's text columns. SQLite keeps widths without
// enforcing them, so the imports check texts from files against them before
// they write: both engines refuse the same file, naming its line.
class ColumnWidths {
public:
    // Throws DbError when the table does not exist.
    ColumnWidths(Con3& con, const QString& table);

    // A width the import has brought the column to (SQLite keeps the
    // declared type of a changed column).
    void setWidth(const QString& column, int width) { m_widths.insert(column.toUpper(), width); }
    // 0 for a column without a declared width.
    int width(const QString& column) const { return m_widths.value(column.toUpper()); }
    // Throws DbError when `text` does not fit `column`; `what` names the value
    // for the message ("symbol", "client code").
    void check(const QString& column, const QString& text, qint64 line, const QString& what) const;

private:
    QString m_table;
    QHash<QString, int> m_widths;
};

} // namespace riskfiles
