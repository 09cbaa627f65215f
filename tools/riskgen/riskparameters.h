#pragma once
#include <QDate>

class Con3;

// Risk parameters for a generated trading day: whatever contracts COCONTRACTS
// holds and whatever option series COTRNMAST trades, this writes what the
// margin engine reads of them, deterministically from the seed:
//   REPCAT$_PARAM_FILE (MCX) and REPCAT$_PARAM_FILE_NCDEX (NCDEX, which also
//   prices the platform's symbols): a price and a risk-array row per futures
//   contract, an option series row per traded series, a physical price and a
//   spread (or short-option-minimum) rate per symbol;
//   COMTMPER: MCX percentages per contract, NCDEX percentages per symbol;
//   DLYMGN: the daily rates of every exchange, symbol and expiry that has
//   none of the working date yet, one row each;
//   MARGINBENMST: `benefitPairs` pairs of neighbouring MCX symbols.
// Numbers are rounded to their columns' scale. The tables must exist; their
// earlier rows stay.
namespace riskgen {

struct RiskDay {
    QDate workDate = QDate(2024, 1, 5);
    quint64 seed = 20240105;
    int benefitPairs = 20;
};

void insertRiskParameters(Con3& con, const RiskDay& day);

} // namespace riskgen
