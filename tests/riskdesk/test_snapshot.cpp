#include "riskdesk/snapshot.h"
#include "tests/riskdesk/cyclefixture.h"

class SnapshotTest : public CycleTest {
protected:
    // The copy's rows as client|symbol|exchange|span|exposure|additional|benefit.
    QStringList copied()
    {
        QStringList rows;
        QSqlQuery q = con.exec("SELECT CLIENTCD, SYMBOL, EXCHANGE, SPAN, MTMVALUE, ADDMARGIN, SPAN_BEN "
                               "FROM SYMBOLMARGIN_PREV ORDER BY CLIENTCD, SYMBOL");
        while (q.next()) {
            QStringList fields{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
            for (int i = 3; i < 7; ++i)
                fields << (q.isNull(i) ? QStringLiteral("-") : QString::number(q.value(i).toDouble()));
            rows << fields.join('|');
        }
        return rows;
    }
};
INSTANTIATE_DB_TEST(SnapshotTest);

TEST_P(SnapshotTest, EachSaveReplacesTheCopy)
{
    addSymbolMargin("A", "GOLD", "MCX", 1500.5, 300, 20, QVariant());
    addSymbolMargin("B", "WHEAT", "NCDEX", 800, 40, QVariant(), 10);
    SaveSameDayMargin(con);
    EXPECT_EQ(copied(), (QStringList{"A|GOLD|MCX|1500.5|300|20|-", "B|WHEAT|NCDEX|800|40|-|10"}));
    EXPECT_EQ(con.columnNames("SYMBOLMARGIN_PREV"), con.columnNames("SYMBOLMARGIN"));

    con.exec("DELETE FROM SYMBOLMARGIN WHERE CLIENTCD = 'A'");
    SaveSameDayMargin(con);
    EXPECT_EQ(copied(), (QStringList{"B|WHEAT|NCDEX|800|40|-|10"}));

    con.exec("DELETE FROM SYMBOLMARGIN");
    SaveSameDayMargin(con);
    EXPECT_TRUE(con.tableExists("SYMBOLMARGIN_PREV"));
    EXPECT_TRUE(copied().isEmpty());
}

// A copy that fails halfway leaves the previous copy as it was.
TEST_P(SnapshotTest, AFailedSaveKeepsThePreviousCopy)
{
    addSymbolMargin("A", "GOLD", "MCX", 1500, 300);
    SaveSameDayMargin(con);
    if (isSqlite()) {
        // The source is no table any more: the copy's creation fails after
        // the old copy was dropped.
        con.exec("ALTER TABLE SYMBOLMARGIN RENAME TO SYMBOLMARGIN_TABLE");
        con.exec("CREATE VIEW SYMBOLMARGIN AS SELECT * FROM SYMBOLMARGIN_TABLE");
    } else {
        // Something depends on the old copy: dropping it fails.
        con.exec("CREATE VIEW SNAPSHOT_READER AS SELECT * FROM SYMBOLMARGIN_PREV");
    }
    EXPECT_THROW(SaveSameDayMargin(con), DbError);
    EXPECT_EQ(copied(), (QStringList{"A|GOLD|MCX|1500|300|-|-"}));
    EXPECT_FALSE(con.inTransaction());
}
