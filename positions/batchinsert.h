#pragma once
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class Con3;

// Many rows into one table, each engine's fast way: on SQLite one prepared
// single-row INSERT stepped through the connection's own handle, elsewhere
// multi-row INSERTs of a few thousand values each. Columns whose value is the
// same program constant on every row are written into the statement as SQL
// literals and not bound. Values follow the connection's rule: an empty text
// is NULL. Runs inside the caller's transaction. (A stand-in for the
// connection's own bulk insert.)
namespace positions {

class BatchInsert {
public:
    struct Fixed {
        QString column;
        QString literal; // SQL text: a program constant, never outside input
    };

    BatchInsert(Con3& con, const QString& table, const QStringList& boundColumns, const QList<Fixed>& fixed = {});
    ~BatchInsert();
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // One row's values, in the order of the bound columns. Throws DbError.
    void add(const QVariantList& values);
    // Writes the rows still waiting.
    void finish();
    qint64 written() const;

    class Sink;

private:
    std::unique_ptr<Sink> m_sink;
};

} // namespace positions
