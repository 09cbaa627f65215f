/*
 * Fills the margin tables and input files of a test and reads the tables back as sorted text lines
 * that can be compared whole. A test first writes its rows and files, then runs the code under
 * test on the same connection `con`, then calls dailyMargins(), percents() or count(). The row
 * readers pass each value through text(), so an expected string does not depend on the type in
 * which the driver returns a column.
 */
#include "tests/dailymargin/dailymarginfixture.h"

#include "foundation/schema/schema.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

void DailyMarginTest::SetUp()
{
    DbTest::SetUp();
    PrepareDatabase(con);
}

QString DailyMarginTest::textFile(const QString& name, const QStringList& lines, const QString& lineEnd)
{
    const QString path = tempPath(name);
    QFile f(path);
    // Opened without QIODevice::Text, so a "\r\n" passed as the line end reaches the file
    // unchanged. A second call with the same name replaces the earlier file.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& line : lines)
        f.write((line + lineEnd).toUtf8());
    return path;
}

QString DailyMarginTest::workbookOf(const QString& name, const QList<QVariantList>& rows)
{
    const QString path = tempPath(name);
    xlsxfixture::write(path, {{"Margins", rows}});
    return path;
}

QString DailyMarginTest::text(const QVariant& v)
{
    if (v.isNull())
        return "-";
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return Con3::toDate(v).toString(Qt::ISODate);
    bool number = false;
    // The number test works on the value's text, so 4.5 and the string "4.50" both give "4.5".
    const double x = v.toString().toDouble(&number);
    if (number)
        return QString::number(x, 'g', 15);
    const QDate d = Con3::toDate(v);
    // Text shorter than ten characters stays as it is, even where toDate() could make a date of
    // it.
    if (v.toString().size() >= 10 && d.isValid())
        return d.toString(Qt::ISODate);
    return v.toString();
}

QStringList DailyMarginTest::dailyMargins(const QString& exchange)
{
    QSqlQuery q = con.exec("SELECT SYMBOL, EXPIRYDATE, MDATE, INSTRUMENT_TYPE, INITMARGIN, EXPMARGIN, PREEXP, "
                           "TOTMARGIN, ADDMARGL, ADDMARGS, CASHMGNLNG, CASHMGNSHORT, DLYMARGIN, TENMGN, ELM_LONG, "
                           "ELM_SHORT FROM DLYMGN WHERE EXCHANGE = ?",
                           {exchange});
    QStringList out;
    while (q.next()) {
        QStringList cols;
        // The bound must equal the number of columns selected above; a column added there needs it
        // raised.
        for (int i = 0; i < 16; ++i)
            cols << text(q.value(i));
        out << cols.join('|');
    }
    // The query has no ORDER BY, so the lines are sorted here to give a fixed order.
    out.sort();
    return out;
}

qint64 DailyMarginTest::count(const QString& table, const QString& where)
{
    return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                          .arg(table, where.isEmpty() ? QString() : " WHERE " + where))
        .toLongLong();
}

void DailyMarginTest::addDailyMargin(const QString& exchange, const QString& symbol, const QDate& expiry,
                                     const QDate& mdate)
{
    con.exec("INSERT INTO DLYMGN (EXCHANGE, SYMBOL, EXPIRYDATE, MDATE, INSTRUMENT_TYPE) VALUES (?, ?, ?, ?, 'FUTCOM')",
             {exchange, symbol, expiry, mdate});
}

QStringList DailyMarginTest::percents()
{
    return sortedRows("SELECT INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE, EXPIRYDATE FROM COMTMPER");
}

QStringList DailyMarginTest::sortedRows(const QString& sql)
{
    QSqlQuery q = con.exec(sql);
    // The column count comes from the result itself, so any SELECT can be passed.
    const int columns = q.record().count();
    QStringList out;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < columns; ++i)
            cols << text(q.value(i));
        out << cols.join('|');
    }
    out.sort();
    return out;
}

// An exchange or expiry left out is bound as an empty QVariant, stored as NULL and shown as "-" by
// percents().
void DailyMarginTest::addPercent(const QString& instrument, const QVariant& lotSize, const QVariant& percent,
                                 const QVariant& exchange, const QVariant& expiry)
{
    con.exec("INSERT INTO COMTMPER (INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE, EXPIRYDATE) VALUES (?, ?, ?, ?, ?)",
             {instrument, lotSize, percent, exchange, expiry});
}

