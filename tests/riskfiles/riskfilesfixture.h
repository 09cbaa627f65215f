#pragma once
#include "tests/support/dbfixture.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A prepared desk database and a folder for the files under test.
class RiskFilesTest : public DbTest {
protected:
    void SetUp() override;

    static QDate workDate() { return QDate(2024, 1, 15); }
    static QString workDateText() { return QStringLiteral("15-01-2024"); }

    // Writes `text` to a file of the test folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& text);

    // Rows of a risk-parameter table, sorted, each as
    // EXCHANGE|INSTRUMENT_TYPE|SYMBOL|INDEXTYPE|PRICE|EXPDATE|PARA01,..,PARA16|SPREADVAL|DELTA|STRIKEPRICE|CALLPUTFLAG
    // with NULL as "-", numbers by value and sixteen zero PARA values as "0s".
    QStringList paramRows(const QString& table);
    // Rows of any table: the columns' values joined by "|", sorted; the
    // columns named in `numbers` by value.
    QStringList rows(const QString& table, const QString& columns, const QStringList& numbers = {});
    qint64 count(const QString& table);
};

// Sixteen risk-array values "v1,v2,..." counting from `first` by `step`.
QString scenarioValues(double first, double step);
// The same as <a> elements of an <ra>.
QByteArray riskArrayXml(double first, double step);
