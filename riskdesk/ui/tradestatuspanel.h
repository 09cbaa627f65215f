#pragma once
#include "riskdesk/tradestatus.h"

#include <QWidget>

class Con3;
class QTableWidget;

// The trade-status panel at the top of the window: per exchange the trades
// without a client code, the last trade time and the number of trades.
class TradeStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit TradeStatusPanel(QWidget* parent = nullptr);

    // Redraws the panel from the stored trades. Throws DbError.
    void ShowTradeInfo(Con3& con);
    // The same from figures read elsewhere (ReadTradeStatus).
    void showStatus(const std::array<ExchangeTradeStatus, 3>& status);

    QTableWidget* Grid8;
};

// The trade summary of the "Trade Details" tab: per exchange the buy, sell
// and total trades and turnovers and the last trade time, with a TOTAL row.
class TradeSummaryPanel : public QWidget {
    Q_OBJECT
public:
    explicit TradeSummaryPanel(QWidget* parent = nullptr);

    // Recomputes the summary. Throws DbError.
    void ShowTradeSummary(Con3& con);

    QTableWidget* Grid_Trade;
};
