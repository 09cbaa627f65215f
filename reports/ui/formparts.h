#pragma once
#include <QString>

class QPushButton;
class QWidget;

namespace reports::ui {

// A form button named as the form names it, which Enter presses only when
// it has the focus.
QPushButton* formButton(QWidget* parent, const char* name, const QString& caption);

} // namespace reports::ui
