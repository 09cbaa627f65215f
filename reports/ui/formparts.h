#pragma once
#include <QString>
#include <initializer_list>

class QPushButton;
class QTableView;
class QWidget;

namespace reports::ui {

// A control given the form's name for it.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A form button named as the form names it, which Enter presses only when
// it has the focus.
QPushButton* formButton(QWidget* parent, const char* name, const QString& caption);

// A report grid's column widths from its first column on, in characters of
// its font.
void setColumnWidths(QTableView* grid, std::initializer_list<double> characters);

} // namespace reports::ui
