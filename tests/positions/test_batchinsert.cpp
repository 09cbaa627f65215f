#include "foundation/con3.h"
#include "positions/batchinsert.h"
#include "tests/positions/positionsfixture.h"

#include <QSqlQuery>

using namespace positions;

class BatchInsertTest : public PositionsTest {};
INSTANTIATE_DB_TEST(BatchInsertTest);

// Every kind of value, in groups that fill whole statements and one that does
// not, reads back as the connection itself would have stored it.
TEST_P(BatchInsertTest, RowsReadBackAsBound)
{
    con.exec("CREATE TABLE BULK_T (N NUMERIC(10), T VARCHAR(20), D DATE, R NUMERIC(14,4), F VARCHAR(5))");
    const int rows = 4000 / 4 * 2 + 7; // two full statements and a short one
    {
        Transaction t(con);
        BatchInsert insert(con, "BULK_T", {"N", "T", "D", "R"}, {{"F", "'X'"}});
        for (int i = 0; i < rows; ++i) {
            QVariant text = i % 3 == 0 ? QVariant(QString()) : QVariant(QStringLiteral("Gür %1").arg(i));
            QVariant date = i % 5 == 0 ? QVariant(QDate()) : QVariant(QDate(2024, 1, 1).addDays(i % 40));
            QVariant real = i % 7 == 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(i / 4.0);
            insert.add({i, text, date, real});
        }
        insert.finish();
        EXPECT_EQ(insert.written(), rows);
        t.commit();
    }
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BULK_T").toInt(), rows);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BULK_T WHERE F = 'X'").toInt(), rows);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BULK_T WHERE T IS NULL").toInt(), (rows + 2) / 3);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BULK_T WHERE D IS NULL").toInt(), (rows + 4) / 5);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BULK_T WHERE R IS NULL").toInt(), (rows + 6) / 7);
    QSqlQuery q = con.exec("SELECT T, D, R FROM BULK_T WHERE N = ?", {2003});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QString::fromUtf8("Gür 2003"));
    EXPECT_EQ(Con3::toDate(q.value(1)), QDate(2024, 1, 1).addDays(2003 % 40));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 500.75);
    // Dates compare with dates bound by the connection.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BULK_T WHERE D = ?", {QDate(2024, 1, 2)}).toInt(),
              con.scalar("SELECT COUNT(*) FROM BULK_T WHERE N % 40 = 1 AND N % 5 <> 0").toInt());
}

TEST_P(BatchInsertTest, RefusedRowFailsTheWriteAndTheTransactionUndoesIt)
{
    con.exec("CREATE TABLE BULK_T (N NUMERIC(10) NOT NULL)");
    try {
        Transaction t(con);
        BatchInsert insert(con, "BULK_T", {"N"});
        for (int i = 0; i < 5000; ++i)
            insert.add({i == 4500 ? QVariant() : QVariant(i)});
        insert.finish();
        t.commit();
        FAIL() << "a NULL went into a NOT NULL column";
    } catch (const DbError&) {
    }
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BULK_T").toInt(), 0);
}
