/*
 * Prepares the database for the risk file tests and turns table contents into lists of strings
 * that can be compared whole. Rows are read through the connection, each value is put into one
 * fixed text form, and the list is sorted. The free functions at the end make matching
 * sixteen-value arrays as plain text and as XML.
 */
#include "tests/riskfiles/riskfilesfixture.h"

#include "foundation/schema/schema.h"

#include <QFile>
#include <algorithm>

void RiskFilesTest::SetUp()
{
    // The base set-up comes first, as the next line uses its connection.
    DbTest::SetUp();
    PrepareDatabase(con);
}

QString RiskFilesTest::writeFile(const QString& name, const QByteArray& text)
{
    const QString path = tempPath(name);
    QFile f(path);
    // Truncating lets a test write the same name again without leaving the tail of a longer
    // earlier file.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
}

namespace {

QString valueText(const QVariant& v, bool number)
{
    if (v.isNull())
        return QStringLiteral("-");
    if (number)
        return QString::number(v.toString().toDouble(), 'g', 12);
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return Con3::toDate(v).toString(Qt::ISODate);
    return v.toString();
}

} // namespace

QStringList RiskFilesTest::paramRows(const QString& table)
{
    QStringList paras;
    for (int i = 1; i <= 16; ++i)
        paras << QStringLiteral("PARA%1").arg(i, 2, 10, QLatin1Char('0'));
    // The loops below read by position: 0-3 texts, 4 price, 5 date, 6-21 the PARA values, 22-24
    // numbers, 25 the flag.
    QSqlQuery q = con.exec(QStringLiteral("SELECT EXCHANGE, INSTRUMENT_TYPE, SYMBOL, INDEXTYPE, PRICE, EXPDATE, %1, "
                                          "SPREADVAL, DELTA, STRIKEPRICE, CALLPUTFLAG FROM %2")
                               .arg(paras.join(", "), table));
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 4; ++i)
            f << valueText(q.value(i), false);
        f << valueText(q.value(4), true);
        f << (q.value(5).isNull() ? QStringLiteral("-") : Con3::toDate(q.value(5)).toString(Qt::ISODate));
        QStringList ra;
        for (int i = 0; i < 16; ++i)
            ra << valueText(q.value(6 + i), true);
        // A NULL among the sixteen reads "-", so such a row is written out in full.
        f << (std::all_of(ra.cbegin(), ra.cend(), [](const QString& s) { return s == "0"; }) ? QStringLiteral("0s")
                                                                                              : ra.join(','));
        for (int i = 22; i < 25; ++i)
            f << valueText(q.value(i), true);
        f << valueText(q.value(25), false);
        out << f.join('|');
    }
    // The query sets no order, so expected lists must be sorted the same way.
    out.sort();
    return out;
}

QStringList RiskFilesTest::rows(const QString& table, const QString& columns, const QStringList& numbers)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns, table));
    // Splits at every comma, so an expression with a comma in it cannot be used as a column.
    const QStringList names = columns.split(',');
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < names.size(); ++i)
            f << valueText(q.value(i), numbers.contains(names[i].trimmed()));
        out << f.join('|');
    }
    out.sort();
    return out;
}

qint64 RiskFilesTest::count(const QString& table)
{
    return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

// For example, first 10 and step 1 give "10,11,...,25".
QString scenarioValues(double first, double step)
{
    QStringList v;
    for (int i = 0; i < 16; ++i)
        v << QString::number(first + i * step, 'g', 12);
    return v.join(',');
}

QByteArray riskArrayXml(double first, double step)
{
    QByteArray x = "<ra><r>1</r>";
    for (int i = 0; i < 16; ++i)
        x += "<a>" + QByteArray::number(first + i * step, 'g', 12) + "</a>";
    return x + "<d>1</d></ra>";
}
