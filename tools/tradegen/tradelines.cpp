#include "tools/tradegen/tradelines.h"

#include "foundation/dates.h"

#include <QStringList>
#include <cmath>

namespace tradegen {
namespace {

QString quantityText(double q)
{
    return QString::number(q, 'f', q == std::floor(q) ? 0 : 4);
}

QString priceText(double p)
{
    return QString::number(p, 'f', 2);
}

// "05 JAN 2024 09:00:00", as both exchanges stamp their trades.
QString exchangeStamp(const QDateTime& t)
{
    return dates::format(t.date(), QStringLiteral("dd MON yyyy")) + QLatin1Char(' ')
           + t.time().toString(QStringLiteral("HH:mm:ss"));
}

// The platform writes its numbers behind nine characters of its own.
QString platformNumber(const QDateTime& t, int kind, qint64 n)
{
    return t.date().toString(QStringLiteral("yyyyMMdd")) + QString::number(kind) + QString::number(n);
}

} // namespace

QByteArray mcxTradeLine(const TradeLine& t)
{
    const QString stamp = exchangeStamp(t.time);
    QStringList f;
    f.reserve(36);
    f << QString::number(t.tradeNo)                                    // 1 trade number
      << "11"                                                          // 2 status
      << "CM"                                                          // 3
      << t.instrumentType                                              // 4
      << ('"' + t.symbol + '"')                                        // 5 quoted, as some files do
      << dates::format(t.expiry, QStringLiteral("DDMONYYYY")).toUpper() // 6
      << "" << "" << ""                                                // 7 - 9 (strike, option type empty)
      << "1" << "N" << "N" << ""                                       // 10 - 13
      << t.userId                                                      // 14 user id
      << "0"                                                           // 15
      << (t.buy ? "1" : "2")                                           // 16 side
      << quantityText(t.quantity)                                      // 17 quantity in contracts
      << priceText(t.price)                                            // 18 price
      << "N"                                                           // 19
      << t.clientId                                                    // 20 client id
      << t.memberId                                                    // 21 trading member id
      << "" << "" << ""                                                // 22 - 24
      << stamp << stamp                                                // 25, 26
      << QString::number(t.orderNo)                                    // 27 order number
      << ""                                                            // 28
      << t.terminal                                                    // 29 user id and terminal tag
      << "" << "" << "" << "" << ""                                    // 30 - 34
      << t.ctcl                                                        // 35 CTCL id
      << "";                                                           // 36
    return f.join(',').toLatin1();
}

QByteArray ncdexTradeLine(const TradeLine& t)
{
    const QString stamp = exchangeStamp(t.time);
    QStringList f;
    f.reserve(26);
    f << QString::number(t.tradeNo)                                    // 1 trade number
      << "11"                                                          // 2 status
      << t.instrumentType                                              // 3
      << t.symbol                                                      // 4
      << dates::format(t.expiry, QStringLiteral("DDMONYYYY")).toUpper() // 5
      << "" << "" << "" << "" << "" << ""                              // 6 - 11
      << t.userId                                                      // 12 user id
      << ""                                                            // 13
      << (t.buy ? "1" : "2")                                           // 14 side
      << quantityText(t.quantity)                                      // 15 quantity in units
      << priceText(t.price)                                            // 16 price
      << ""                                                            // 17
      << t.clientId                                                    // 18 client id
      << t.memberId                                                    // 19 member id
      << "" << ""                                                      // 20, 21
      << stamp << stamp                                                // 22, 23
      << QString::number(t.orderNo)                                    // 24 order number
      << ""                                                            // 25
      << t.ctcl;                                                       // 26 CTCL id
    return f.join(',').toLatin1();
}

QByteArray tavroHeading()
{
    return "Exchange,Account,Client,Series,Expiry,Strike,OptionType,OrderNo,OrderType,Validity,Status,Price,"
           "TriggerPrice,Product,Side,Quantity,Instrument,Symbol,Segment,TradeTime,TradeNo,User,Member";
}

QByteArray tavroTradeLine(const TradeLine& t)
{
    QStringList f;
    f.reserve(23);
    f << "ACE"                                                         // 0 exchange of the platform
      << t.clientId                                                    // 1 account
      << t.clientId                                                    // 2 client id
      << (t.symbol + dates::format(t.expiry, QStringLiteral("ddMON"))
          + QStringLiteral("%1").arg(t.expiry.year() % 100, 2, 10, QLatin1Char('0'))) // 3 series, DDMONYY
      << dates::format(t.expiry, QStringLiteral("DDMONYYYY")).toUpper() // 4 expiry
      << "" << ""                                                      // 5, 6
      << platformNumber(t.time, 0, t.orderNo)                          // 7 order number behind nine characters
      << "RL" << "DAY" << "TRADED"                                     // 8 - 10
      << priceText(t.price)                                            // 11 price
      << "0" << "NRML"                                                 // 12, 13
      << (t.buy ? "BUY" : "SELL")                                      // 14 side
      << quantityText(t.quantity)                                      // 15 contracts
      << "F"                                                           // 16 a future
      << t.symbol                                                      // 17
      << "COMM"                                                        // 18
      << (t.time.date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ')
          + t.time.time().toString(QStringLiteral("HH:mm:ss")))        // 19 trade date and time
      << platformNumber(t.time, 1, t.tradeNo)                          // 20 trade number behind nine characters
      << (QStringLiteral("ACE.TAVRO.") + t.userId)                     // 21 the user id after the last "."
      << t.memberId;                                                   // 22
    return f.join(',').toLatin1();
}

} // namespace tradegen
