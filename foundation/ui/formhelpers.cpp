#include "foundation/ui/formhelpers.h"

#include "foundation/dates.h"
#include "foundation/ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>

QString NormalisedDate;

void ShowErrMsg(const QString& description, QWidget* parent)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    messages::error(parent, description);
}

void DateBoxCheck(QLineEdit* box)
{
    const QString text = dates::normaliseTyped(box->text());
    box->setText(text);
    if (text.isEmpty() || dates::isDayMonthYear(text))
        return;
    messages::show(box, QMessageBox::NoIcon, QString(), QStringLiteral("Invalid Date"));
    SelectAllText(box);
    box->setFocus();
}

bool DateTextCheck(QString& text)
{
    text = dates::normaliseTyped(text);
    if (!text.isEmpty() && !dates::isDayMonthYear(text))
        return false;
    NormalisedDate = text;
    return true;
}

void SelectAllText(QLineEdit* box)
{
    box->setSelection(0, box->text().size());
}

QHBoxLayout* buttonRow(std::initializer_list<QAbstractButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QAbstractButton* b : buttons)
        row->addWidget(b);
    return row;
}
