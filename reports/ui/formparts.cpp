/*
 * Makes captioned, named buttons for the dialogs and applies a run of column widths to a grid
 * view, starting at its left edge.
 */
#include "reports/ui/formparts.h"

#include "foundation/ui/deskgrid.h"

#include <QPushButton>

namespace reports::ui {

QPushButton* formButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // QDialog would otherwise make one button the default, and Enter in a text box would click it.
    b->setAutoDefault(false);
    return b;
}

void setColumnWidths(QTableView* grid, std::initializer_list<double> characters)
{
    // The desk's grid helpers count columns from 1.
    int column = 1;
    for (const double width : characters)
        deskgrid::setColumnWidthChars(grid, column++, width);
}

} // namespace reports::ui
