/*
 * Builds the small controls and key handling that the dialogs share, so that Enter and one-digit
 * input behave alike in each form that uses them.
 */
#include "masters/ui/formparts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace masters::ui {

QPushButton* formButton(const QString& name, const QString& caption, const QString& toolTip, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter in a text
    // box would then press it.
    button->setAutoDefault(false);
    return button;
}

bool formKey(QKeyEvent* event, const std::function<void()>& exit)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepted even when `exit` is empty, so a caller that stops on true keeps Esc from
        // reaching QDialog, which would close the form.
        event->accept();
        if (exit)
            exit();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return true;
    default:
        return false;
    }
}

QLineEdit* minutesBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(1);
    // The length limit alone would still let a letter in. The validator is a child of the box and
    // goes with it.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]"), box));
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 4 + 12);
    return box;
}

QHBoxLayout* minutesRow(QLineEdit* box, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(new QLabel(QStringLiteral("Minutes"), parent));
    row->addStretch();
    return row;
}

} // namespace masters::ui
