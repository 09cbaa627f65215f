/*
 * Fills two small fixed grids with trade figures per exchange. Each constructor writes the
 * captions once and fixes the grid's size; later calls overwrite just the figure cells, so the
 * captions stay. The status grid has the exchanges across and can be drawn either from a fresh
 * read or from figures handed in, both through showStatus. The summary grid has the exchanges down
 * and works out its TOTAL row here from the two lines read. Cells are addressed from 1, column
 * before row.
 */
#include "riskdesk/ui/tradestatuspanel.h"

#include "foundation/gridrows.h"
#include "foundation/ui/deskgrid.h"
#include "riskdesk/tradestatus.h"

#include <QHBoxLayout>
#include <array>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A small grid shown whole, without scrolling.
void fitWhole(QTableWidget* grid)
{
    deskgrid::fitRows(grid);
    // Uses the column widths as they are now, so call this after setting them. Columns adding up
    // to 400 pixels with a 1-pixel frame give a width of 402.
    grid->setFixedWidth(grid->horizontalHeader()->length() + 2 * grid->frameWidth());
}

QHBoxLayout* bare(QWidget* panel)
{
    auto* layout = new QHBoxLayout(panel);
    // Without the layout's default margins the panel takes no more room than its grid.
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

TradeStatusPanel::TradeStatusPanel(QWidget* parent)
    : QWidget(parent)
{
    Grid8 = deskgrid::make(this, QStringLiteral("Grid8"), 4, 3, {QString(), "MCX", "NCDEX", "TAVRO"});
    deskgrid::setCell(Grid8, 1, 1, QStringLiteral("Blank Code Trades"));
    deskgrid::setCell(Grid8, 1, 2, QStringLiteral("Last Trade Time"));
    deskgrid::setCell(Grid8, 1, 3, QStringLiteral("No Of Trades."));
    deskgrid::setColumnWidthChars(Grid8, 1, 18);
    for (int c = 2; c <= 4; ++c)
        deskgrid::setColumnWidthChars(Grid8, c, 10);
    fitWhole(Grid8);
    bare(this)->addWidget(Grid8);
}

void TradeStatusPanel::ShowTradeInfo(Con3& con)
{
    // A failed read throws before any cell is touched, so the old figures stay on show.
    showStatus(ReadTradeStatus(con));
}

void TradeStatusPanel::showStatus(const std::array<ExchangeTradeStatus, 3>& status)
{
    for (std::size_t i = 0; i < status.size(); ++i) {
        // Column 1 holds the captions, so entry 0 goes to column 2 (MCX), 1 to column 3 (NCDEX)
        // and 2 to column 4 (TAVRO). The array must keep that order.
        const int column = int(i) + 2;
        deskgrid::setCell(Grid8, column, 1, status[i].blankCodeTrades);
        deskgrid::setCell(Grid8, column, 2, status[i].lastTradeTime);
        deskgrid::setCell(Grid8, column, 3, status[i].trades);
    }
    Grid8->viewport()->update();
}

TradeSummaryPanel::TradeSummaryPanel(QWidget* parent)
    : QWidget(parent)
{
    Grid_Trade = deskgrid::make(this, QStringLiteral("Grid_Trade"), 8, 3,
                                {"Exchange", "Buy Trades", "Sell Trades", "Total Trades", "Buy Turnover",
                                 "Sell Turnover", "Total Turnover", "Last Trade Time"});
    deskgrid::setCell(Grid_Trade, 1, 1, QStringLiteral("MCX"));
    deskgrid::setCell(Grid_Trade, 1, 2, QStringLiteral("NCDEX"));
    deskgrid::setCell(Grid_Trade, 1, 3, QStringLiteral("TOTAL"));
    for (int c = 1; c <= 8; ++c)
        deskgrid::setColumnWidthChars(Grid_Trade, c, 15);
    fitWhole(Grid_Trade);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid_Trade);
    layout->addStretch();
}

void TradeSummaryPanel::ShowTradeSummary(Con3& con)
{
    const auto lines = ReadTradeSummary(con);
    // Lists the figures in the order of grid columns 2 to 8, so value i belongs in column i + 2.
    // The first six are added up for TOTAL; the last, index 6, is the trade time.
    const auto valuesOf = [](const ExchangeTradeSummary& s) {
        return std::array<QVariant, 7>{s.buyTrades,    s.sellTrades,    s.totalTrades, s.buyTurnover,
                                       s.sellTurnover, s.totalTurnover, s.lastTradeTime};
    };
    const auto mcx = valuesOf(lines[0]);
    const auto ncdex = valuesOf(lines[1]);
    // An exchange without trades shows nothing rather than an older figure.
    for (int c = 2; c <= 8; ++c) {
        deskgrid::setCell(Grid_Trade, c, 1, mcx[std::size_t(c - 2)]);
        deskgrid::setCell(Grid_Trade, c, 2, ncdex[std::size_t(c - 2)]);
    }
    // TOTAL: the two exchanges added; of the trade times, the later one.
    for (std::size_t i = 0; i < 6; ++i) {
        // The total stays blank when neither exchange has the figure, which keeps "no trades"
        // apart from a real zero. With a figure on either side, the sum is shown.
        const bool none = mcx[i].isNull() && ncdex[i].isNull();
        deskgrid::setCell(Grid_Trade, int(i) + 2, 3,
                          none ? QVariant() : QVariant(cellNumber(mcx[i]) + cellNumber(ncdex[i])));
    }
    // The times are compared as text, which gives the later one as long as both have the same
    // fixed-width form: "10:00:01" beats "09:59:10". A missing time becomes an empty text, which
    // sorts before any other.
    deskgrid::setCell(Grid_Trade, 8, 3, std::max(mcx[6].toString(), ncdex[6].toString()));
    Grid_Trade->viewport()->update();
}
