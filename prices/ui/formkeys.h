#pragma once
#include <QObject>
#include <functional>

class QLineEdit;
class QWidget;

// Small key and focus habits the import screens share.
namespace prices::ui {

// Enter in `widget` moves the focus on as Tab does.
void moveFocusOnEnter(QWidget* widget);
// Runs `handler` when the user leaves `box` (not when a box or menu of the
// program takes the focus for a moment).
void onLeaving(QLineEdit* box, std::function<void()> handler);

} // namespace prices::ui
