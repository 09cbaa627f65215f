/*
 * Reads and sets widths on the panel's live widgets, translating column places and units on the
 * way. Column widths are not kept here, while a grid width that was set is remembered and given
 * back as it was.
 */
#include "riskdesk/ui/clientgridsizes.h"

#include "foundation/ui/deskgrid.h"
#include "riskdesk/ui/clientgridpanel.h"

#include <QTableView>
#include <QTableWidget>

ClientGridSizes::ClientGridSizes(ClientGridPanel* panel, QWidget* tab)
    : m_panel(panel), m_tab(tab)
{
}

int ClientGridSizes::gridColumn(int column) const
{
    // With the branch column shown, place 2 is grid column 3, while place 1 stays 1.
    return column >= 2 && m_panel->hasBranchColumn() ? column + 1 : column;
}

double ClientGridSizes::columnWidth(int column) const
{
    return deskgrid::columnWidthChars(m_panel->Grid1, gridColumn(column));
}

void ClientGridSizes::setColumnWidth(int column, double characters)
{
    // The totals row follows the grid's column through the header's resize.
    deskgrid::setColumnWidthChars(m_panel->Grid1, gridColumn(column), characters);
    m_panel->Grid1->viewport()->update();
}

int ClientGridSizes::gridWidth() const
{
    if (m_twips)
        return *m_twips;
    // Until a width is set, it is worked out from the pixels: 800 at 96 dots per inch give 800 *
    // 1440 / 96 = 12000 twips.
    const QWidget* grid = m_panel->Grid1;
    return grid->width() * 1440 / grid->logicalDpiX();
}

void ClientGridSizes::setGridWidth(int twips)
{
    m_twips = twips;
    const int pixels = deskgrid::twipsToPixels(m_panel, twips);
    // The tab may be null or already destroyed, and is then passed over.
    for (QWidget* w : {static_cast<QWidget*>(m_panel->Grid1), static_cast<QWidget*>(m_panel->Grid4), m_tab.data()}) {
        if (w)
            w->setFixedWidth(pixels);
    }
}
