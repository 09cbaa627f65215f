#pragma once
#include <QString>

class Con3;

// The market-close message: MCX bullion rates and their change, the group
// clients' positions, the deposits, the symbol totals and the MCX MTM, built
// from what is stored. Reads only.
namespace reports {

struct MarketCloseChoice {
    QString date;        // dd-mm-yyyy; restricts the rates only; empty: no rate lines
    QString clientCodes; // codes separated by ","; empty: every group client
    bool goldM = false;
    bool silverM = false;
    bool goldHedge = false; // rates and positions only
};

// Throws DbError for a date that is not one, a lot size of 0 and database errors.
QString MarketCloseMessage(Con3& con, const MarketCloseChoice& choice);

} // namespace reports
