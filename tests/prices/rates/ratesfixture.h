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

// The back-office tables of a new installation, a working day (5 January
// 2024) and a folder for workbooks.
class RatesTest : public DbTest {
protected:
    void SetUp() override;

    static QDate workDate() { return QDate(2024, 1, 5); }

    // Writes a one-sheet .xlsx of `rows` (the first the headings) to the test folder.
    QString workbookOf(const QString& name, const QList<QVariantList>& rows);

    void addPrice(const QDate& date, const QString& exchange, const QVariant& name, const QVariant& price,
                  const QVariant& strike = 0, const QVariant& optionType = "FF", const QVariant& expiry = {});

    // CODAILYPRICE rows of `date` (all dates when invalid) as
    // "EXCHANGE|CONTNAME|STRIKE|OPTIONTYPE|PRICE|EXPIRY", numbers by value,
    // dates yyyy-mm-dd, NULL as "-", sorted.
    QStringList prices(const QDate& date = workDate());
};
