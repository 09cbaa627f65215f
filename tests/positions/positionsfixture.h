#pragma once
#include "positions/positionimport.h"
#include "tests/positions/positionrows.h"
#include "tests/support/dbfixture.h"

#include <QDate>
#include <QStringList>
#include <map>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A prepared database with a folder for position files. The file date is
// Friday 5 January 2024; its positions count from Saturday the 6th.
class PositionsTest : public DbTest {
protected:
    void SetUp() override;

    static QDate fileDate() { return QDate(2024, 1, 5); }
    static QDate positionDate() { return QDate(2024, 1, 6); }

    // Writes `lines`, each ended by "\n", to a file of the test folder.
    QString writeFile(const QString& name, const QStringList& lines);

    void addContract(const QString& exchange, const QString& name, const QVariant& marketLot,
                     const QVariant& multiplier = 1);
    // A COTRNMAST row standing for an earlier position or a trade.
    void addRow(const QString& exchange, const QString& status, const QDate& tradeDate,
                const QString& securityName = "FUTCOMGOLD05FEB2024", double quantity = 1, double multiplier = 7);

    // An import of `file` for the file and position dates above.
    positions::PositionImportRequest request(const QString& exchange, positions::PositionLayout layout,
                                             const QString& file = {}) const;
    positions::PositionImportResult import(const QString& exchange, positions::PositionLayout layout,
                                           const QStringList& lines);

    // A file the import does not take: refused with the "Validate" box
    // `message`, or, when not `refused`, failed with an error naming `message`.
    struct NotTaken {
        const char* name;
        QStringList lines;
        QString message;
        bool refused;
    };
    void expectNotTaken(const QString& exchange, positions::PositionLayout layout, const NotTaken& file);

    // COTRNMAST rows of the exchange ("" for all) in a fixed order, each as
    // its columns joined by "|": numbers by value, dates as yyyy-mm-dd, NULL as "-".
    QStringList rows(const QString& columns, const QString& exchange = {}, const QString& table = "COTRNMAST");
    qint64 count(const QString& where = "1 = 1", const QString& table = "COTRNMAST");
};

