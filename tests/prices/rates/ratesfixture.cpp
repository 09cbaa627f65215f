/*
 * Sets up the back-office tables for the rates tests and turns stored prices into text that can be
 * compared whole. Prices go in through addPrice or a workbook, and prices reads them back with
 * each value passed through text.
 */
#include "tests/prices/rates/ratesfixture.h"

#include "foundation/schema/schema.h"

void RatesTest::SetUp()
{
    DbTest::SetUp();
    CreateBackOfficeTables(con);
}

QString RatesTest::workbookOf(const QString& name, const QList<QVariantList>& rows)
{
    const QString path = tempPath(name);
    xlsxfixture::write(path, {{"Rates", rows}});
    return path;
}

void RatesTest::addPrice(const QDate& date, const QString& exchange, const QVariant& name, const QVariant& price,
                         const QVariant& strike, const QVariant& optionType, const QVariant& expiry)
{
    con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {date, exchange, name, strike, optionType, price, expiry});
}

namespace {

QString text(const QVariant& v)
{
    if (v.isNull())
        return "-";
    const QDate d = Con3::toDate(v);
    // Typed dates are settled before the number test, so what follows sees only numbers and text.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return d.toString(Qt::ISODate);
    bool number = false;
    const double x = v.toString().toDouble(&number);
    if (number)
        return QString::number(x, 'g', 15);
    // A date may also come back as text; at least ten characters are asked for, so a short value
    // such as "CE" is never taken for one.
    if (v.toString().size() >= 10 && d.isValid())
        return d.toString(Qt::ISODate);
    return v.toString();
}

} // namespace

QStringList RatesTest::prices(const QDate& date)
{
    QString sql = "SELECT EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE FROM CODAILYPRICE";
    QVariantList params;
    if (date.isValid()) {
        sql += " WHERE WDATE = ?";
        params << date;
    }
    QSqlQuery q = con.exec(sql, params);
    QStringList out;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < 6; ++i)
            cols << text(q.value(i));
        out << cols.join('|');
    }
    // Sorting frees the expected lists from the database's row order. It goes by text, so 100000
    // would stand before 62000.
    out.sort();
    return out;
}

