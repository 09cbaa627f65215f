#pragma once
#include "prices/rates/liverates.h"

#include <QDate>
#include <QWidget>
#include <functional>

class Con3;
class QLabel;
class QLineEdit;
class QTableWidget;

// The "Live Rates" tab of the main window: the search box and the grid of
// the working date's prices. Every fill asks the database again.
class LiveRatesPanel : public QWidget {
    Q_OBJECT
public:
    explicit LiveRatesPanel(QWidget* parent = nullptr);

    // What a change of the search text runs: the window's ShowLiveRates,
    // with the window's own handling of a failure.
    void setSearchHandler(std::function<void()> handler) { m_onSearch = std::move(handler); }

    // Fills the grid with the prices of `workDate`, narrowed by the search
    // text. Throws DbError.
    void ShowLiveRates(Con3& con, const QDate& workDate);
    // The same over rates read elsewhere (liveRates with search()).
    void showRates(const std::vector<prices::rates::LiveRate>& rates);
    QString search() const;

    QLabel* Label10;
    QLineEdit* Text5;
    QTableWidget* Grid7;

private:
    std::function<void()> m_onSearch;
};
