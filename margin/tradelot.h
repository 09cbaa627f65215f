#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace margin {

// The trades of one client in one contract series summed up, as the NCDEX
// margin reads COTRNMAST: apart by whether they are carried rows ('BF', 'CF')
// and whether they were traded on or before the working date.
struct TradeLot {
    QString client;
    QString exchange;
    QString symbol;
    QString instrumentType;
    QDate expiry;
    QString optionType;              // empty for NULL
    std::optional<double> strike;
    bool carried = false;            // TRADESTATUS 'BF' or 'CF'
    bool tradedByWorkDate = false;   // TRADE_DATE on or before the working date
    double qty = 0;                  // summed TRN_QTY, buy positive

    QStringView indexType() const { return QStringView(instrumentType).left(3); }
    bool isFuture() const { return instrumentType.startsWith(QLatin1String("FUT")); }
    bool isOption() const { return instrumentType.startsWith(QLatin1String("OPT")); }
};

} // namespace margin
