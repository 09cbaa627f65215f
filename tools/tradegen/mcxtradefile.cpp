#include "tools/tradegen/mcxtradefile.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "tools/gensupport/seededrandom.h"
#include "tools/tradegen/tradelines.h"
#include "tools/universe/commodities.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <stdexcept>

namespace tradegen {
namespace {

using gensupport::mix;

constexpr int kExpiriesPerSymbol = 5;

// A price of the symbol's commodity, some way off its level for the
// numbered symbols made from it.
double basePrice(const McxDay& day, int contract)
{
    const int symbol = contract / kExpiriesPerSymbol;
    const universe::Commodity& c = universe::commodityOf(QStringLiteral("MCX"), symbol);
    const double spread = double(mix(day.seed ^ quint64(symbol) * 7919ULL) % 2001ULL) / 10000.0; // 0 to 20 %
    return std::round(c.price * (0.9 + spread) / c.tick) * c.tick;
}

} // namespace

QVector<Contract> contracts(const McxDay& day)
{
    QVector<Contract> out;
    out.reserve(day.contracts);
    for (int i = 0; i < day.contracts; ++i) {
        const int symbol = i / kExpiriesPerSymbol;
        const universe::Commodity& commodity = universe::commodityOf(QStringLiteral("MCX"), symbol);
        Contract c;
        c.instrumentType = QStringLiteral("FUTCOM");
        c.symbol = universe::symbolName(QStringLiteral("MCX"), symbol);
        c.expiry = universe::expiryAfter(commodity, day.tradeDate, i % kExpiriesPerSymbol);
        c.expiryText = dates::format(c.expiry, "DDMONYYYY");
        // MCX files count in lots: one lot a unit, its size in the multiplier.
        c.marketLot = 1;
        c.multiplier = commodity.unitsPerLot;
        out.push_back(c);
    }
    return out;
}

QString clientId(const McxDay&, int client)
{
    return QStringLiteral("C%1").arg(client + 1, 5, 10, QLatin1Char('0'));
}

QString userId(const McxDay&, int user)
{
    return QString::number(10000 + user);
}

int userOfClient(const McxDay& day, int client)
{
    return client % std::max(1, day.userIds);
}

namespace {

// What line `index` of the day trades, whatever the layout it is written in.
struct Trade {
    const Contract* contract = nullptr;
    int client = 0;
    bool own = false;
    QString userId;
    bool buy = false;
    int qty = 0;
    double price = 0;
    int seconds = 0; // from midnight
};

Trade tradeOf(const McxDay& day, qint64 index)
{
    static thread_local QVector<Contract> cache;
    static thread_local quint64 cacheKey = 0;
    const quint64 key = day.seed ^ (quint64(day.contracts) << 40) ^ quint64(day.tradeDate.toJulianDay());
    if (cache.isEmpty() || cacheKey != key) {
        cache = contracts(day);
        cacheKey = key;
    }

    gensupport::SeededRandom rnd(day.seed, quint64(index));
    Trade t;
    const int contract = rnd.below(day.contracts);
    t.client = rnd.below(day.clients);
    t.own = day.ownTradeEvery > 0 && index % day.ownTradeEvery == day.ownTradeEvery - 1;
    t.userId = userId(day, userOfClient(day, t.client));
    t.buy = rnd.below(2) == 0;
    t.qty = 1 + rnd.below(50);
    t.price = std::round(basePrice(day, contract) * (0.99 + double(rnd.below(2001)) / 100000.0) * 100) / 100;
    // Trading runs from 09:00 to 23:30; later lines never carry an earlier time.
    t.seconds = std::min(9 * 3600 + int(index / 12), 23 * 3600 + 30 * 60);
    t.contract = &cache[contract];
    return t;
}

QString timeText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QByteArray mcxLine(const McxDay& day, qint64 index)
{
    const Trade t = tradeOf(day, index);
    const Contract& c = *t.contract;
    TradeLine line;
    line.tradeNo = 1000000000LL + index;
    line.orderNo = 170000000000LL + index / 2;
    line.instrumentType = c.instrumentType;
    line.symbol = c.symbol;
    line.expiry = c.expiry;
    line.userId = t.userId;
    line.buy = t.buy;
    line.quantity = t.qty;
    line.price = t.price;
    line.clientId = t.own ? day.memberId : clientId(day, t.client);
    line.memberId = day.memberId;
    line.time = QDateTime(day.tradeDate, QTime(t.seconds / 3600, t.seconds / 60 % 60, t.seconds % 60));
    line.terminal = t.userId + "XA";
    line.ctcl = QStringLiteral("4000000%1").arg(t.userId);
    return mcxTradeLine(line);
}

QByteArray mcxOtherLine(const McxDay& day, qint64 index)
{
    const Trade t = tradeOf(day, index);
    const Contract& c = *t.contract;
    QStringList f(25);
    f[0] = QString::number(1000000000LL + index);                         // trade number
    f[3] = c.instrumentType;
    f[5] = c.expiryText;
    f[8] = c.symbol;
    f[13] = t.own ? day.memberId : clientId(day, t.client);               // client id, also the user id
    f[14] = t.buy ? QStringLiteral("1") : QStringLiteral("2");            // side
    f[15] = QString::number(t.qty);                                       // contracts
    f[16] = QString::number(t.price, 'f', 2);                             // price
    f[23] = dates::format(day.tradeDate, "MON DD YYYY") + QLatin1Char(' ') + timeText(t.seconds);
    f[24] = QString::number(170000000000LL + index / 2);                  // order number
    return f.join(',').toLatin1();
}

void writeMcxLines(const QString& path, const McxDay& day, qint64 first, qint64 count, bool append,
                   McxLayout layout)
{
    const auto lineOf = layout == McxLayout::Comma ? mcxLine : mcxOtherLine;
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
    QByteArray block;
    block.reserve(1 << 20);
    for (qint64 i = first; i < first + count; ++i) {
        block += lineOf(day, i);
        block += '\n';
        if (block.size() > (1 << 20) - 512) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    if (!file.flush())
        throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
}

namespace {

// The texts of one column, read once: what a table holds already.
QSet<QString> storedTexts(Con3& con, const QString& sql)
{
    QSet<QString> texts;
    QSqlQuery q = con.exec(sql);
    while (q.next())
        texts.insert(q.value(0).toString());
    return texts;
}

} // namespace

qint64 insertMcxContracts(Con3& con, const McxDay& day)
{
    Transaction tx(con);
    con.lockExclusive(QStringLiteral("COCONTRACTS"));
    const QSet<QString> stored = storedTexts(con, "SELECT CONTNAME FROM COCONTRACTS WHERE EXCHANGE = 'MCX'");
    QSqlQuery q = con.prepare("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                              "EXPIRYDATE, MKTLOT, COMULTIPLIER) VALUES (?, ?, ?, ?, ?, ?, ?)");
    qint64 added = 0;
    for (const Contract& c : contracts(day)) {
        if (stored.contains(c.name()))
            continue;
        Con3::execPrepared(q, {c.name(), QStringLiteral("MCX"), c.instrumentType, c.symbol, c.expiry,
                               c.marketLot, c.multiplier});
        ++added;
    }
    tx.commit();
    return added;
}

qint64 insertClients(Con3& con, const McxDay& day)
{
    Transaction tx(con);
    con.lockExclusive(QStringLiteral("PARTYMST"));
    const QSet<QString> stored = storedTexts(con, "SELECT PAR_CODE FROM PARTYMST");
    QSqlQuery q = con.prepare("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES (?, ?)");
    qint64 added = 0;
    for (int i = 0; i < day.clients; ++i) {
        const QString code = clientId(day, i);
        if (stored.contains(code))
            continue;
        Con3::execPrepared(q, {code, QStringLiteral("Client %1").arg(i + 1)});
        ++added;
    }
    tx.commit();
    return added;
}

} // namespace tradegen
