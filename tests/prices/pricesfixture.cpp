/*
 * Gives the price tests a prepared database, input files and a plain-text view of what a query
 * returns. SetUp has to come first: addPrice, addTrade, rows and count all work through the shared
 * `con`. A test usually puts its rows in with the add methods or its lines in a file, runs the
 * code under test, then compares the result with rows or count.
 */
#include "tests/prices/pricesfixture.h"

#include "foundation/con3.h"
#include "foundation/schema/schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>

void PricesTest::SetUp()
{
    DbTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check
    // PrepareDatabase would run after a failed start.
    if (HasFatalFailure())
        return;
    PrepareDatabase(con);
}

QString PricesTest::writeFile(const QString& name, const QStringList& lines, const QString& lineEnd)
{
    const QString path = tempPath(name);
    QFile f(path);
    // The expectation does not stop the test: the path is returned even when the open failed.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : lines)
        f.write((l + lineEnd).toLocal8Bit());
    return path;
}

QStringList PricesTest::rows(const QString& sql, const QVariantList& params)
{
    // The pattern takes plain decimals only: "62000.50" and "62000.5" both come out as 62000.5,
    // while "1e5" stays text.
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    QSqlQuery q = con.exec(sql, params);
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                values << "-";
            else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                values << Con3::toDate(v).toString(Qt::ISODate);
            else if (number.match(v.toString()).hasMatch())
                values << QString::number(v.toString().toDouble(), 'g', 15);
            else
                values << v.toString();
        }
        out << values.join('|');
    }
    return out;
}

qint64 PricesTest::count(const QString& table, const QString& where, const QVariantList& params)
{
    // A table name cannot be bound, so it goes through checkedIdentifier; values for `where`
    // belong in `params`.
    return con
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                    .arg(Con3::checkedIdentifier(table), where.isEmpty() ? QString() : " WHERE " + where),
                params)
        .toLongLong();
}

void PricesTest::addPrice(const QDate& date, const QString& exchange, const QString& contract, const QVariant& strike,
                          const QVariant& optionType, const QVariant& price, const QDate& expiry)
{
    con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {date, exchange, contract, strike, optionType, price, expiry});
}

void PricesTest::addTrade(const QDate& date, const QString& exchange, const QString& contract, const QDate& expiry,
                          const QVariant& strike, const QVariant& optionType, double quantity, const QString& client)
{
    // The instrument type is the contract's first six characters: FUTCOMGOLD05FEB2024 gives
    // FUTCOM.
    con.exec("INSERT INTO COTRNMAST (TRADE_DATE, EXCHANGE, SECURITYNAME, INSTRUMENT_TYPE, EXPIRYDATE, STRIKEPRICE, "
             "OPTIONTYPE, TRN_QTY, MULTIPLIER, CLIENTCODE, TRADESTATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, '11')",
             {date, exchange, contract, contract.left(6), expiry, strike, optionType, quantity, client});
}

QString line(int count, const std::map<int, QString>& set, char separator)
{
    // Positions must be below `count`. A count of 4 with "x" at 2 gives ",,x,".
    QStringList fields(count);
    for (const auto& [pos, text] : set)
        fields[pos] = text;
    return fields.join(QLatin1Char(separator));
}
