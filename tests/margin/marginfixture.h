#pragma once
#include "margin/position.h"
#include "margin/riskrow.h"
#include "margin/symbolmarginrow.h"
#include "margin/tradelot.h"
#include "tests/support/dbfixture.h"

#include <QDate>
#include <QStringList>
#include <initializer_list>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Small builders for hand-computed cases: the working day is 5 January 2024,
// expiries fall in the months after it.
namespace mt {

inline QDate workDay() { return QDate(2024, 1, 5); }
inline QDate feb() { return QDate(2024, 2, 20); }
inline QDate mar() { return QDate(2024, 3, 20); }
inline QDate apr() { return QDate(2024, 4, 19); }

// A futures position: `units` net quantity (multiplier 1), `lots` in MKTLOT.
margin::Position future(const QString& exchange, const QString& symbol, const QDate& expiry, double units,
                        double lots, const QString& client = "C1");
// An option position ("CE"/"PE").
margin::Position option(const QString& exchange, const QString& symbol, const QDate& expiry,
                        const QString& type, double strike, double units, double lots, const QString& client = "C1");

// Risk rows, by kind.
margin::RiskRow futuresRisk(const QString& symbol, const QDate& expiry, std::initializer_list<double> scenarios);
margin::RiskRow futuresPrice(const QString& symbol, const QDate& expiry, double price);
margin::RiskRow optionSeries(const QString& symbol, const QDate& expiry, double strike, const QString& callPut,
                             double price, std::initializer_list<double> scenarios, double delta = 0.5,
                             const QString& instrumentType = "C");
margin::RiskRow spreadRate(const QString& symbol, const QString& indexType, double value);
margin::RiskRow physicalPrice(const QString& symbol, double price);

// A summed trade series of NCDEX (or the platform).
margin::TradeLot trade(const QString& symbol, const QDate& expiry, double qty, const QString& exchange = "NCDEX",
                       const QString& client = "C1");
margin::TradeLot optionTrade(const QString& symbol, const QDate& expiry, const QString& type, double strike,
                             double qty, const QString& exchange = "NCDEX");

} // namespace mt

// A prepared database for the margin pass, with writers for every table it
// reads and a reader of what it wrote.
class MarginDbTest : public DbTest {
protected:
    void SetUp() override;

    void addClient(const QString& code, const QVariant& exposurePercent = {}, const QString& group = {});
    void addPosition(const margin::Position& p, const QVariant& addMargin = {});
    void addRisk(const QString& table, const margin::RiskRow& r);
    void addTrade(const QString& client, const QString& exchange, const QString& symbol, const QString& type,
                  const QDate& expiry, double qty, const QString& status = "11", const QString& optionType = "FF",
                  double strike = 0, const QDate& tradeDate = mt::workDay());
    void addPercent(const QString& instrument, double percent, const QString& exchange = {},
                    const QDate& expiry = {});
    void addDailyMargin(const QString& exchange, const QString& symbol, const QDate& expiry, double init,
                        double exp);
    void addPair(const QString& exchange, const QString& symbol1, const QVariant& ratio1, const QString& symbol2,
                 const QVariant& ratio2);
    void addMcxContract(const QString& symbol, const QDate& expiry, double marketLot);


    // SYMBOLMARGIN as "CLIENT|SYMBOL|EXCHANGE|SPAN|MTMVALUE|ADDMARGIN|SPAN_BEN", sorted; NULL as "-".
    QStringList symbolMargins();
    // NETPOS marks as "CODE|EXCHANGE|SYMBOL|yyyy-mm-dd|BEN_FLAG|MGN_QTY", sorted.
    QStringList benefitMarks();
};
