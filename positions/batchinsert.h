#pragma once
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Con3;

// Many rows into one table through one prepared multi-row INSERT, so that a
// file of tens of thousands of lines costs a few hundred statements on either
// engine. Columns whose value is the same program constant on every row are
// written into the statement as SQL literals and not bound. Runs inside the
// caller's transaction. (A stand-in for the connection's own bulk insert.)
namespace positions {

class BatchInsert {
public:
    struct Fixed {
        QString column;
        QString literal; // SQL text: a program constant, never outside input
    };

    BatchInsert(Con3& con, const QString& table, const QStringList& boundColumns, const QList<Fixed>& fixed = {});

    // One row's values, in the order of the bound columns.
    void add(const QVariantList& values);
    // Writes the rows still waiting.
    void finish();
    qint64 written() const { return m_written; }

private:
    QString insertText(int rows) const;
    void flush();

    Con3& m_con;
    QString m_table;
    QStringList m_columns;
    QList<Fixed> m_fixed;
    int m_rowsPerStatement;
    QSqlQuery m_full;
    bool m_prepared = false;
    QVariantList m_pending;
    qint64 m_written = 0;
};

} // namespace positions
