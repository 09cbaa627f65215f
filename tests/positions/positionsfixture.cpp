/*
 * Prepares the database for position import tests and carries a list of lines through to a checked
 * outcome. The lines go to a temporary file, a request joins its path with the fixture's dates,
 * and the importer runs on the fixture's connection. Contracts and earlier trades are inserted
 * directly, before the import that should meet them.
 */
#include "tests/positions/positionsfixture.h"

#include "foundation/con3.h"
#include "foundation/schema/schema.h"

#include <QFile>
#include <QSqlQuery>

using namespace positions;

void PositionsTest::SetUp()
{
    DbTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so without this check
    // the preparation would run on a fixture that is not ready.
    if (HasFatalFailure())
        return;
    PrepareDatabase(con);
}

QString PositionsTest::writeFile(const QString& name, const QStringList& lines)
{
    const QString path = tempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each line gets a newline, the last too, and an empty list gives an empty file. Characters
    // outside Latin-1 are lost in the conversion.
    for (const QString& line : lines)
        f.write((line + "\n").toLatin1());
    return path;
}

void PositionsTest::addContract(const QString& exchange, const QString& name, const QVariant& marketLot,
                                const QVariant& multiplier)
{
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, MKTLOT, COMULTIPLIER) VALUES (?, ?, ?, ?)",
             {name, exchange, marketLot, multiplier});
}

// The client code OLD tells these rows from imported ones, since the line builders use C001.
void PositionsTest::addRow(const QString& exchange, const QString& status, const QDate& tradeDate,
                           const QString& securityName, double quantity, double multiplier)
{
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS, TRADE_DATE, SECURITYNAME, TRN_QTY, MULTIPLIER, "
             "CLIENTCODE) VALUES (?, ?, ?, ?, ?, ?, 'OLD')",
             {exchange, status, tradeDate, securityName, quantity, multiplier});
}

PositionImportRequest PositionsTest::request(const QString& exchange, PositionLayout layout, const QString& file) const
{
    PositionImportRequest r;
    r.exchange = exchange;
    r.layout = layout;
    r.fileDate = fileDate();
    r.positionDate = positionDate();
    r.filePath = file;
    r.ncdexMemberId = "N77";
    return r;
}

PositionImportResult PositionsTest::import(const QString& exchange, PositionLayout layout, const QStringList& lines)
{
    // Every call overwrites the same file name, so only the latest lines are on disk.
    return importPositions(con, request(exchange, layout, writeFile("positions.csv", lines)));
}

// A refusal comes back as a result and its message must match exactly; a failure arrives as a
// DbError and need only contain the text. Ending the other way fails the test through the refused
// flag.
void PositionsTest::expectNotTaken(const QString& exchange, PositionLayout layout, const NotTaken& file)
{
    try {
        const PositionImportResult r = import(exchange, layout, file.lines);
        EXPECT_TRUE(file.refused) << "refused, not failed: " << r.message.toStdString();
        EXPECT_EQ(r.outcome, PositionImportResult::Outcome::Refused);
        EXPECT_EQ(r.title, "Validate");
        EXPECT_EQ(r.message, file.message);
    } catch (const DbError& e) {
        EXPECT_FALSE(file.refused) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(file.message)) << e.message().toStdString();
    }
}

QStringList PositionsTest::rows(const QString& columns, const QString& exchange, const QString& table)
{
    return positionRows(con, columns, exchange, table);
}

qint64 PositionsTest::count(const QString& where, const QString& table)
{
    // The condition is pasted into the SQL and cannot be empty; pass one such as 1=1 to count all
    // rows.
    return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toLongLong();
}

