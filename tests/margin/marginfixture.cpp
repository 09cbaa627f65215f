/*
 * Builds positions, risk rows and trade lots in memory for hand-computed margin cases, writes
 * database rows for the margin pass to read, and turns its results into text lines. The option
 * builders start from the futures ones and override what differs, and the risk builders share one
 * helper. The writers and readers go through the fixture's connection `con`, so SetUp has to
 * finish before a test calls them. The readers sort their lines, which lets a test compare whole
 * lists whatever order the rows come back in.
 */
#include "tests/margin/marginfixture.h"

#include "foundation/schema/schema.h"

#include <QSqlQuery>
#include <algorithm>

namespace mt {

using margin::Position;
using margin::RiskRow;
using margin::TradeLot;

Position future(const QString& exchange, const QString& symbol, const QDate& expiry, double units, double lots,
                const QString& client)
{
    Position p;
    p.client = client;
    p.exchange = exchange;
    p.symbol = symbol;
    p.instrumentType = "FUTCOM";
    p.expiry = expiry;
    p.optionType = "FF";
    // Strike is optional: setting 0 makes addPosition store the number 0, where an empty strike
    // would be stored as NULL.
    p.strike = 0;
    p.netQty = units;
    p.multiplier = 1;
    p.mktLot = lots;
    return p;
}

Position option(const QString& exchange, const QString& symbol, const QDate& expiry, const QString& type,
                double strike, double units, double lots, const QString& client)
{
    // Client, expiry, quantity, lots and the multiplier of 1 come from the futures builder. Close
    // rate and exposure keep the defaults of Position, so a test that needs them sets them on the
    // result.
    Position p = future(exchange, symbol, expiry, units, lots, client);
    p.instrumentType = "OPTFUT";
    p.optionType = type;
    p.strike = strike;
    return p;
}

namespace {

// Rows are fixed to MCX. Delta, strike, call/put flag and spread value are left at their defaults
// for the calling builder to fill.
RiskRow row(const QString& symbol, const QString& instrumentType, const QString& indexType, const QDate& expiry,
            std::optional<double> price, std::initializer_list<double> scenarios)
{
    RiskRow r;
    r.exchange = "MCX";
    r.instrumentType = instrumentType;
    r.symbol = symbol;
    r.indexType = indexType;
    r.price = price;
    r.expiry = expiry;
    // The copy checks no bound, so the list must not hold more values than the scenario array. A
    // shorter list fills the leading scenarios and leaves the others as RiskRow initialises them.
    std::copy(scenarios.begin(), scenarios.end(), r.scenarios.begin());
    return r;
}

} // namespace

RiskRow futuresRisk(const QString& symbol, const QDate& expiry, std::initializer_list<double> scenarios)
{
    RiskRow r = row(symbol, "C", "FUT", expiry, 0.0, scenarios);
    r.delta = 1;
    r.strike = 0;
    return r;
}

RiskRow futuresPrice(const QString& symbol, const QDate& expiry, double price)
{
    // The empty list copies nothing, so this row differs from futuresRisk in carrying a real price
    // and no scenario values of its own.
    RiskRow r = row(symbol, "C", "FUT", expiry, price, {});
    r.delta = 1;
    r.strike = 0;
    return r;
}

RiskRow optionSeries(const QString& symbol, const QDate& expiry, double strike, const QString& callPut,
                     double price, std::initializer_list<double> scenarios, double delta,
                     const QString& instrumentType)
{
    RiskRow r = row(symbol, instrumentType, "OPT", expiry, price, scenarios);
    r.strike = strike;
    r.callPut = callPut;
    r.delta = delta;
    return r;
}

RiskRow spreadRate(const QString& symbol, const QString& indexType, double value)
{
    // The empty braces give a null expiry. The price is a stored 0, not a missing value, and the
    // strike is not set here.
    RiskRow r = row(symbol, "S", indexType, {}, 0.0, {});
    r.spreadVal = value;
    return r;
}

RiskRow physicalPrice(const QString& symbol, double price)
{
    // A null expiry and a strike of 0 are what set this row apart from an option series, since
    // both carry index type OPT.
    RiskRow r = row(symbol, "C", "OPT", {}, price, {});
    r.delta = 1;
    r.strike = 0;
    return r;
}

TradeLot trade(const QString& symbol, const QDate& expiry, double qty, const QString& exchange,
               const QString& client)
{
    TradeLot t;
    t.client = client;
    t.exchange = exchange;
    t.symbol = symbol;
    t.instrumentType = "FUTCOM";
    t.expiry = expiry;
    t.optionType = "FF";
    t.strike = 0;
    t.tradedByWorkDate = true;
    t.qty = qty;
    return t;
}

TradeLot optionTrade(const QString& symbol, const QDate& expiry, const QString& type, double strike, double qty,
                     const QString& exchange)
{
    // The client is not passed on, so an option trade belongs to the default client C1.
    TradeLot t = trade(symbol, expiry, qty, exchange);
    t.instrumentType = "OPTFUT";
    t.optionType = type;
    t.strike = strike;
    return t;
}

} // namespace mt

void MarginDbTest::SetUp()
{
    DbTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the database would be prepared on a setup that had already failed.
    if (HasFatalFailure())
        return;
    PrepareDatabase(con);
}

void MarginDbTest::addClient(const QString& code, const QVariant& exposurePercent, const QString& group)
{
    // The code doubles as the party's name. An exposure percentage left out is passed as an empty
    // QVariant, not as 0.
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, EXPOMGN_PER, GROUPCLIENT) VALUES (?, ?, ?, ?)",
             {code, code, exposurePercent, group});
}

void MarginDbTest::addPosition(const margin::Position& p, const QVariant& addMargin)
{
    con.exec("INSERT INTO NETPOS (CODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
             "NET_QTY, MULTIPLIER, MKTLOT, CLOSE_RATE, EXPO, ADDMARGIN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {p.client, p.exchange, p.symbol, p.instrumentType, p.expiry, p.optionType,
              p.strike ? QVariant(*p.strike) : QVariant(), p.netQty, p.multiplier, p.mktLot, p.closeRate, p.expo,
              addMargin});
}

// Columns and values are two parallel lists, so a column added to one needs its value at the same
// place in the other.
void MarginDbTest::addRisk(const QString& table, const margin::RiskRow& r)
{
    QStringList columns = {"EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "INDEXTYPE", "PRICE", "EXPDATE",
                           "SPREADVAL", "DELTA", "STRIKEPRICE", "CALLPUTFLAG"};
    QVariantList values = {r.exchange, r.instrumentType, r.symbol, r.indexType,
                           r.price ? QVariant(*r.price) : QVariant(), r.expiry, r.spreadVal, r.delta,
                           r.strike ? QVariant(*r.strike) : QVariant(), r.callPut};
    for (int i = 0; i < 16; ++i) {
        // The number is padded to two digits: i = 0 gives PARA01 and i = 9 gives PARA10.
        columns << QStringLiteral("PARA%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        values << r.scenarios[i];
    }
    // One mark per column: 10 fixed columns and 16 scenarios make 26. The table name cannot be
    // bound as a value, so it goes into the statement text and must be a plain table name.
    QStringList marks(columns.size(), "?");
    con.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", ")),
             values);
}

void MarginDbTest::addTrade(const QString& client, const QString& exchange, const QString& symbol,
                            const QString& type, const QDate& expiry, double qty, const QString& status,
                            const QString& optionType, double strike, const QDate& tradeDate)
{
    // The values follow the column list, not the parameter list: option type and strike come
    // before quantity and status.
    con.exec("INSERT INTO COTRNMAST (CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, OPTIONTYPE, "
             "STRIKEPRICE, TRN_QTY, TRADESTATUS, TRADE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {client, exchange, symbol, type, expiry, optionType, strike, qty, status, tradeDate});
}

void MarginDbTest::addPercent(const QString& instrument, double percent, const QString& exchange,
                              const QDate& expiry)
{
    con.exec("INSERT INTO COMTMPER (INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE, EXPIRYDATE) VALUES (?, 0, ?, ?, ?)",
             {instrument, percent, exchange, expiry});
}

void MarginDbTest::addDailyMargin(const QString& exchange, const QString& symbol, const QDate& expiry, double init,
                                  double exp)
{
    // The margin is dated on the fixed working day and is for FUTCOM; a test cannot choose either
    // through this writer.
    con.exec("INSERT INTO DLYMGN (MDATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, INITMARGIN, EXPMARGIN, EXCHANGE) "
             "VALUES (?, 'FUTCOM', ?, ?, ?, ?, ?)",
             {mt::workDay(), symbol, expiry, init, exp, exchange});
}

void MarginDbTest::addPair(const QString& exchange, const QString& symbol1, const QVariant& ratio1,
                           const QString& symbol2, const QVariant& ratio2)
{
    con.exec("INSERT INTO MARGINBENMST (EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2) VALUES (?, ?, ?, ?, ?)",
             {exchange, symbol1, ratio1, symbol2, ratio2});
}

void MarginDbTest::addMcxContract(const QString& symbol, const QDate& expiry, double marketLot)
{
    // The contract name is joined from its parts with the date in capitals: GOLD expiring on 20
    // February 2024 becomes FUTCOMGOLD20FEB2024.
    con.exec("INSERT INTO COCONTRACTS (INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, EXCHANGE, MKTLOT, "
             "COMULTIPLIER) VALUES ('FUTCOM', ?, ?, ?, 'MCX', ?, 1)",
             {symbol, expiry, "FUTCOM" + symbol + expiry.toString("ddMMMyyyy").toUpper(), marketLot});
}

namespace {

QString text(const QVariant& v)
{
    if (v.isNull())
        return "-";
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A string that looks like a number stays as it is: the text "12" prints as 12, the number 12
    // as 12.00.
    if (ok && v.typeId() != QMetaType::QString)
        return QString::number(d, 'f', 2);
    return v.toString();
}

} // namespace

QStringList MarginDbTest::symbolMargins()
{
    QSqlQuery q = con.exec("SELECT CLIENTCD, SYMBOL, EXCHANGE, SPAN, MTMVALUE, ADDMARGIN, SPAN_BEN FROM SYMBOLMARGIN");
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 3; ++i)
            f << text(q.value(i));
        // Amounts are converted whatever type the driver returns, so a value of 12.5 handed over
        // as text still prints as 12.50. This is why text() is not used for these four columns.
        for (int i = 3; i < 7; ++i)
            f << (q.value(i).isNull() ? QStringLiteral("-") : QString::number(q.value(i).toDouble(), 'f', 2));
        out << f.join('|');
    }
    out.sort();
    return out;
}

QStringList MarginDbTest::benefitMarks()
{
    QSqlQuery q = con.exec("SELECT CODE, EXCHANGE, SYMBOL, EXPIRYDATE, BEN_FLAG, MGN_QTY FROM NETPOS");
    QStringList out;
    while (q.next()) {
        // The expiry is converted before it is printed, so the line holds an ISO date however the
        // column comes back. A NULL quantity shows as "-", which keeps it apart from 0.00.
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           Con3::toDate(q.value(3)).toString(Qt::ISODate), text(q.value(4)),
                           q.value(5).isNull() ? QStringLiteral("-")
                                               : QString::number(q.value(5).toDouble(), 'f', 2)}
                   .join('|');
    }
    out.sort();
    return out;
}
