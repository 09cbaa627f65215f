/*
 * Computes the trades of a made-up MCX day, writes them in one of two comma layouts and stores the
 * matching contracts and clients in a database. A trade follows from the day's settings and its
 * line number, not from the lines before it, so a file can be continued at a later line. Both
 * layouts take their values from tradeOf, and so show the same trade for the same number. The
 * insert functions use the same contracts and client ids as the lines, so the two sides agree when
 * given the same McxDay.
 */
#include "tools/tradegen/mcxtradefile.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "tools/gensupport/seededrandom.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <array>
#include <stdexcept>

namespace tradegen {
namespace {

using gensupport::mix;

constexpr std::array<const char*, 20> kCommodities = {
    "GOLD", "SILVER", "CRUDEOIL", "NATGAS", "COPPER", "ZINC", "LEAD", "NICKEL", "ALUMINIUM", "COTTON",
    "MENTHAOIL", "CARDAMOM", "GOLDM", "SILVERM", "CRUDEOILM", "GOLDPETAL", "SILVERMIC", "ZINCMINI",
    "LEADMINI", "KAPAS"};

// The names are used as they are for the first twenty symbols, then again with a round number:
// symbol 8 is ALUMINIUM, symbol 28 ALUMINIUM1.
QString symbolFor(int i)
{
    const QString base = QString::fromLatin1(kCommodities[i % kCommodities.size()]);
    const int round = i / int(kCommodities.size());
    if (round == 0)
        return base;
    // Keep symbols within 10 characters, as exchange symbols are.
    const QString suffix = QString::number(round);
    // The name is cut, not the number. One digit leaves nine characters, enough for every name in
    // the table; two digits leave eight, so symbol 208 is ALUMINIU10.
    return base.left(10 - suffix.size()) + suffix;
}

constexpr int kExpiriesPerSymbol = 5;

double basePrice(const McxDay& day, int contract)
{
    // The remainder is taken as paise, so prices run from 100.00 to 80,099.99. The trade date
    // plays no part: a contract number keeps its price when the day moves.
    return 100.0 + double(mix(day.seed ^ quint64(contract) * 7919ULL) % 8000000ULL) / 100.0;
}

} // namespace

// Five neighbouring numbers share a symbol and differ in month. For a trade date of 2024-01-05,
// contract 7 is symbol 1 (SILVER), two months on, expiring 2024-03-20.
QVector<Contract> contracts(const McxDay& day)
{
    QVector<Contract> out;
    out.reserve(day.contracts);
    for (int i = 0; i < day.contracts; ++i) {
        Contract c;
        c.instrumentType = QStringLiteral("FUTCOM");
        c.symbol = symbolFor(i / kExpiriesPerSymbol);
        // addMonths may shorten the day at a month's end, which does no harm since just the year
        // and month are used.
        const QDate month = day.tradeDate.addMonths(i % kExpiriesPerSymbol);
        c.expiry = QDate(month.year(), month.month(), 20);
        c.expiryText = dates::format(c.expiry, "DDMONYYYY");
        // Picked by contract number, not by symbol, so two expiries of one symbol can have
        // different lots.
        c.marketLot = std::array<int, 5>{1, 10, 30, 100, 1250}[mix(day.seed + quint64(i)) % 5];
        c.multiplier = 1;
        out.push_back(c);
    }
    return out;
}

QString clientId(const McxDay&, int client)
{
    // Numbers start at 1 and are padded to five digits: client 0 is C00001. Five is a minimum
    // width, so larger numbers simply get longer.
    return QStringLiteral("C%1").arg(client + 1, 5, 10, QLatin1Char('0'));
}

QString userId(const McxDay&, int user)
{
    return QString::number(10000 + user);
}

// A client trades through the same user id all day. With 100 user ids, client 250 gets user 50,
// that is id 10050. The floor of 1 avoids a remainder by zero.
int userOfClient(const McxDay& day, int client)
{
    return client % std::max(1, day.userIds);
}

namespace {

// What line `index` of the day trades, whatever the layout it is written in.
struct Trade {
    // Points into the cache of tradeOf, so it holds until that function is called on the same
    // thread for a different day.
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
    // Building the contract list for each line would dominate the run, so each thread keeps the
    // last one.
    static thread_local QVector<Contract> cache;
    static thread_local quint64 cacheKey = 0;
    // Covers the three fields contracts() reads: seed, count and trade date. If contracts() comes
    // to depend on another field, it must go in here too, or stale contracts would be used.
    const quint64 key = day.seed ^ (quint64(day.contracts) << 40) ^ quint64(day.tradeDate.toJulianDay());
    if (cache.isEmpty() || cacheKey != key) {
        cache = contracts(day);
        cacheKey = key;
    }

    // The generator is set up afresh from the line number. The draws below must keep their order,
    // since moving one would change the values of those after it.
    gensupport::SeededRandom rnd(day.seed, quint64(index));
    Trade t;
    const int contract = rnd.below(day.contracts);
    t.client = rnd.below(day.clients);
    t.own = day.ownTradeEvery > 0 && index % day.ownTradeEvery == day.ownTradeEvery - 1;
    t.userId = userId(day, userOfClient(day, t.client));
    t.buy = rnd.below(2) == 0;
    t.qty = 1 + rnd.below(50);
    // Moves the base price by up to 1 % either way, so 1000 gives 990 to 1010.
    t.price = basePrice(day, contract) * (0.99 + double(rnd.below(2001)) / 100000.0);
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

// Fields are told apart by position, so the empty ones must stay. The last field is empty too,
// which makes the line end in a comma.
QByteArray mcxLine(const McxDay& day, qint64 index)
{
    const Trade t = tradeOf(day, index);
    const Contract& c = *t.contract;
    const QString stamp = dates::format(day.tradeDate, "dd MON yyyy") + QLatin1Char(' ') + timeText(t.seconds);
    const QString& uid = t.userId;

    QStringList f;
    f.reserve(36);
    f << QString::number(1000000000LL + index)               // 1 trade number
      << "11"                                                 // 2 status
      << "CM"                                                 // 3
      << c.instrumentType                                     // 4
      << ('"' + c.symbol + '"')                               // 5 quoted, as some files do
      << c.expiryText                                         // 6
      << "" << "" << ""                                       // 7 - 9 (strike, option type empty)
      << "1" << "N" << "N" << ""                              // 10 - 13
      << uid                                                  // 14 user id
      << "0"                                                  // 15
      << (t.buy ? "1" : "2")                                  // 16 side
      << QString::number(t.qty)                               // 17 quantity in contracts
      << QString::number(t.price, 'f', 2)                     // 18 price
      << "N"                                                  // 19
      << (t.own ? day.memberId : clientId(day, t.client))     // 20 client id
      << day.memberId                                         // 21 trading member id
      << "" << "" << ""                                       // 22 - 24
      << stamp << stamp                                       // 25, 26
      << QString::number(170000000000LL + index / 2)          // 27 order number
      << ""                                                   // 28
      << (uid + "XA")                                         // 29 user id and terminal tag
      << "" << "" << "" << "" << ""                           // 30 - 34
      << QStringLiteral("4000000%1").arg(uid)                 // 35 CTCL id
      << "";                                                  // 36
    return f.join(',').toLatin1();
}

QByteArray mcxOtherLine(const McxDay& day, qint64 index)
{
    const Trade t = tradeOf(day, index);
    const Contract& c = *t.contract;
    // Starts as 25 empty fields, and those not set below stay empty. Indexes count from 0 here,
    // while the numbers in mcxLine count from 1.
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
    // The | binds before the ?:, so Truncate belongs to the write case alone and appending keeps
    // the existing lines.
    if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
    QByteArray block;
    block.reserve(1 << 20);
    for (qint64 i = first; i < first + count; ++i) {
        block += lineOf(day, i);
        block += '\n';
        // The 512 bytes leave room for one more line before the block reaches 1 MiB.
        if (block.size() > (1 << 20) - 512) {
            file.write(block);
            block.clear();
        }
    }
    // Writes the last, partly filled block. With a count of 0 it is empty, and a new file is still
    // created.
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
    // The lock comes before the read, so that the names read still match the table when the
    // inserts run.
    con.lockExclusive(QStringLiteral("COCONTRACTS"));
    const QSet<QString> stored = storedTexts(con, "SELECT CONTNAME FROM COCONTRACTS WHERE EXCHANGE = 'MCX'");
    QSqlQuery q = con.prepare("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                              "EXPIRYDATE, MKTLOT, COMULTIPLIER) VALUES (?, ?, ?, ?, ?, ?, ?)");
    qint64 added = 0;
    for (const Contract& c : contracts(day)) {
        // A stored contract is skipped, not updated, so a second run for the same day adds 0. The
        // set is not extended in the loop, so names within a day must differ.
        if (stored.contains(c.name()))
            continue;
        Con3::execPrepared(q, {c.name(), QStringLiteral("MCX"), c.instrumentType, c.symbol, c.expiry,
                               c.marketLot, c.multiplier});
        ++added;
    }
    tx.commit();
    return added;
}

// Works like insertMcxContracts, keyed by client code. The codes come from clientId, as in the
// trade lines, so C00001 in a line finds the row named Client 1.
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
