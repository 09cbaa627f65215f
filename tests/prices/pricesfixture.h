#pragma once
#include "tests/support/boxrecorder.h"
#include "tests/support/dbfixture.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A prepared desk database and a folder for the exchanges' files.
class PricesTest : public DbTest {
protected:
    void SetUp() override;

    // Writes `lines`, each ended by `lineEnd`, to a file of the test folder.
    QString writeFile(const QString& name, const QStringList& lines, const QString& lineEnd = "\n");

    // The rows of a query, each as its values joined by "|": numbers by
    // value, dates as yyyy-mm-dd, NULL as "-".
    QStringList rows(const QString& sql, const QVariantList& params = {});
    qint64 count(const QString& table, const QString& where = {}, const QVariantList& params = {});

    void addPrice(const QDate& date, const QString& exchange, const QString& contract, const QVariant& strike,
                  const QVariant& optionType, const QVariant& price, const QDate& expiry = {});

    void addTrade(const QDate& date, const QString& exchange, const QString& contract, const QDate& expiry,
                  const QVariant& strike = {}, const QVariant& optionType = {}, double quantity = 1,
                  const QString& client = "C1");
};

// A line of `count` fields, empty but for `set` (position from 0 -> text).
QString line(int count, const std::map<int, QString>& set, char separator = ',');
