#pragma once
#include <QDate>
#include <QString>
#include <QVector>

class Con3;

// A deterministic MCX trading day: contracts, clients, user ids and trade-file
// lines in the exchange's comma layout. Line i depends only on the day and i,
// so a file of N lines is the first N lines of any longer file of the same day:
// appending lines N.. gives exactly the file "grown by new trades".
namespace tradegen {

struct McxDay {
    QDate tradeDate = QDate(2024, 1, 5);
    int clients = 5000;
    int contracts = 1000;
    int userIds = 100;
    quint64 seed = 20240105;
    QString memberId = QStringLiteral("M1001"); // client id of the member's own trades
    int ownTradeEvery = 50;                     // every n-th line is an own trade; 0 for none
};

struct Contract {
    QString instrumentType; // "FUTCOM"
    QString symbol;
    QDate expiry;
    QString expiryText;     // ddMONyyyy, capitals
    int marketLot = 1;
    double multiplier = 1;
    QString name() const { return instrumentType + symbol + expiryText; }
};

QVector<Contract> contracts(const McxDay& day);
QString clientId(const McxDay& day, int client);
QString userId(const McxDay& day, int user);
// The user id a client's trades come through.
int userOfClient(const McxDay& day, int client);

// Line `index` (0-based) of the day's trade file, without its line end.
QByteArray mcxLine(const McxDay& day, qint64 index);
// The same trade in the exchange's alternative layout (futures lines of 25
// fields, the client id standing for the user id).
QByteArray mcxOtherLine(const McxDay& day, qint64 index);

enum class McxLayout { Comma, Other };

// Writes lines [first, first + count) to `path`; appends when `append`.
// Throws std::runtime_error when the file cannot be written.
void writeMcxLines(const QString& path, const McxDay& day, qint64 first, qint64 count, bool append = false,
                   McxLayout layout = McxLayout::Comma);

// Masters the capture needs for the day: one COCONTRACTS row per contract
// (exchange "MCX") and one PARTYMST row per client. Rows already stored are
// left as they are, so a second run adds nothing; each returns how many rows
// it added. The tables must exist.
qint64 insertMcxContracts(Con3& con, const McxDay& day);
qint64 insertClients(Con3& con, const McxDay& day);

} // namespace tradegen
