#pragma once
#include "capture/capture.h"
#include "tests/support/dbfixture.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <map>
#include <ostream>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A prepared database, a folder for trade files and the loader, and the
// settings of a working day (5 January 2024).
class CaptureTest : public DbTest {
protected:
    void SetUp() override;

    static QDate workDate() { return QDate(2024, 1, 5); }

    // Writes `lines` (joined by "\n", or `lineEnd`) to a file of the test folder.
    QString writeFile(const QString& name, const QStringList& lines, const QString& lineEnd = "\n");

    // Masters.
    void addContract(const QString& exchange, const QString& name, double marketLot, double multiplier = 1);
    void addUserIdRow(const QString& exchange, const QString& userId, const QString& clientId,
                      const QString& proClient = {}, const QString& ctclId = {}, const QString& idName = {});
    void addAcceptedId(const QString& exchange, const QString& recordType, const QString& id);
    void addSubId(const QString& exchange, const QString& userId, const QString& clientId, const QString& code);
    void addClient(const QString& code);

    // Rows of `table` (COTRNMAST: of the exchange) in trade-number (day's
    // table: insertion) order, each as its columns' values joined by "|": numbers by
    // value, dates as yyyy-mm-dd, NULL as "-".
    QStringList rows(const QString& table, const QString& columns, const QString& exchange = {});
    QStringList trades(const QString& exchange, const QString& columns = "TRADENO, TRN_QTY, CLIENTCODE")
    {
        return rows("COTRNMAST", columns, exchange);
    }
    qint64 tradeCount(const QString& exchange = {});
    qint64 rowsOf(const QString& table);


    CaptureSettings settings;
};

// A line of the MCX exchange layout: 36 fields of a valid futures trade, with
// `changes` (1-based field number -> text) applied.
QString mcxLine(const std::map<int, QString>& changes = {});
// A line of the NCDEX layout (26 fields).
QString ncdexLine(const std::map<int, QString>& changes = {});
// A trade line of the platform (23 fields, positions from 0).
QString tavroLine(const std::map<int, QString>& changes = {});
// A line of the alternative MCX layout (25 fields, positions from 0).
QString mcxOtherLine(const std::map<int, QString>& changes = {});
