/*
 * Shows the live rates of a working date in a six-column grid with a search box above it.
 * ShowLiveRates fetches the rates that fit the search text and hands them to showRates, which
 * refills the grid from scratch. Typing does not reload by itself: it calls m_onSearch, and
 * whoever set that decides when to call ShowLiveRates again, as the panel keeps neither connection
 * nor date.
 */
#include "prices/rates/ui/liveratespanel.h"

#include "foundation/ui/deskgrid.h"
#include "prices/rates/liverates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kStartRows = 10;

} // namespace

LiveRatesPanel::LiveRatesPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LiveRatesPanel"));
    Label10 = new QLabel(QStringLiteral("Search"), this);
    Label10->setObjectName(QStringLiteral("Label10"));
    Text5 = new QLineEdit(this);
    Text5->setObjectName(QStringLiteral("Text5"));
    // Room for about sixteen average characters of the current font, plus 12 pixels.
    Text5->setMaximumWidth(Text5->fontMetrics().averageCharWidth() * 16 + 12);
    Grid7 = deskgrid::make(this, QStringLiteral("Grid7"), 6, kStartRows,
                           {"EXCH", "Symbol", "Op Type", "Strikeprice", "Expiry Date", "Rate"});
    deskgrid::setColumnKind(Grid7, 1, deskgrid::CellKind::Text);
    deskgrid::setColumnKind(Grid7, 2, deskgrid::CellKind::Text);
    deskgrid::setColumnKind(Grid7, 3, deskgrid::CellKind::Text);
    deskgrid::setColumnKind(Grid7, 5, deskgrid::CellKind::Text);
    deskgrid::setColumnWidthChars(Grid7, 2, 14);
    deskgrid::setColumnWidthChars(Grid7, 5, 12);
    deskgrid::setColumnWidthChars(Grid7, 6, 12);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(Label10);
    searchRow->addWidget(Text5);
    searchRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(Grid7, 1);

    // Fires on each change of the text, also one made by code; without a callback nothing happens.
    connect(Text5, &QLineEdit::textChanged, this, [this] {
        if (m_onSearch)
            m_onSearch();
    });
}

void LiveRatesPanel::ShowLiveRates(Con3& con, const QDate& workDate)
{
    showRates(prices::rates::liveRates(con, workDate, search()));
}

QString LiveRatesPanel::search() const
{
    return Text5->text();
}

void LiveRatesPanel::showRates(const std::vector<prices::rates::LiveRate>& rates)
{
    // Old cells are cleared first and the grid goes back to its start size, so a shorter list
    // leaves no rows of the longer one behind.
    Grid7->clearContents();
    Grid7->setRowCount(kStartRows);
    // Rates go in from row 1. Nine fit the ten start rows; the tenth finds row 10 equal to the
    // count, and the grid grows to 11.
    int row = 1;
    for (const prices::rates::LiveRate& r : rates) {
        // Always one row more than the rates, once they pass the start size.
        if (row == Grid7->rowCount())
            Grid7->setRowCount(Grid7->rowCount() + 1);
        // The helper takes the column before the row, with columns counted from 1 in the order of
        // the headings.
        deskgrid::setCell(Grid7, 1, row, r.exchange);
        deskgrid::setCell(Grid7, 2, row, r.symbol);
        deskgrid::setCell(Grid7, 3, row, r.optionType);
        deskgrid::setCell(Grid7, 4, row, r.strike);
        deskgrid::setCell(Grid7, 5, row, r.expiry.isValid() ? r.expiry.toString(QStringLiteral("dd-MM-yyyy")) : QString());
        deskgrid::setCell(Grid7, 6, row, r.rate);
        ++row;
    }
}
