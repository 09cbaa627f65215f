#pragma once
#include "foundation/context/ui/deskcontext.h"

#include <QPointer>
#include <optional>

class ClientGridPanel;

// The client grid's widths as the desk hands them to screens: column widths
// in characters, set on the grid and its totals row; the width in twips,
// set on the grid, the totals row and the tab control around them. The
// width last set is kept in twips, finer than a pixel.
class ClientGridSizes : public ClientGridWidths {
public:
    ClientGridSizes(ClientGridPanel* panel, QWidget* tab);

    double columnWidth(int column) const override;
    void setColumnWidth(int column, double characters) override;
    int gridWidth() const override;
    void setGridWidth(int twips) override;

private:
    // The grid's own column of a CUSTOM_VIEW place: the branch column the
    // refresh may put second moves the later ones on.
    int gridColumn(int column) const;

    QPointer<ClientGridPanel> m_panel;
    QPointer<QWidget> m_tab;
    std::optional<int> m_twips;
};
