#pragma once
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class Con3;

// Rows written by the imports: checked against the columns they go into while
// the file is read, so that a value the database would refuse is reported
// with its line before anything is written; then inserted many rows a
// statement in the caller's transaction.
namespace prices {

class ColumnLimits {
public:
    // Reads the declared types of `columns` of `table` (both engines, so that
    // SQLite, which enforces no widths, refuses the same lines).
    ColumnLimits(Con3& con, const QString& table, const QStringList& columns);
    // What is wrong with the row's values, or nothing.
    std::optional<QString> problem(const QVariantList& row) const;

private:
    struct Limit {
        QString column;
        int textLength = -1;   // characters; -1 for no limit
        double numberBelow = -1; // magnitude limit of NUMERIC(p,s); -1 for none
    };
    QList<Limit> m_limits;
};

// Each engine's fast way to insert many rows: on SQLite one prepared
// statement bound through the connection's own handle (Qt's binding costs
// more than the insert itself), elsewhere many rows a statement. The
// connection is to offer this itself; until then it lives here.
class RowInserter {
public:
    RowInserter(Con3& con, const QString& table, const QStringList& columns);
    ~RowInserter();
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    void add(const QVariantList& row);
    // Writes what is still pending; call before the transaction commits.
    void finish();

private:
    static constexpr int kRows = 64;
    QString insertText(int rows) const;
    void addNative(const QVariantList& row);

    Con3& m_con;
    QString m_table;
    QStringList m_columns;
    std::optional<QSqlQuery> m_full;
    QVariantList m_pending;
    struct Native;
    std::unique_ptr<Native> m_native;
};

} // namespace prices
