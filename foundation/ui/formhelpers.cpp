/*
 * Gathers helpers that forms share: error messages, date checks, button rows and keyboard
 * handling. BindCaptionKeys() works per screen and turns the keys that CaptionKey() reads from
 * button captions into shortcuts. LetEnterPressFocusedButtons() works for the whole application
 * through an event filter.
 */
#include "foundation/ui/formhelpers.h"

#include "foundation/dates.h"
#include "foundation/ui/messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>

// Holds the text DateTextCheck() last accepted, which may be empty; a refused text leaves the
// earlier value in place.
QString NormalisedDate;

void ShowErrMsg(const QString& description, QWidget* parent)
{
    // Override cursors are stacked, so a single restore could leave a busy cursor showing over the
    // message.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    messages::error(parent, description);
}

void DateBoxCheck(QLineEdit* box)
{
    const QString text = dates::normaliseTyped(box->text());
    // The normalised text goes back into the box even when it then proves invalid. An empty box is
    // accepted.
    box->setText(text);
    if (text.isEmpty() || dates::isDayMonthYear(text))
        return;
    messages::show(box, QMessageBox::NoIcon, QString(), QStringLiteral("Invalid Date"));
    SelectAllText(box);
    box->setFocus();
}

bool DateTextCheck(QString& text)
{
    // The caller's text is changed even when the result is false.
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
    // The leading stretch takes the spare width and pushes the buttons to the right.
    row->addStretch();
    for (QAbstractButton* b : buttons)
        row->addWidget(b);
    return row;
}

QKeySequence CaptionKey(const QString& caption)
{
    static const QRegularExpression named(QStringLiteral("\\((F\\d{1,2}|Esc)\\)\\s*$"));
    // Mnemonic marks go first, so "&Save (F2)" gives F2 and "E&xit" matches "Exit" and gives
    // Escape. The key must close the caption; other captions give an empty sequence.
    const QString text = QString(caption).remove(QLatin1Char('&')).trimmed();
    const QRegularExpressionMatch m = named.match(text);
    if (m.hasMatch())
        return QKeySequence::fromString(m.captured(1) == QLatin1String("Esc") ? QStringLiteral("Esc") : m.captured(1));
    if (text.compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0)
        return QKeySequence(Qt::Key_Escape);
    return {};
}

void BindCaptionKeys(QWidget* screen)
{
    // Keys already in use on the screen win, as does the first of two buttons naming the same key,
    // because Qt treats a doubled shortcut as ambiguous. The shortcuts made here are children of
    // the screen, so a second call finds them and adds no duplicates.
    QList<QKeySequence> taken;
    for (const QAction* action : screen->findChildren<QAction*>())
        taken += action->shortcuts();
    for (const QShortcut* shortcut : screen->findChildren<QShortcut*>())
        taken += shortcut->key();
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        const QKeySequence key = CaptionKey(button->text());
        if (key.isEmpty() || taken.contains(key))
            continue;
        taken += key;
        auto* shortcut = new QShortcut(key, screen);
        shortcut->setContext(Qt::WindowShortcut);
        // With the button as context object, the connection ends when the button is destroyed and
        // the captured pointer is not used after that.
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && button->isVisible())
                button->click();
        });
    }
}

bool IsEnterPress(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Enter on the number pad carries KeypadModifier, so that one is ignored; Enter with
        // Shift, Ctrl or Alt is passed on untouched.
        if (!IsEnterPress(event) || (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // A default or auto-default button presses itself already.
        if (!button || !button->isEnabled() || !button->hasFocus() || button->autoDefault() || button->isDefault())
            return false;
        button->click();
        // Returning true consumes the key press, so neither the button nor its dialog handles it
        // again.
        return true;
    }
};

} // namespace

QObject* LetEnterPressFocusedButtons(QCoreApplication* app)
{
    // Repeated calls share one filter. The QPointer clears itself when the application deletes the
    // filter, so a later application object gets a new one.
    static QPointer<EnterPressesButton> installed;
    if (!installed) {
        installed = new EnterPressesButton(app);
        app->installEventFilter(installed);
    }
    return installed;
}
