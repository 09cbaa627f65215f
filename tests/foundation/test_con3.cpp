#include "foundation/readhelpers.h"
#include "tests/support/dbfixture.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

class Con3Test : public DbTest {};
INSTANTIATE_DB_TEST(Con3Test);

TEST_P(Con3Test, EmptyTextBindsAsNullAndDatesRoundTrip)
{
    con.exec("CREATE TABLE T1 (A VARCHAR(10), D DATE, N NUMERIC(15,2))");
    con.exec("INSERT INTO T1 (A, D, N) VALUES (?, ?, ?)", {QString(""), QDate(2024, 2, 29), 12.25});
    EXPECT_TRUE(con.exists("SELECT 1 FROM T1 WHERE A IS NULL"));
    EXPECT_EQ(Con3::toDate(con.scalar("SELECT D FROM T1")), QDate(2024, 2, 29));
    EXPECT_TRUE(con.exists("SELECT 1 FROM T1 WHERE D = ?", {QDate(2024, 2, 29)}));
    EXPECT_TRUE(con.exists("SELECT 1 FROM T1 WHERE D < ?", {QDate(2024, 3, 1)}));
    EXPECT_DOUBLE_EQ(con.scalar("SELECT N FROM T1").toDouble(), 12.25);
}

TEST_P(Con3Test, ValuesNeverChangeTheStatement)
{
    con.exec("CREATE TABLE T2 (A VARCHAR(40))");
    const QString hostile = "x'); DROP TABLE T2; --";
    con.exec("INSERT INTO T2 (A) VALUES (?)", {hostile});
    EXPECT_EQ(con.scalar("SELECT A FROM T2").toString(), hostile);
    EXPECT_THROW(Con3::checkedIdentifier("T2; DROP TABLE T2"), DbError);
    EXPECT_THROW(con.truncateTable("T2 --"), DbError);
}

TEST_P(Con3Test, FailingStatementThrowsWithTheDatabaseText)
{
    try {
        con.exec("SELECT * FROM NO_SUCH_TABLE");
        FAIL() << "expected an error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("no_such_table", Qt::CaseInsensitive)) << e.message().toStdString();
    }
}

TEST_P(Con3Test, DataDictionaryOfOwnSchema)
{
    con.exec("CREATE TABLE NETPOS (MKTLOT NUMERIC(10))");
    EXPECT_TRUE(con.columnExists("netpos", "mktlot"));
    EXPECT_FALSE(con.columnExists("netpos", "nothere"));
    EXPECT_FALSE(con.columnExists("nothere", "mktlot"));
    EXPECT_TRUE(con.tableExists("NETPOS"));
    EXPECT_FALSE(con.tableExists("netpos"));
    EXPECT_EQ(con.columnNames("NETPOS"), QStringList{"MKTLOT"});
    EXPECT_TRUE(con.tableNames().contains("NETPOS"));
}

TEST_P(Con3Test, OtherSchemaDoesNotCount)
{
    if (isSqlite()) {
        // An attached database stands for another schema on the embedded engine.
        con.exec("ATTACH DATABASE ? AS other", {tempPath("other.db")});
        con.exec("CREATE TABLE other.LONELY (COLA NUMERIC(10))");
    } else {
        ConnectionSettings otherSchema = settings();
        otherSchema.schema += "_o";
        createTestSchema(otherSchema);
        const QString other = otherSchema.schema;
        con.exec(QStringLiteral("CREATE TABLE %1.LONELY (COLA NUMERIC(10))").arg(other));
        EXPECT_FALSE(con.columnExists("LONELY", "COLA"));
        EXPECT_FALSE(con.tableExists("LONELY"));
        con.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(other));
        return;
    }
    EXPECT_FALSE(con.columnExists("LONELY", "COLA"));
    EXPECT_FALSE(con.tableExists("LONELY"));
}

TEST_P(Con3Test, SequenceUniqueAndIncreasingAcrossConnections)
{
    con.createSequence();
    con.createSequence(); // twice is harmless
    Con3 second;
    second.open(settings());
    QSet<qint64> seen;
    qint64 last = 0;
    for (int i = 0; i < 20; ++i) {
        for (Con3* c : {&con, &second}) {
            const qint64 v = c->nextSequenceValue();
            EXPECT_GT(v, last);
            EXPECT_FALSE(seen.contains(v));
            seen.insert(v);
            last = v;
        }
    }
}

TEST_P(Con3Test, SerialExpressionNumbersEachRow)
{
    con.createSequence();
    con.exec("CREATE TABLE SRC (K VARCHAR(5))");
    con.exec("CREATE TABLE DST (SLNO NUMERIC(12), K VARCHAR(5))");
    for (const char* k : {"c", "a", "b"})
        con.exec("INSERT INTO SRC (K) VALUES (?)", {QString(k)});
    const qint64 before = con.nextSequenceValue();
    {
        Transaction tx(con);
        const QString serial = con.serialExpression(3, "K");
        con.exec("INSERT INTO DST (SLNO, K) SELECT " + serial + ", K FROM SRC");
        tx.commit();
    }
    QSqlQuery q = con.exec("SELECT SLNO FROM DST ORDER BY SLNO");
    QSet<qint64> values;
    while (q.next()) {
        EXPECT_GT(q.value(0).toLongLong(), before);
        values.insert(q.value(0).toLongLong());
    }
    EXPECT_EQ(values.size(), 3);
    EXPECT_GT(con.nextSequenceValue(), *std::max_element(values.begin(), values.end()));
}

// Serials taken for rows numbered by the caller: new ones, in the order
// handed out, none twice, and the sequence goes on after them.
TEST_P(Con3Test, TakenSerialsAreNewAndInOrder)
{
    con.createSequence();
    const qint64 before = con.nextSequenceValue();
    EXPECT_TRUE(con.takeSerials(0).empty());
    const std::vector<qint64> serials = con.takeSerials(5);
    ASSERT_EQ(serials.size(), 5u);
    EXPECT_GT(serials.front(), before);
    EXPECT_TRUE(std::is_sorted(serials.begin(), serials.end()));
    EXPECT_EQ(std::set<qint64>(serials.begin(), serials.end()).size(), 5u);
    EXPECT_GT(con.nextSequenceValue(), serials.back());
}

TEST_P(Con3Test, SerialsInStoredOrderOfAWholeTableFollowTheStoredRows)
{
    con.createSequence();
    con.exec("CREATE TABLE SRC (K VARCHAR(5))");
    con.exec("CREATE TABLE DST (SLNO NUMERIC(12), K VARCHAR(5))");
    const qint64 stored = con.execCounted("INSERT INTO SRC (K) SELECT 'c' UNION ALL SELECT 'a' UNION ALL SELECT 'b'");
    EXPECT_EQ(stored, 3);
    const qint64 before = con.nextSequenceValue();
    {
        Transaction tx(con);
        const QString serial = con.serialsInStoredOrder("SRC", "s", QString(), {}, stored);
        EXPECT_EQ(con.execCounted("INSERT INTO DST (SLNO, K) SELECT " + serial + ", s.K FROM SRC s"), 3);
        tx.commit();
    }
    QSqlQuery q = con.exec("SELECT SLNO, K FROM DST ORDER BY SLNO");
    QStringList order;
    qint64 last = before;
    while (q.next()) {
        EXPECT_GT(q.value(0).toLongLong(), last);
        last = q.value(0).toLongLong();
        order << q.value(1).toString();
    }
    EXPECT_EQ(order, (QStringList{"c", "a", "b"}));
    EXPECT_GT(con.nextSequenceValue(), last);
}

TEST_P(Con3Test, EmptyCopyKeepsColumnsAndDefaults)
{
    con.exec("CREATE TABLE COTRN (A VARCHAR(10), FLAG VARCHAR(1) DEFAULT 'N')");
    con.exec("INSERT INTO COTRN (A) VALUES ('x')");
    con.createEmptyCopy("COTRN", "MCX05012024");
    EXPECT_EQ(con.columnNames("MCX05012024"), (QStringList{"A", "FLAG"}));
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM MCX05012024").toInt(), 0);
    con.exec("INSERT INTO MCX05012024 (A) VALUES ('y')");
    EXPECT_EQ(con.scalar("SELECT FLAG FROM MCX05012024").toString(), "N");
    con.dropTable("MCX05012024");
    EXPECT_FALSE(con.tableExists("MCX05012024"));
}

TEST_P(Con3Test, TransactionRollsBackWhenLeftEarly)
{
    con.exec("CREATE TABLE T3 (A NUMERIC(5))");
    try {
        Transaction tx(con);
        con.exec("INSERT INTO T3 (A) VALUES (1)");
        con.exec("INSERT INTO NO_TABLE VALUES (1)");
        tx.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM T3").toInt(), 0);
    EXPECT_FALSE(con.inTransaction());
}

TEST_P(Con3Test, DateArithmeticAndCaseSensitiveLike)
{
    EXPECT_EQ(Con3::toDate(con.scalar("SELECT " + con.addDaysExpr("?", "?"), {QDate(2024, 2, 28), 2})),
              QDate(2024, 3, 1));
    EXPECT_EQ(Con3::toDate(con.scalar("SELECT " + con.addDaysExpr("?", "?"), {QDate(2024, 3, 1), -1})),
              QDate(2024, 2, 29));
    con.exec("CREATE TABLE P (NAME VARCHAR(20))");
    con.exec("INSERT INTO P (NAME) VALUES ('YDK Portfolio')");
    EXPECT_TRUE(con.exists("SELECT 1 FROM P WHERE " + con.likeExpr("NAME", "?"), {QString("YDK%")}));
    EXPECT_FALSE(con.exists("SELECT 1 FROM P WHERE " + con.likeExpr("NAME", "?"), {QString("ydk%")}));
}

// Both engines round the decimal value of an amount, halves away from zero:
// a REAL whose nearest double lies just below a half (1.005, or 1.15 × 100 / 8)
// rounds up as the server's NUMERIC does.
TEST_P(Con3Test, RoundingIsDecimalOnBothEngines)
{
    con.exec("CREATE TABLE AMOUNTS (ID INTEGER, AMOUNT NUMERIC(14,3), DIVISOR NUMERIC(14,2))");
    struct Case {
        const char* expr;
        double amount;
        double divisor;
        int places;
        QVariant want;
    } cases[] = {
        {"AMOUNT", 1.005, 1, 2, 1.01},          {"AMOUNT", -1.005, 1, 2, -1.01},
        {"AMOUNT", 2.675, 1, 2, 2.68},          {"AMOUNT", 0.125, 1, 2, 0.13},
        {"AMOUNT", 1234.5, 1, 0, 1235.0},       {"AMOUNT", -2.5, 1, 0, -3.0},
        {"AMOUNT", 1.004, 1, 2, 1.0},           {"1.0 * AMOUNT * 100 / DIVISOR", 1.15, 8, 2, 14.38},
        {"1.0 * AMOUNT * 100 / DIVISOR", 0.57, 8, 2, 7.13}, {"1.0 * AMOUNT / DIVISOR", 0.3, 0.2, 0, 2.0},
        {"AMOUNT * DIVISOR", 0.005, 10, 2, 0.05}, {"AMOUNT - DIVISOR", 0.004, 0.01, 2, -0.01},
    };
    int id = 0;
    for (const Case& c : cases)
        con.exec("INSERT INTO AMOUNTS (ID, AMOUNT, DIVISOR) VALUES (?, ?, ?)", {++id, c.amount, c.divisor});
    id = 0;
    for (const Case& c : cases) {
        const QVariant got = con.scalar("SELECT " + con.roundedExpr(c.expr, c.places) + " FROM AMOUNTS WHERE ID = ?",
                                        {++id});
        EXPECT_DOUBLE_EQ(got.toDouble(), c.want.toDouble()) << c.expr << " of " << c.amount << ", " << c.divisor;
    }
    EXPECT_TRUE(con.scalar("SELECT " + con.roundedExpr("NULL", 2)).isNull());
}

// Figures computed from decimals round on their decimal values, the same on
// both engines: binary arithmetic leaves the cancellation error of large
// values (226.345 - 226 is 0.34499999999999886), which no rounding of the
// result takes off, so SQLite computes these on the decimals its values stand
// for, as the server's NUMERIC does.
TEST_P(Con3Test, DecimalArithmeticRoundsHalfWaysOnBothEngines)
{
    con.exec("CREATE TABLE FIGURES (ID INTEGER, A NUMERIC(14,4), B NUMERIC(14,4), Q NUMERIC(15,4))");
    struct Case {
        QString expr;
        double a;
        double b;
        double q;
        int places;
        double want;
    };
    const QString avgRate = con.decimalQuotient(
        con.decimalDifference(con.decimalProduct({"Q", "A"}), con.decimalProduct({"1900", "B"})),
        con.decimalDifference("Q", "1900"));
    const Case cases[] = {
        {con.decimalDifference("A", "B"), 226.345, 226, 0, 2, 0.35},
        {con.decimalDifference("B", "A"), 226.345, 226, 0, 2, -0.35},
        {con.decimalDifference("A", "B"), 1000000000.005, 1000000000, 0, 2, 0.01},
        {avgRate, 540.87, 535.18, 1700, 2, 486.82},                          // -97,363 / -200
        {con.decimalProduct({"Q", con.decimalDifference("A", "B")}), 226.345, 226, 3, 2, 1.04}, // 1.035
        {con.decimalAddition({"A", "B", "0.045"}), 0.1, 0.2, 0, 2, 0.35},
        {con.decimalQuotient(con.decimalProduct({"A", "100"}), "Q"), 4.35, 0, 8, 2, 54.38},   // 54.375
        {con.decimalQuotient("A", "Q"), 69, 0, 200, 2, 0.35},
        {con.decimalQuotient("A", "Q"), 2, 0, 3, 4, 0.6667},
        {con.decimalDifference("A", "B"), 0.004, 0.0049, 0, 3, -0.001},   // -0.0009
    };
    int id = 0;
    for (const Case& c : cases)
        con.exec("INSERT INTO FIGURES (ID, A, B, Q) VALUES (?, ?, ?, ?)", {++id, c.a, c.b, c.q});
    id = 0;
    for (const Case& c : cases) {
        const QVariant got =
            con.scalar("SELECT " + con.roundedExpr(c.expr, c.places) + " FROM FIGURES WHERE ID = ?", {++id});
        EXPECT_DOUBLE_EQ(got.toDouble(), c.want) << c.expr.toStdString() << " of " << c.a << ", " << c.b << ", " << c.q;
    }

    // Summed over rows: a sale at 226 against a purchase at 226.345.
    con.exec("CREATE TABLE TRADES (Q NUMERIC(15,4), P NUMERIC(14,4))");
    con.exec("INSERT INTO TRADES VALUES (1, 226.345)");
    con.exec("INSERT INTO TRADES VALUES (-1, 226)");
    con.exec("INSERT INTO TRADES VALUES (NULL, 5)");
    EXPECT_DOUBLE_EQ(con.scalar("SELECT " + con.roundedExpr(con.decimalSum({"Q", "P"}), 2) + " FROM TRADES").toDouble(),
                     0.35);
    EXPECT_TRUE(con.scalar("SELECT " + con.decimalSum({"Q"}) + " FROM TRADES WHERE 1 = 0").isNull());
    EXPECT_TRUE(con.scalar("SELECT " + con.decimalProduct({"Q", "P"}) + " FROM TRADES WHERE Q IS NULL").isNull());
}

TEST_P(Con3Test, AlterColumnTypeAndAddColumn)
{
    con.exec("CREATE TABLE T4 (A VARCHAR(5))");
    con.addColumn("T4", "B", "NUMERIC(10,2)");
    EXPECT_TRUE(con.columnExists("T4", "B"));
    con.alterColumnType("T4", "A", "VARCHAR(10)");
    con.exec("INSERT INTO T4 (A) VALUES ('0123456789')");
    EXPECT_EQ(con.scalar("SELECT A FROM T4").toString(), "0123456789");
}

TEST_P(Con3Test, AFailedCommitRollsBackAndLeavesTheConnectionUsable)
{
    if (isSqlite())
        con.exec("PRAGMA foreign_keys = ON");
    con.exec("CREATE TABLE P (ID INTEGER PRIMARY KEY)");
    con.exec("CREATE TABLE C (ID INTEGER, PID INTEGER REFERENCES P (ID) DEFERRABLE INITIALLY DEFERRED)");
    {
        Transaction tx(con);
        con.exec("INSERT INTO C (ID, PID) VALUES (1, 99)");
        EXPECT_THROW(tx.commit(), DbError); // the parent row is checked at COMMIT
    }
    EXPECT_FALSE(con.inTransaction());
    EXPECT_FALSE(con.exists("SELECT 1 FROM C"));
    Transaction again(con);
    con.exec("INSERT INTO P (ID) VALUES (99)");
    con.exec("INSERT INTO C (ID, PID) VALUES (1, 99)");
    again.commit();
    EXPECT_TRUE(con.exists("SELECT 1 FROM C"));
}

TEST_P(Con3Test, BulkInsertWritesEveryKindOfValue)
{
    con.exec("CREATE TABLE B (T VARCHAR(20), N NUMERIC, R NUMERIC(14,4), D DATE)");
    Transaction tx(con);
    auto out = con.bulkInsert("B", {"T", "N", "R", "D"});
    out->addRow({QString("tab\there\\x"), qint64(1000000000), 0.1, QDate(2024, 1, 5)});
    out->addRow({QString(), QVariant(), 2.5, QDate()});
    out->finish();
    tx.commit();
    QSqlQuery q = con.exec("SELECT T, N, R, D FROM B ORDER BY R DESC");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 2.5);
    EXPECT_TRUE(q.value(3).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "tab\there\\x");
    EXPECT_EQ(q.value(1).toLongLong(), 1000000000);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0.1);
    EXPECT_EQ(Con3::toDate(q.value(3)), QDate(2024, 1, 5));
}

TEST_P(Con3Test, ABulkInsertLeftByAnErrorLeavesTheConnectionUsable)
{
    con.exec("CREATE TABLE B (N NUMERIC NOT NULL)");
    {
        Transaction tx(con);
        auto out = con.bulkInsert("B", {"N"});
        try {
            out->addRow({QVariant()});
            out->finish();
            FAIL() << "a NULL was written into a NOT NULL column";
        } catch (const DbError&) {
        }
    }
    EXPECT_FALSE(con.inTransaction());
    con.exec("INSERT INTO B (N) VALUES (1)");
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM B").toInt(), 1);
}

// The server's stream of rows: texts the stream escapes come back as they
// are stored, NULLs as nothing, numbers as their exact decimal text; a read
// left halfway, or a failing one, leaves the connection usable. SQLite reads
// through a query and has none.
TEST_P(Con3Test, BulkReadGivesEveryFieldAsStored)
{
    con.exec("CREATE TABLE BR (I INTEGER, T VARCHAR(20), N NUMERIC(14,2))");
    con.exec("INSERT INTO BR (I, T, N) VALUES (1, ?, 0.10), (2, NULL, NULL), (3, '', 12345678.91)",
             {QString("a\tb\nc\\d\re")});
    const auto none = con.bulkRead("SELECT I FROM BR WHERE I > 9");
    if (isSqlite()) {
        EXPECT_EQ(none, nullptr);
        return;
    }
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->next());
    {
        const auto rows = con.bulkRead("SELECT I, T, N FROM BR ORDER BY I");
        QStringList read;
        while (rows->next()) {
            QStringList fields;
            for (int c = 0; c < 3; ++c) {
                const std::optional<QByteArrayView> f = rows->field(c);
                fields << (f ? "[" + QString::fromUtf8(*f) + "]" : QStringLiteral("NULL"));
            }
            read << fields.join(',');
        }
        EXPECT_EQ(read, QStringList({"[1],[a\tb\nc\\d\re],[0.10]", "[2],NULL,NULL", "[3],[],[12345678.91]"}));
        EXPECT_THROW(rows->field(3), DbError);
    }
    {
        const auto halfway = con.bulkRead("SELECT I FROM BR ORDER BY I");
        ASSERT_TRUE(halfway->next());
    }
    EXPECT_THROW(con.bulkRead("SELECT NOSUCH FROM BR"), DbError);
    EXPECT_THROW(
        {
            const auto failing = con.bulkRead("SELECT 1 / (I - 2) FROM BR ORDER BY I");
            while (failing->next()) {
            }
        },
        DbError);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BR").toInt(), 3);

    // Held as the server's text and written again: the same rows, an empty
    // text as NULL, as a bound value is.
    BulkTextRows held(3);
    held.readAll(*con.bulkRead("SELECT I, T, N FROM BR ORDER BY I"));
    EXPECT_EQ(held.rows(), 3u);
    {
        // Read in parts: two rows, then the last, then none.
        const auto rows = con.bulkRead("SELECT I, T, N FROM BR ORDER BY I");
        std::vector<size_t> parts;
        for (bool more = true; more;) {
            BulkTextRows part(3);
            more = part.readSome(*rows, 2);
            parts.push_back(part.rows());
        }
        EXPECT_EQ(parts, (std::vector<size_t>{2, 1}));
    }
    con.exec("CREATE TABLE BR2 (I INTEGER, T VARCHAR(20), N NUMERIC(14,2))");
    {
        Transaction tx(con);
        const auto out = con.bulkInsert("BR2", {"I", "T", "N"});
        held.writeTo(*out);
        out->finish();
        tx.commit();
    }
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BR2 b JOIN BR a ON a.I = b.I AND a.N IS NOT DISTINCT FROM b.N "
                         "AND (a.T = b.T OR (b.T IS NULL AND COALESCE(a.T, '') = ''))")
                  .toInt(),
              3);
}

// Rows in the server's binary form copied into a table with columns of the
// same types: every value as stored (texts the text form escapes, the empty
// text, NULL, dates, a decimal rounded to its column's scale as any insert
// rounds it), read in parts of whole rows. A row of another width or a value
// of another type is refused and nothing of the copy is kept; a read left
// halfway or a failing one leaves the connection usable. SQLite has no
// binary form.
TEST_P(Con3Test, BinaryRowsCopyEveryValueAsStored)
{
    if (isSqlite()) {
        EXPECT_FALSE(con.dialect().readsInBulk());
        EXPECT_THROW(con.binaryRead("SELECT 1", 1), DbError);
        return;
    }
    ASSERT_TRUE(con.dialect().readsInBulk());
    con.exec("CREATE TABLE BF (I INTEGER, T VARCHAR(20), D DATE, N NUMERIC(14,2))");
    con.exec("INSERT INTO BF (I, T, D, N) VALUES (1, ?, DATE '2024-01-05', 0.10), (2, NULL, NULL, NULL), "
             "(3, ?, DATE '1999-12-31', -12345678.91), (4, 'x', DATE '2024-02-29', 5)",
             {QString("a\tb\nc\\d\r\xc3\xa9"), QString("z")});
    con.exec("UPDATE BF SET T = '' WHERE I = 3");
    con.exec("CREATE TABLE BT (I INTEGER, T VARCHAR(20), D DATE, N NUMERIC(14,1))");
    const QStringList columns{"I", "T", "D", "N"};
    // Read on a connection of its own, as the rows of another connection's
    // work are: one connection holds one transfer at a time.
    Con3 reader;
    reader.open(settings());
    const auto copy = [&](const QString& select, int width) {
        const auto rows = reader.binaryRead(select, width);
        Transaction tx(con);
        const auto out = con.binaryInsert("BT", columns);
        std::vector<size_t> parts;
        for (;;) {
            QByteArray data;
            const size_t n = rows->readSome(data, 3);
            if (n == 0)
                break;
            parts.push_back(n);
            out->write(data, n);
        }
        out->finish();
        tx.commit();
        return parts;
    };
    EXPECT_EQ(copy("SELECT I, T, D, N FROM BF ORDER BY I", 4), (std::vector<size_t>{3, 1}));
    const auto rowsOf = [&](const QString& table) {
        QStringList rows;
        QSqlQuery q = con.exec("SELECT I, T, D, N FROM " + table + " ORDER BY I");
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(q.value(0).toString(), q.value(1).isNull() ? "NULL" : "[" + q.value(1).toString() + "]",
                             q.value(2).isNull() ? "NULL" : Con3::toDate(q.value(2)).toString(Qt::ISODate),
                             q.value(3).isNull() ? "NULL" : q.value(3).toString());
        return rows;
    };
    EXPECT_EQ(rowsOf("BT"), (QStringList{"1|[a\tb\nc\\d\r\xc3\xa9]|2024-01-05|0.1", "2|NULL|NULL|NULL",
                                         "3|[]|1999-12-31|-12345678.9", "4|[x]|2024-02-29|5"}));
    EXPECT_EQ(copy("SELECT I, T, D, N FROM BF WHERE I > 9", 4), std::vector<size_t>{});

    // Refused, the table keeping what it had.
    EXPECT_THROW(copy("SELECT I, T, D FROM BF", 4), DbError);         // a row of another width
    EXPECT_THROW(copy("SELECT I, T, D, I FROM BF", 4), DbError);      // an integer for a decimal
    EXPECT_THROW(copy("SELECT I, T, D, 1 / (I - 2) FROM BF", 4), DbError); // failing halfway
    EXPECT_THROW(reader.binaryRead("SELECT NOSUCH FROM BF", 1), DbError);
    {
        const auto halfway = reader.binaryRead("SELECT I FROM BF ORDER BY I", 1);
        QByteArray data;
        EXPECT_EQ(halfway->readSome(data, 1), 1u);
    }
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM BT").toInt(), 4);
}

// A text written into a statement stands for exactly that text, quotes and
// backslashes included, whatever the server's setting for backslashes; a
// NUL, which no literal holds, is refused.
TEST_P(Con3Test, TextLiteralsStandForTheirText)
{
    const QStringList texts{"", "C00001", "O'Brien", "''", "a\\b", "\\'", "end\\", "\xe0\xa4\x85 x", "'; DROP TABLE X; --"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(con.scalar("SELECT " + con.textLiteral(text)).toString(), text);
        if (!text.isEmpty()) { // an empty text is bound as NULL, as the desk stores it
            EXPECT_EQ(con.scalar("SELECT CASE WHEN " + con.textLiteral(text) + " = ? THEN 1 ELSE 0 END", {text}).toInt(),
                      1);
        }
    }
    if (!isSqlite()) {
        con.exec("SET standard_conforming_strings = off");
        EXPECT_EQ(con.scalar("SELECT " + con.textLiteral("a\\'b")).toString(), QStringLiteral("a\\'b"));
        con.exec("RESET standard_conforming_strings");
    }
    EXPECT_THROW(con.textLiteral(QStringLiteral("a") + QChar(0)), DbError);
}

// Enough rows to fill several of the engine's batches, whatever their size,
// with the last one part full; texts come from one buffer the caller
// overwrites for every row.
TEST_P(Con3Test, BulkInsertKeepsEveryRowAcrossBatches)
{
    for (const int columns : {2, 41}) {
        SCOPED_TRACE(columns);
        const QString table = QStringLiteral("W%1").arg(columns);
        QStringList names{"T"};
        QStringList declared{"T VARCHAR(20)"};
        for (int c = 1; c < columns; ++c) {
            names << QStringLiteral("C%1").arg(c);
            declared << QStringLiteral("C%1 NUMERIC").arg(c);
        }
        con.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, declared.join(", ")));
        const qint64 rows = 3 * (32766 / columns) + 7;
        Transaction tx(con);
        auto out = con.bulkInsert(table, names);
        QByteArray text;
        for (qint64 i = 0; i < rows; ++i) {
            text = "row " + QByteArray::number(i);
            out->addText(text);
            for (int c = 1; c < columns; ++c)
                out->addInteger(i + c - 1);
            out->endRow();
            text.fill('x');
        }
        out->finish();
        tx.commit();
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM " + table).toLongLong(), rows);
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM " + table + " WHERE T = 'row ' || CAST(C1 AS VARCHAR(20))")
                      .toLongLong(),
                  rows);
        EXPECT_EQ(con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE C%2 = C1 + %3")
                                 .arg(table)
                                 .arg(columns - 1)
                                 .arg(columns - 2))
                      .toLongLong(),
                  rows);
        EXPECT_EQ(con.scalar("SELECT MAX(C1) FROM " + table).toLongLong(), rows - 1);
    }
}

TEST_P(Con3Test, BulkInsertDatesRoundTrip)
{
    con.exec("CREATE TABLE BD (I INTEGER, D DATE)");
    // Dates far apart and near, repeated, so that any that share a kept
    // text would show.
    const QDate base(2024, 1, 5);
    const QList<QDate> dates{base, base.addDays(64), base, base.addDays(128), base.addDays(1), QDate(),
                             QDate(1999, 12, 31), base.addDays(64 * 365), QDate(2000, 2, 29), base};
    Transaction tx(con);
    auto out = con.bulkInsert("BD", {"I", "D"});
    for (int i = 0; i < dates.size(); ++i) {
        out->addInteger(i);
        out->addDate(dates[i]);
        out->endRow();
    }
    out->finish();
    tx.commit();
    QSqlQuery q = con.exec("SELECT I, D FROM BD ORDER BY I");
    for (const QDate& expected : dates) {
        ASSERT_TRUE(q.next());
        if (expected.isValid())
            EXPECT_EQ(Con3::toDate(q.value(1)), expected) << q.value(0).toInt();
        else
            EXPECT_TRUE(q.value(1).isNull());
    }
    EXPECT_FALSE(q.next());
}

// A bad row anywhere aborts the insert with an error that names the table,
// and the caller's rollback leaves nothing behind.
TEST_P(Con3Test, ABadRowAbortsTheBulkInsert)
{
    con.exec("CREATE TABLE BN (I INTEGER NOT NULL, N NUMERIC NOT NULL)");
    struct Case {
        const char* what;
        qint64 rows;
        qint64 bad;
        bool shortRow; // the bad row lacks a value; else it holds a NULL
    };
    for (const Case& c : {Case{"first row null", 5, 0, false}, Case{"null in a later batch", 40000, 35000, false},
                          Case{"last row null", 40000, 39999, false}, Case{"short row", 100, 50, true}}) {
        SCOPED_TRACE(c.what);
        QString error;
        {
            Transaction tx(con);
            try {
                auto out = con.bulkInsert("BN", {"I", "N"});
                for (qint64 i = 0; i < c.rows; ++i) {
                    out->addInteger(i);
                    if (i != c.bad)
                        out->addReal(1.5);
                    else if (!c.shortRow)
                        out->addNull();
                    out->endRow();
                }
                out->finish();
                tx.commit();
            } catch (const DbError& e) {
                error = e.message();
            }
        }
        EXPECT_TRUE(error.contains("BN")) << error.toStdString();
        EXPECT_FALSE(con.inTransaction());
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM BN").toLongLong(), 0);
    }
}

// The server takes one COPY at a time on a connection: a second inserter is
// refused plainly, and the first goes on unharmed.
TEST_P(Con3Test, ASecondBulkInsertOnOneConnection)
{
    con.exec("CREATE TABLE B1 (N INTEGER)");
    con.exec("CREATE TABLE B2 (N INTEGER)");
    Transaction tx(con);
    auto first = con.bulkInsert("B1", {"N"});
    first->addInteger(1);
    first->endRow();
    if (isSqlite()) {
        auto second = con.bulkInsert("B2", {"N"});
        second->addInteger(2);
        second->endRow();
        second->finish();
    } else {
        try {
            con.bulkInsert("B2", {"N"});
            FAIL() << "a second COPY was started";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains("B2")) << e.message().toStdString();
        }
    }
    first->addInteger(3);
    first->endRow();
    first->finish();
    // Once the first is finished, another may start.
    auto third = con.bulkInsert("B2", {"N"});
    third->addInteger(4);
    third->endRow();
    third->finish();
    tx.commit();
    EXPECT_EQ(con.scalar("SELECT SUM(N) FROM B1").toInt(), 4);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM B2 WHERE N = 4").toInt(), 1);
}

TEST_P(Con3Test, OpensOnItsOwnSchemaWithoutTheRightToCreateSchemas)
{
    if (isSqlite() || qEnvironmentVariable("KELVORA_TEST_PGADMIN").isEmpty())
        GTEST_SKIP() << "the tests' role is not a plain role here";
    // The tests' role may not create schemas, as a desk's login may not ...
    EXPECT_THROW(con.exec(QStringLiteral("CREATE SCHEMA %1_x").arg(settings().schema)), DbError);
    // ... yet a second desk opens on the schema it owns and writes there.
    Con3 second;
    ASSERT_NO_THROW(second.open(settings()));
    second.exec("CREATE TABLE T (A INTEGER)");
    EXPECT_TRUE(con.tableExists("T"));
}

TEST_P(Con3Test, AWriterWaitsForAnotherDesksLockPastTheBusyTimeout)
{
    // A statement gives up on a busy database after a tenth of a second here;
    // the first desk holds its lock for several times that.
    ConnectionSettings patient = settings();
    patient.sqliteBusyTimeoutMs = 100;
    Con3 first;
    first.open(patient);
    first.begin();
    first.lockExclusive("a test's lock");

    std::atomic<bool> trying{false};
    std::atomic<bool> released{false};
    bool releasedWhenTaken = false;
    QString error;
    std::thread second([&] {
        try {
            Con3 desk;
            desk.open(patient);
            trying = true;
            Transaction tx(desk);
            desk.lockExclusive("a test's lock");
            releasedWhenTaken = released;
            desk.exec("CREATE TABLE TAKEN (A INTEGER)");
            tx.commit();
        } catch (const DbError& e) {
            error = e.message();
        }
    });
    while (!trying)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    released = true;
    first.commit();
    second.join();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(releasedWhenTaken) << "the second desk took the lock while the first held it";
    EXPECT_TRUE(con.tableExists("TAKEN"));
}

// Desks on two schemas of one PostgreSQL database share no tables, so one's
// lock never holds up the other.
TEST_P(Con3Test, ALockHoldsOnlyDesksOfTheSameSchema)
{
    if (isSqlite())
        GTEST_SKIP() << "one file is one schema";
    ConnectionSettings elsewhere = settings();
    elsewhere.schema += QStringLiteral("_other");
    createTestSchema(elsewhere);
    con.begin();
    con.lockExclusive("a test's lock");
    QString error;
    std::thread other([&] {
        try {
            Con3 desk;
            desk.open(elsewhere);
            Transaction tx(desk);
            desk.exec("SET LOCAL lock_timeout = '10s'");
            desk.lockExclusive("a test's lock");
            tx.commit();
            desk.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(elsewhere.schema));
        } catch (const DbError& e) {
            error = e.message();
        }
    });
    other.join();
    con.commit();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// A table emptied and refilled for a rebuild is planned for its new rows
// once the rebuild commits, from a sample on a server.
TEST_P(Con3Test, ARebuiltTableIsPlannedForItsNewRows)
{
    con.exec("CREATE TABLE REBUILT (X INTEGER, Y VARCHAR(10))");
    con.exec("INSERT INTO REBUILT (X, Y) VALUES (1, 'a')");
    con.refreshStatistics({"REBUILT"});
    ASSERT_EQ(con.dialect().plannedRows(con, "REBUILT"), 1);
    {
        Transaction tx(con);
        con.emptyForRebuild("REBUILT");
        const auto out = con.bulkInsert("REBUILT", {"X", "Y"});
        for (int i = 0; i < 5000; ++i)
            out->addRow({i, QString::number(i % 7)});
        out->finish();
        tx.commit();
    }
    EXPECT_EQ(con.dialect().plannedRows(con, "REBUILT"), 5000);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM REBUILT").toInt(), 5000);
}

// Many rows committed to a table have a server mark its pages visible to
// every reader (a VACUUM, which marks them once no older transaction can
// still miss them), so that a covering index is read alone; a table rebuilt
// every time is left to the server.
TEST_P(Con3Test, AGrownTableIsMarkedVisibleAfterItsCommit)
{
    if (isSqlite())
        GTEST_SKIP() << "SQLite keeps no such mark";
    const auto vacuums = [this](const char* table) {
        con.exec("SELECT pg_stat_force_next_flush()");
        con.exec("SELECT pg_stat_clear_snapshot()");
        return con.scalar("SELECT vacuum_count FROM pg_stat_user_tables WHERE relid = to_regclass(?)",
                          {QString::fromLatin1(table)})
            .toInt();
    };
    con.exec("CREATE TABLE GROWN (X INTEGER, Y VARCHAR(10))");
    con.exec("CREATE TABLE REFILLED (X INTEGER, Y VARCHAR(10))");
    {
        Transaction tx(con);
        for (const char* table : {"GROWN", "REFILLED"}) {
            if (QLatin1String(table) == QLatin1String("REFILLED"))
                con.emptyForRebuild(table);
            const auto out = con.bulkInsert(table, {"X", "Y"});
            for (int i = 0; i < 5000; ++i)
                out->addRow({i, QString::number(i % 7)});
            out->finish();
        }
        tx.commit();
    }
    EXPECT_EQ(vacuums("GROWN"), 1);
    EXPECT_EQ(vacuums("REFILLED"), 0);

    // A rollback leaves nothing to mark, and the next commit marks nothing.
    con.exec("CREATE TABLE DROPPED (X INTEGER)");
    {
        Transaction tx(con);
        const auto out = con.bulkInsert("DROPPED", {"X"});
        for (int i = 0; i < 5000; ++i)
            out->addRow({i});
        out->finish();
        con.rollback();
    }
    con.exec("DROP TABLE DROPPED");
    EXPECT_NO_THROW({
        Transaction tx(con);
        con.exec("INSERT INTO GROWN (X) VALUES (1)");
        tx.commit();
    });
    EXPECT_EQ(vacuums("GROWN"), 1);
}

// Opening the helpers' connections ahead ends once each helper has opened
// its own; work handed over next runs on them. A connection that cannot be
// opened is reported, not waited for.
TEST_P(Con3Test, HelpersOpenTheirConnectionsAhead)
{
    ReadHelpers helpers(3);
    ReadHelpers::Batch opening = helpers.openConnections(con.settings());
    EXPECT_NO_THROW(opening.wait());
    std::atomic_int read{0};
    helpers.run(con.settings(), 3, [&](Con3& helper, int) { read += helper.scalar("SELECT 1").toInt(); });
    EXPECT_EQ(read, 3);

    // A database file under a file, and a port nothing listens on.
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    ConnectionSettings unreachable = con.settings();
    unreachable.sqlitePath = notAFolder.fileName() + QStringLiteral("/desk.db");
    unreachable.port = 1;
    QElapsedTimer waited;
    waited.start();
    EXPECT_THROW(helpers.openConnections(unreachable).wait(), DbError);
    EXPECT_LT(waited.elapsed(), 1500) << "a helper waited for one whose connection failed";
}

// Each task is handed back as it ends, whichever ends first; a failed one as
// -1, with its error kept for wait().
TEST_P(Con3Test, HelpersHandBackTasksInTheOrderTheyEnd)
{
    std::promise<void> releaseFirst;
    std::promise<void> releaseLast;
    std::shared_future<void> first = releaseFirst.get_future().share();
    std::shared_future<void> last = releaseLast.get_future().share();
    ReadHelpers helpers(3);
    ReadHelpers::Batch batch = helpers.start(con.settings(), 3, [&](Con3& helper, int i) {
        EXPECT_EQ(helper.scalar("SELECT 1").toInt(), 1);
        if (i == 0) {
            first.wait();
            throw DbError(QStringLiteral("task 0 failed"));
        }
        if (i == 2)
            last.wait();
    });
    // Releases what a failed expectation left waiting before the batch waits.
    bool lastReleased = false;
    bool firstReleased = false;
    const auto release = qScopeGuard([&] {
        if (!lastReleased)
            releaseLast.set_value();
        if (!firstReleased)
            releaseFirst.set_value();
    });
    EXPECT_EQ(batch.nextEnded(), 1);
    releaseLast.set_value();
    lastReleased = true;
    EXPECT_EQ(batch.nextEnded(), 2);
    releaseFirst.set_value();
    firstReleased = true;
    EXPECT_EQ(batch.nextEnded(), -1);
    EXPECT_EQ(batch.nextEnded(), -1);
    try {
        batch.wait();
        ADD_FAILURE() << "the failed task's error was lost";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("task 0 failed"));
    }
}
