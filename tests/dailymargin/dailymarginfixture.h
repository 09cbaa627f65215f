#pragma once
#include "tests/support/dbfixture.h"
#include "tests/support/xlsxfixture.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A desk database as a new installation has it, and a folder for the files.
class DailyMarginTest : public DbTest {
protected:
    void SetUp() override;

    // Writes `lines` (the first the heading) as a text file of the test's folder.
    QString textFile(const QString& name, const QStringList& lines, const QString& lineEnd = "\n");
    // Writes a one-sheet .xlsx of `rows` (the first the headings).
    QString workbookOf(const QString& name, const QList<QVariantList>& rows);

    // DLYMGN rows of one exchange as
    // "SYMBOL|EXPIRY|MDATE|INSTRUMENT_TYPE|INITMARGIN|EXPMARGIN|PREEXP|TOTMARGIN|ADDMARGL|ADDMARGS|
    //  CASHMGNLNG|CASHMGNSHORT|DLYMARGIN|TENMGN|ELM_LONG|ELM_SHORT", dates yyyy-mm-dd, numbers by
    // value, NULL as "-", sorted.
    QStringList dailyMargins(const QString& exchange);
    qint64 count(const QString& table, const QString& where = {});
    // One DLYMGN row of an exchange, symbol and expiry, the rates left empty.
    void addDailyMargin(const QString& exchange, const QString& symbol, const QDate& expiry, const QDate& mdate);

    // COMTMPER rows as "INSTRUMENT|LOTSIZE|MTMVALPER|EXCHANGE|EXPIRYDATE", sorted.
    QStringList percents();
    // Each row of the query as its values joined by '|', sorted.
    QStringList sortedRows(const QString& sql);
    void addPercent(const QString& instrument, const QVariant& lotSize, const QVariant& percent,
                    const QVariant& exchange = {}, const QVariant& expiry = {});

    // A value as the row texts above show it.
    static QString text(const QVariant& v);
};
