/*
 * Checks the search for symbols with two priced expiries in one calendar month, and the deletion
 * that clears them. Each test fills one of the two parameter tables through insert(), asks
 * findDoubleExpiries() for an exchange code and compares the symbol and date pairs in order. The
 * MCX test then deletes one expiry of the pair and searches again, so its last counts depend on
 * the rows inserted at the start.
 */
#include "margin/riskfiles/expirycheck.h"
#include "tests/riskfiles/riskfilesfixture.h"

namespace {

struct Row {
    QString instrumentType;
    QString symbol;
    QString indexType;
    double price;
    QDate expiry;
    double strike = 0;
    // Futures rows leave this and the strike out, which gives a null string and 0.
    QString callPut = {};
};

} // namespace

class ExpiryCheckTest : public RiskFilesTest {
protected:
    void insert(const QString& table, const QList<Row>& rows)
    {
        // The values are bound in the order of the column list, so the two must change together;
        // the table name is put into the SQL text because it cannot be bound.
        for (const Row& r : rows)
            con.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, INDEXTYPE, PRICE, EXPDATE, "
                                    "STRIKEPRICE, CALLPUTFLAG) VALUES ('X', ?, ?, ?, ?, %2, ?, ?)")
                         .arg(table, con.dateParameter()),
                     {r.instrumentType, r.symbol, r.indexType, r.price, r.expiry, r.strike, r.callPut});
    }
};
INSTANTIATE_DB_TEST(ExpiryCheckTest);

TEST_P(ExpiryCheckTest, McxListsPricedFuturesOfOneMonth)
{
    // GOLD has priced futures on 5 and 26 February, so both are listed. SILVER's two fall in
    // different months.
    insert("REPCAT$_PARAM_FILE", {
                                     {"C", "GOLD", "FUT", 62500, QDate(2024, 2, 5)},
                                     {"C", "GOLD", "FUT", 0, QDate(2024, 2, 5)},
                                     {"C", "GOLD", "FUT", 62600, QDate(2024, 2, 26)},
                                     {"C", "GOLD", "FUT", 0, QDate(2024, 2, 26)},
                                     {"C", "GOLD", "OPT", 900, QDate(2024, 2, 20), 62000, "C"},
                                     {"C", "GOLD", "OPT", 62000, QDate()},
                                     {"S", "GOLD", "FUT", 0, QDate()},
                                     {"C", "SILVER", "FUT", 75000, QDate(2024, 2, 5)},
                                     {"C", "SILVER", "FUT", 75500, QDate(2024, 3, 5)},
                                     // Risk rows alone never make a double expiry.
                                     {"C", "CRUDE", "FUT", 0, QDate(2024, 2, 1)},
                                     {"C", "CRUDE", "FUT", 0, QDate(2024, 2, 19)},
                                 });
    const QList<riskfiles::SymbolExpiry> expected{{"GOLD", QDate(2024, 2, 5)}, {"GOLD", QDate(2024, 2, 26)}};
    EXPECT_EQ(riskfiles::findDoubleExpiries(con, "MCX"), expected);
    EXPECT_TRUE(riskfiles::findDoubleExpiries(con, "NCDEX").isEmpty());

    // Deleting one expiry takes its price and risk rows and ends the list.
    riskfiles::deleteExpiries(con, {{"MCX", "GOLD", QDate(2024, 2, 26)}});
    // Seven GOLD rows went in; the priced and the zero-price row of 26 February go, which leaves
    // five.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM REPCAT$_PARAM_FILE WHERE SYMBOL = 'GOLD'").toInt(), 5);
    EXPECT_TRUE(riskfiles::findDoubleExpiries(con, "MCX").isEmpty());
}

TEST_P(ExpiryCheckTest, NcdexGroupsOptionsByStrikeAndType)
{
    // CHANA has the same strike and type on 15 and 27 February. SOY has three February dates, but
    // 4000 CE, 4100 CE and 4100 PE are separate groups with one date each.
    insert("REPCAT$_PARAM_FILE_NCDEX", {
                                           {"C", "CHANA", "OPT", 90, QDate(2024, 2, 15), 5600, "CE"},
                                           {"C", "CHANA", "OPT", 95, QDate(2024, 2, 27), 5600, "CE"},
                                           {"C", "SOY", "OPT", 90, QDate(2024, 2, 15), 4000, "CE"},
                                           {"C", "SOY", "OPT", 95, QDate(2024, 2, 27), 4100, "CE"},
                                           {"C", "SOY", "OPT", 95, QDate(2024, 2, 28), 4100, "PE"},
                                       });
    const QList<riskfiles::SymbolExpiry> expected{{"CHANA", QDate(2024, 2, 15)}, {"CHANA", QDate(2024, 2, 27)}};
    EXPECT_EQ(riskfiles::findDoubleExpiries(con, "NCDEX"), expected);
    // Any code but "MCX" reads the NCDEX table.
    EXPECT_EQ(riskfiles::findDoubleExpiries(con, ""), expected);
}
