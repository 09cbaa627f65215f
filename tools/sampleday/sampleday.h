#pragma once
#include "tools/universe/commodities.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <vector>

// A whole, consistent trading day of a small commodity broker: futures of
// the shared contract universe on MCX, NCDEX and the platform (TAVRO), the
// day's and the previous day's closing prices, SPAN scan ranges, clients
// with limits and deposits, the opening positions brought forward and the
// trades of the day. Everything follows from the options and the seed.
//
// Quantities are kept as the trade table keeps them: MCX and the platform in
// lots (an MCX lot is one unit, its size in the multiplier; a platform lot is
// one price unit), NCDEX in price units (quintals, ...), as its files count.
// A position's value is units x multiplier x price.
namespace sampleday {

inline constexpr double kLakh = 100000;

enum Exchange { Mcx = 0, Ncdex = 1, Tavro = 2 };
inline constexpr int kExchanges = 3;
QString exchangeCode(int exchange);

struct DayOptions {
    QDate tradeDate;          // the working date the desk opens on
    QDate previousDay;        // the working day before it: positions and yesterday's prices
    int clients = 40;
    quint64 seed = 20261217;
    QString mcxMember = QStringLiteral("55120");
    QString ncdexMember = QStringLiteral("01234");
    QString tavroMember = QStringLiteral("T0042");
};

struct Contract {
    int exchange = Mcx;
    const universe::Commodity* commodity = nullptr;
    QDate expiry;
    int month = 0;            // 0 for the nearest expiry
    double marketLot = 1;     // COCONTRACTS.MKTLOT: units in one lot
    double multiplier = 1;    // COCONTRACTS.COMULTIPLIER
    double previousClose = 0;
    double close = 0;
    double scanRange = 0;     // the day's SPAN price scan range, per price unit
    qint64 token = 0;         // the exchange's number of the contract
    QString symbol() const { return commodity->symbol; }
    QString name() const;     // FUTCOM, symbol, expiry DDMONYYYY
    double lotValue() const { return marketLot * multiplier * close; }
};

struct Client {
    QString code;
    QString name;
    QString branch;
    QString group;
    QString userId;           // the exchange user id its trades come through
    double limitPercent = 80; // PARTYMST.LIMIT_PER
    bool overLimit = false;   // the day leaves it over its limit
    std::array<double, kExchanges> deposit{};
};

// A trade of the day or an opening position, in trade-table units.
struct Trade {
    int contract = 0;
    int client = 0;
    double units = 0;         // signed, buy positive
    double price = 0;
    QTime time;               // trades only
    qint64 tradeNo = 0;
    qint64 orderNo = 0;
};

// What the desk's refresh should make of the day for one client.
struct ClientFigures {
    std::array<double, kExchanges> span{};
    std::array<double, kExchanges> exposure{};
    std::array<double, kExchanges> addMargin{};
    std::array<double, kExchanges> mtm{};
    double margin(int e) const { return span[size_t(e)] + exposure[size_t(e)] + addMargin[size_t(e)]; }
    // SPAN and exposure over deposits and MTM, as the margin-exceeded panel works it.
    double usedPercent = 0;
};

// The additional-margin rates of the daily-margin files, % of value.
struct DailyRates {
    double addLong = 0;
    double addShort = 0;
    double initial = 0;       // the platform charges it on top
};

// What every generated day gives the desk; the README and the tests hold
// the generator to it.
struct Promises {
    double minMargin = 1 * kLakh;       // each client's SPAN + exposure, all exchanges
    double maxMargin = 150 * kLakh;
    double minDeposit = 1 * kLakh;      // each client's deposits
    double maxDeposit = 500 * kLakh;
    double maxAbsMtm = 50 * kLakh;      // each client's MTM: real prices, never a price of 0
    double normalUse = 75;              // clients within their limit use at most this % of it
    double overUse = 120;               // clients over it use at least this % of it
};

class SampleDay {
public:
    explicit SampleDay(const DayOptions& options);

    const DayOptions& options() const { return m_options; }
    const std::vector<Contract>& contracts() const { return m_contracts; }
    const std::vector<Client>& clients() const { return m_clients; }
    const std::vector<Trade>& openings() const { return m_openings; }  // dated the previous day
    const std::vector<Trade>& trades() const { return m_trades; }      // by exchange, then time
    const std::vector<ClientFigures>& figures() const { return m_figures; }
    DailyRates dailyRates(const Contract& c) const;
    static Promises promises() { return {}; }

    // The contracts of one exchange, in order.
    std::vector<int> contractsOf(int exchange) const;

private:
    // One line of a client's book: a contract and the position it ends the day with.
    struct BookLine {
        int contract;
        double target;  // units, signed
        double opening; // units brought forward, same sign or 0
    };

    void makeContracts();
    void makeClients();
    void makeBooks();
    std::vector<BookLine> bookOf(int client) const;
    void workOutFigures();
    void setDeposits();

    DayOptions m_options;
    std::vector<Contract> m_contracts;
    std::vector<Client> m_clients;
    std::vector<Trade> m_openings;
    std::vector<Trade> m_trades;
    std::vector<ClientFigures> m_figures;
    std::vector<double> m_targetUse; // per client, % of its limit
};

} // namespace sampleday
