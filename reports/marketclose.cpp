/*
 * Builds one text message from independent sections, each running its own query and returning
 * lines that are joined in a fixed order. The date text is parsed once and limits only the rates;
 * positions and totals share one query builder over the net positions of clients that have a
 * group. Rates and positions are gathered in ordered maps first, because the order of their keys
 * decides which lines appear and where a group heading goes. Amounts stay in Decimal up to the
 * formatting.
 */
#include "reports/marketclose.h"

#include "foundation/con3.h"
#include "foundation/functions.h"
#include "reports/numbertext.h"

#include <QLocale>
#include <QSqlQuery>
#include <map>
#include <tuple>

namespace reports {
namespace {

const QString Break = QStringLiteral("\r\n");
// The leading space ends the line before, so sections start with this and not with a bare break.
const QString NextLine = QStringLiteral(" \r\n");

QStringList ratesSymbols(const MarketCloseChoice& c)
{
    QStringList symbols{QStringLiteral("GOLD"), QStringLiteral("SILVER")};
    if (c.goldM)
        symbols << QStringLiteral("GOLDM");
    if (c.silverM)
        symbols << QStringLiteral("SILVERM");
    if (c.goldHedge)
        symbols << QStringLiteral("GOLDHEDGE");
    return symbols;
}

QStringList totalsSymbols(const MarketCloseChoice& c)
{
    // Works on a copy, so the hedge contract drops out of the totals while the caller's choice
    // keeps it for rates and positions.
    MarketCloseChoice withoutHedge = c;
    withoutHedge.goldHedge = false;
    return ratesSymbols(withoutHedge);
}

// "?, ?, ?" for `values`, and the values to bind to them.
QString marksFor(const QStringList& values)
{
    // An empty list would give an invalid "IN ()". The symbols hold at least GOLD and SILVER, and
    // client codes come here only when there are some.
    return QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", "));
}

QVariantList asParams(const QStringList& values)
{
    return QVariantList(values.begin(), values.end());
}

QString monthOf(const QDate& date)
{
    // The C locale keeps month names English whatever the desk's language.
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("MMM")).toUpper() : QString();
}

QString signedText(const Decimal& value)
{
    return (Sign(value) > 0 ? QStringLiteral("+") : QString()) + GeneralText(value);
}

QString greeting(const QString& date)
{
    // Cut from the typed text, not from the parsed date: "05-04-2024" gives "05.04." and "24", so
    // "05.04.24". An empty date leaves nothing after "dt.".
    return QStringLiteral("Respected Sir,") + Break + QStringLiteral("Market has Close on dt.")
        + date.mid(0, 6).replace('-', '.') + date.mid(8, 2) + Break;
}

// The symbol part of a contract name: less its first 6 and last 9 characters.
QString symbolPart()
{
    // A 19-character name yields characters 7 to 10. Names of 15 characters or fewer yield NULL,
    // which no IN list matches, so they drop out of the rates.
    return QStringLiteral("CASE WHEN LENGTH(CONTNAME) > 15 THEN SUBSTR(CONTNAME, 7, LENGTH(CONTNAME) - 15) END");
}

QString ratesSection(Con3& con, const QDate& date, const QStringList& symbols)
{
    if (!date.isValid())
        return QString();
    // Per symbol and expiry: change = today's prices less each distinct
    // earlier price, close = today's prices.
    struct Sums {
        Decimal change;
        Decimal close;
    };
    std::map<std::pair<QString, QDate>, Sums> groups;
    const QString where = QStringLiteral(" FROM CODAILYPRICE WHERE EXCHANGE = 'MCX' AND EXPIRYDATE >= %1 AND %2 IN (%3)")
                              .arg(con.dateParameter(), symbolPart(), marksFor(symbols));
    // The order follows the marks in the SQL: expiry limit, symbols, then the price date. Both
    // queries below end in a condition on WDATE, so one list serves them.
    QVariantList params{date};
    params += asParams(symbols);
    params << date;
    QSqlQuery today = con.exec(QStringLiteral("SELECT %1, EXPIRYDATE, CLOSPRICE").arg(symbolPart()) + where
                                   + QStringLiteral(" AND WDATE = ") + con.dateParameter(),
                               params);
    while (today.next()) {
        Sums& s = groups[{today.value(0).toString(), Con3::toDate(today.value(1))}];
        const Decimal price = DecimalOf(today.value(2));
        s.change = Plus(s.change, price);
        s.close = Plus(s.close, price);
    }
    QSqlQuery earlier = con.exec(QStringLiteral("SELECT DISTINCT %1, EXPIRYDATE, CLOSPRICE").arg(symbolPart()) + where
                                     + QStringLiteral(" AND WDATE < ") + con.dateParameter(),
                                 params);
    while (earlier.next()) {
        // Creates the group when today had no price for it, so such a contract can still get a
        // line. DISTINCT makes a price repeated on several days count once: 500 today against 480
        // on two earlier days gives a change of 20.
        Sums& s = groups[{earlier.value(0).toString(), Con3::toDate(earlier.value(1))}];
        const Decimal price = DecimalOf(earlier.value(2));
        if (price)
            s.change = Plus(s.change, Minus(decimal::fromInteger(0), price));
        s.close = Plus(s.close, decimal::fromInteger(0));
    }
    QString out;
    QString symbol;
    int numberInSymbol = 0;
    for (const auto& [key, sums] : groups) {
        // The map runs by symbol and then by expiry, so the first two entries of a symbol are its
        // nearest expiries. With April, June and August stored, August gets number 3 and is
        // skipped.
        numberInSymbol = key.first == symbol ? numberInSymbol + 1 : 1;
        symbol = key.first;
        if (numberInSymbol > 2)
            continue;
        out += NextLine + key.first + QStringLiteral(" ") + monthOf(key.second) + QStringLiteral("@")
            + GeneralText(sums.close) + QStringLiteral("(") + GeneralText(sums.change) + QStringLiteral(")");
    }
    return out;
}

// NETPOS of the group clients, with their group, for `symbols`.
QSqlQuery groupPositions(Con3& con, const QStringList& symbols, const QStringList& codes, const QString& columns)
{
    // The group client is column 0, so the columns a caller asks for are read from index 1 on.
    QString sql = QStringLiteral("SELECT P.GROUPCLIENT, %1 FROM NETPOS N JOIN PARTYMST P ON P.PAR_CODE = N.CODE "
                                 "WHERE P.GROUPCLIENT IS NOT NULL AND N.SYMBOL IN (%2)")
                      .arg(columns, marksFor(symbols));
    QVariantList params = asParams(symbols);
    // No codes means no condition, which takes in every client that has a group.
    if (!codes.isEmpty()) {
        sql += QStringLiteral(" AND N.CODE IN (%1)").arg(marksFor(codes));
        params += asParams(codes);
    }
    return con.exec(sql, params);
}

QString nullable(const QVariant& v)
{
    // Keys that tell NULL from every text.
    return v.isNull() ? QStringLiteral("\x01") : v.toString();
}

QString positionsSection(Con3& con, const QStringList& symbols, const QString& clientCodes)
{
    // Splitting an empty text would give one empty code and match no ordinary client, hence the
    // separate case. Codes are not trimmed, so a blank after a comma becomes part of the code.
    const QStringList codes = clientCodes.isEmpty() ? QStringList() : clientCodes.split(',');
    QSqlQuery q = groupPositions(con, symbols, codes,
                                 QStringLiteral("N.SYMBOL, N.EXPIRYDATE, N.EXCHANGE, N.LOTSIZE, N.BFQTY, "
                                                "N.PURQTY, N.SALEQTY, N.AVGRATE"));
    struct Group {
        QString groupClient;
        QString symbol;
        QDate expiry;
        Decimal bf;
        Decimal netLots;
        Decimal rate;
    };
    // Groups in descending order of the group client.
    using Key = std::tuple<QString, QString, QDate, QString, QString>;
    // Only the group client runs backwards; symbol, expiry, exchange and lot size ascend within
    // it. All five parts must take part in the comparison, or try_emplace would merge rows that
    // differ only in the part left out.
    std::map<Key, Group, std::function<bool(const Key&, const Key&)>> groups([](const Key& a, const Key& b) {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) > std::get<0>(b);
        return std::tie(std::get<1>(a), std::get<2>(a), std::get<3>(a), std::get<4>(a))
            < std::tie(std::get<1>(b), std::get<2>(b), std::get<3>(b), std::get<4>(b));
    });
    while (q.next()) {
        const QDate expiry = Con3::toDate(q.value(2));
        // Exchange and lot size separate groups although neither is printed, so one symbol and
        // month can show several lines under a client.
        const Key key{q.value(0).toString(), q.value(1).toString(), expiry, nullable(q.value(3)), nullable(q.value(4))};
        auto [it, added] = groups.try_emplace(key);
        Group& g = it->second;
        if (added) {
            g.groupClient = q.value(0).toString();
            g.symbol = q.value(1).toString();
            g.expiry = expiry;
        }
        const Decimal lotSize = DecimalOf(q.value(4));
        g.bf = Plus(g.bf, DecimalOf(q.value(5)));
        // Each row is turned into lots before it is added: 300 bought and 100 sold at a lot size
        // of 100 add 2, later printed as "+2".
        g.netLots = Plus(g.netLots, Quotient(Minus(DecimalOf(q.value(6)), DecimalOf(q.value(7))), lotSize));
        const Decimal rate = DecimalOf(q.value(8));
        // Keeps the highest rate of the group, not an average. Only the comparison goes through
        // double; the stored value stays exact.
        if (rate && (!g.rate || decimal::toDouble(*rate) > decimal::toDouble(*g.rate)))
            g.rate = rate;
    }
    QString out;
    bool first = true;
    QString previous;
    for (const auto& [key, g] : groups) {
        // The flag is needed because a first group with an empty name would equal the initial
        // previous and lose its heading.
        if (first || g.groupClient != previous)
            out += NextLine + Break + g.groupClient + QStringLiteral(":-");
        first = false;
        previous = g.groupClient;
        const QString month = monthOf(g.expiry);
        if (Sign(g.netLots) != 0)
            out += NextLine + g.symbol + QStringLiteral(" ") + month + QStringLiteral(" ") + signedText(g.netLots)
                + QStringLiteral("@") + GeneralText(Rounded(g.rate, 0));
        else
            out += NextLine + g.symbol + QStringLiteral(" ") + month + QStringLiteral(" Trade NIL ");
        // Brought-forward quantity is printed as stored, not in lots, and also follows a "Trade
        // NIL" line.
        if (Sign(g.bf) != 0)
            out += NextLine + QStringLiteral("BF ") + signedText(g.bf) + QStringLiteral(" ") + g.symbol
                + QStringLiteral(" ") + month + QStringLiteral(" ");
    }
    return out;
}

QString depositsSection(Con3& con)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT MCX_DEPOSIT, NCDEX_DEPOSIT, MCX_USED_DEPOSIT, NCDEX_USED_DEPOSIT "
                                          "FROM PARAMETER"));
    Decimal figures[4];
    if (q.next()) {
        // The indexes follow the SELECT: 0 and 2 are deposit and used deposit of MCX, 1 and 3
        // those of NCDEX. Only the first row counts; without one the figures stay unset.
        for (int i = 0; i < 4; ++i)
            figures[i] = DecimalOf(q.value(i));
    }
    return NextLine + Break + QStringLiteral("ARNEL MCX:-") + NextLine + QStringLiteral("Mg =")
        + FixedText(figures[0], 2) + QStringLiteral(", U.Mg =") + FixedText(figures[2], 2) + NextLine
        + QStringLiteral("ARNEL NCDEX:-") + NextLine + QStringLiteral("Mg =") + FixedText(figures[1], 2)
        + QStringLiteral(", U.Mg =") + FixedText(figures[3], 2) + NextLine;
}

QString totalsSection(Con3& con, const QStringList& symbols)
{
    // The empty code list is deliberate in effect: the totals cover all group clients even when
    // the message's positions are limited to some.
    QSqlQuery q = groupPositions(con, symbols, {}, QStringLiteral("N.SYMBOL, N.BFQTY, N.NET_QTY, N.LOTSIZE"));
    std::map<QString, std::pair<Decimal, Decimal>> totals;
    while (q.next()) {
        auto& [bf, cf] = totals[q.value(1).toString()];
        bf = Plus(bf, DecimalOf(q.value(2)));
        // Only the carried-forward side is divided by the lot size: a net quantity of 500 at 100
        // adds 5.
        cf = Plus(cf, Quotient(DecimalOf(q.value(3)), DecimalOf(q.value(4))));
    }
    QString out;
    for (const auto& [symbol, sums] : totals)
        out += NextLine + QStringLiteral("Br. ") + symbol + QStringLiteral(" QTY :") + NextLine + QStringLiteral("BF =")
            + GeneralText(sums.first) + QStringLiteral(", CF =") + GeneralText(sums.second);
    return out;
}

QString mtmSection(Con3& con)
{
    const Decimal mtm = DecimalOf(
        con.scalar(QStringLiteral("SELECT %1 FROM NETPOS WHERE EXCHANGE = 'MCX'").arg(con.decimalSum({"MTM"}))));
    // One lac is 100000, so an MTM of 1234567 reads 12.35. The sum covers all MCX positions, with
    // or without a group client.
    return NextLine + QStringLiteral("Br.Vem. MTM=") + GeneralText(Rounded(Quotient(mtm, decimal::fromInteger(100000)), 2))
        + QStringLiteral(" Lacs");
}

} // namespace

QString MarketCloseMessage(Con3& con, const MarketCloseChoice& choice)
{
    // An empty choice leaves an invalid date, on which the rates section returns nothing; the
    // other sections do not use it.
    const QDate date = choice.date.isEmpty() ? QDate() : GetOraDate(choice.date);
    return greeting(choice.date) + ratesSection(con, date, ratesSymbols(choice))
        + positionsSection(con, ratesSymbols(choice), choice.clientCodes) + depositsSection(con)
        + totalsSection(con, totalsSymbols(choice)) + mtmSection(con);
}

} // namespace reports
