/*
 * Builds the small market that the per-lot tests calculate on. addMarket() writes risk rows,
 * contracts and percentages through addRisk(), addContract() and the inherited addPercent(), one
 * symbol after another. Rows that a calculation should leave out carry large or odd scenario
 * values, so a row taken in by mistake shows in the total.
 */
#include "tests/dailymargin/perlotfixture.h"

void PerLotTest::addRisk(const QString& table, const QVariant& kind, const QString& symbol,
                         const QString& indexType, double price, const QDate& expiry,
                         const std::function<double(int)>& scenario)
{
    QStringList columns{"EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "INDEXTYPE", "PRICE", "EXPDATE"};
    // The exchange follows from the end of the table name, so a row cannot name an exchange other
    // than its table's.
    QVariantList values{table.endsWith("NCDEX") ? "NCDEX" : "MCX", kind, symbol, indexType, price, expiry};
    for (int k = 1; k <= 16; ++k) {
        // The number is padded to two digits, so k = 1 fills PARA01 and k = 16 fills PARA16.
        columns << QString("PARA%1").arg(k, 2, 10, QLatin1Char('0'));
        values << scenario(k);
    }
    // One question mark is made for each column, 6 + 16 = 22, in the same order as the values.
    con.exec(QString("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, columns.join(", "), QStringList(QList<QString>(columns.size(), "?")).join(", ")),
             values);
}

void PerLotTest::addContract(const QString& exchange, const QString& kind, const QString& symbol,
                             const QDate& expiry, const QVariant& multiplier)
{
    con.exec("INSERT INTO COCONTRACTS (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COMULTIPLIER) "
             "VALUES (?, ?, ?, ?, ?)",
             {exchange, kind, symbol, expiry, multiplier});
}

void PerLotTest::addMarket()
{
    const QString mcx = "REPCAT$_PARAM_FILE";
    const QString ncdex = "REPCAT$_PARAM_FILE_NCDEX";
    auto zero = [](int) { return 0.0; };
    auto flat = [](double v) { return [v](int) { return v; }; };

    // GOLD: physical row, futures price and risk rows, an option row, a spread row.
    addRisk(mcx, "C", "GOLD", "OPT", 60000, {}, flat(7));
    addRisk(mcx, "C", "GOLD", "FUT", 60100, QDate(2024, 2, 5), zero);
    addRisk(mcx, "C", "GOLD", "FUT", 0, QDate(2024, 2, 5), [](int k) { return double(k); });
    // With February's k and June's flat 3, the scenario sum is k + 2 * (17 - k) + 3 = 37 - k: 36
    // in scenario 1, falling to 21 in scenario 16.
    addRisk(mcx, "C", "GOLD", "FUT", 0, QDate(2024, 4, 5), [](int k) { return 2.0 * (17 - k); });
    addRisk(mcx, "C", "GOLD", "FUT", 0, QDate(2024, 6, 5), flat(3));
    // Taking this month in would lift the 36 to 1036.
    addRisk(mcx, "C", "GOLD", "FUT", 0, QDate(2024, 8, 5), flat(1000)); // no contract that month
    addRisk(mcx, {}, "GOLD", "OPT", 150, QDate(2024, 2, 5), flat(500));
    addRisk(mcx, "S", "GOLD", "FUT", 0, {}, flat(900));
    for (const QDate& d : {QDate(2024, 2, 5), QDate(2024, 4, 5), QDate(2024, 6, 5)})
        addContract("MCX", "FUTCOM", "GOLD", d, 1);
    // A GOLD contract in August, but on the other exchange: it matches the August risk row only if
    // the exchange is ignored.
    addContract("NCDEX", "FUTCOM", "GOLD", QDate(2024, 8, 20), 1);
    addPercent("GOLD", 100, 3, "MCX", QDate(2024, 2, 5));
    addPercent("GOLD", 10, 5);

    addRisk(mcx, "C", "COPPER", "OPT", 700, {}, zero);
    addRisk(mcx, "C", "COPPER", "FUT", 0, QDate(2024, 2, 29), flat(20));
    addContract("MCX", "FUTCOM", "COPPER", QDate(2024, 2, 29), 1);
    addPercent("COPPER", 0, 2, "MCX", QDate(2024, 2, 29));

    addRisk(mcx, "C", "ZINC", "OPT", 200, {}, zero);
    addRisk(mcx, "C", "ZINC", "FUT", 0, QDate(2024, 2, 29), flat(4));
    addContract("MCX", "FUTCOM", "ZINC", QDate(2024, 2, 29), 5000);
    // The empty QVariant stores NULL as the lot size, a separate case from COPPER's 0.
    addPercent("ZINC", {}, 2, "MCX", QDate(2024, 2, 29));

    addRisk(mcx, "C", "SILVER", "FUT", 0, QDate(2024, 3, 5), flat(10));
    addContract("MCX", "FUTCOM", "SILVER", QDate(2024, 3, 5), 1);
    addPercent("SILVER", 30, 3, "MCX", QDate(2024, 3, 5));

    addRisk(ncdex, "C", "CASTOR", "OPT", 5000, {}, zero);
    addRisk(ncdex, "C", "CASTOR", "FUT", 0, QDate(2024, 1, 20), [](int k) { return double(k); });
    addRisk(ncdex, "C", "CASTOR", "FUT", 0, QDate(2024, 2, 20), flat(1));
    addContract("NCDEX", "FUTCOM", "CASTOR", QDate(2024, 1, 20), 10);
    // A second contract in January. With that month counted twice, scenario 16 sums to 2 * 16 + 1
    // = 33; counted once it would be 17.
    addContract("NCDEX", "OPTFUT", "CASTOR", QDate(2024, 1, 22), 10);
    addContract("NCDEX", "FUTCOM", "CASTOR", QDate(2024, 2, 20), 10);
    addPercent("CASTOR", 10, 4);
    addPercent("CASTOR", 5, 4);
}
