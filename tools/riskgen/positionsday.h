#pragma once
#include <QDate>

class Con3;

// A trading day of the three exchanges for the margin engine's benchmark and
// tests, until the generated broker day of the refresh cycle can be used:
// 1,000 contracts (MCX futures and options, NCDEX futures, the platform's
// futures on NCDEX symbols), the clients, the trades in COTRNMAST, and
// NETPOS built from them as the position build leaves it (net quantities,
// lots, closing rates, values and additional margins).
namespace riskgen {

struct PositionsDay {
    QDate workDate = QDate(2024, 1, 5);
    quint64 seed = 20240105;
    int clients = 5000;
    qint64 trades = 500000;
};

// COCONTRACTS and PARTYMST rows.
void insertContractsAndClients(Con3& con, const PositionsDay& day);
// COTRNMAST rows, in one transaction.
void insertTrades(Con3& con, const PositionsDay& day);
// NETPOS from the trades and contracts (replaces its rows).
void buildPositions(Con3& con, const PositionsDay& day);

} // namespace riskgen
