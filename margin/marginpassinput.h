#pragma once
#include "margin/dailymargin.h"
#include "margin/exposurepercent.h"
#include "margin/position.h"
#include "margin/symbolrisk.h"
#include "margin/tradelot.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class Con3;

namespace margin {

// What the pass knows of a client from PARTYMST.
struct ClientMaster {
    double exposurePercent = 0;       // EXPOMGN_PER, NULL as 0
    QString group;                    // GROUPCLIENT
};

// A row of MARGINBENMST as stored (the ratio may be NULL or bad).
struct PairMasterRow {
    QString exchange;
    QString symbol1;
    QString symbol2;
    std::optional<double> lotRatio2;
};

// Everything one margin pass reads, loaded once.
struct MarginPassInput {
    std::vector<Position> positions;                          // NETPOS
    std::vector<TradeLot> trades;                             // NCDEX and platform trades, live expiries
    RiskTable mcxRisk;                                        // REPCAT$_PARAM_FILE
    RiskTable ncdexRisk;                                      // REPCAT$_PARAM_FILE_NCDEX
    QHash<QString, std::vector<ExposurePercent>> percents;    // COMTMPER by instrument, in ROW_ID order
    QHash<QString, std::optional<double>> mcxMarketLots;      // symbol: MKTLOT of its nearest live MCX contract
    QHash<QString, ClientMaster> clients;                     // PARTYMST by code
    std::vector<PairMasterRow> pairs;                         // MARGINBENMST
    std::vector<DailyMargin> dailyMargins;                    // DLYMGN of MCX and NCDEX (calendar spreads only)
    bool positionsMarked = false;     // NETPOS already carries benefit marks (a pass ran on it)
};

// What a pass needs beyond what every pass reads.
struct LoadScope {
    bool positionValues = true;  // EXPO: the exposure modes "2" and "3"
    bool spreadRows = false;     // closing rates and DLYMGN: the calendar-spread rows
};

// Reads the tables of one pass. Throws DbError.
MarginPassInput LoadMarginPassInput(Con3& con, const QDate& workDate, const LoadScope& scope = {});

// The same in two parts: every table but NETPOS (which the refresh builds
// just before the pass, so the rest may be read meanwhile, on another
// connection), then the positions into what the first part read.
MarginPassInput LoadMarginPassMasters(Con3& con, const QDate& workDate, const LoadScope& scope = {});
void LoadMarginPassPositions(Con3& con, const LoadScope& scope, MarginPassInput& in);

} // namespace margin
