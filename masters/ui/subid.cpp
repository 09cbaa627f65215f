/*
 * Lists, saves and deletes SUBID rows through listSubIds, saveSubId and deleteSubIds. The grid is
 * loaded by fill(), without an exchange when the form is built, then for the chosen one when focus
 * leaves Combo1. Save and delete read the same four boxes, go through holdRefreshForWrite before
 * they write, and end in REF(), which empties the text boxes; on a DbError the message is shown
 * and the typed text stays.
 */
#include "masters/ui/subid.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/messages.h"
#include "masters/subids.h"
#include "masters/ui/formparts.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using masters::ui::formButton;
using masters::ui::named;

subid::subid(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("subid"));
    setWindowTitle(QStringLiteral("Client Wise User Id"));
    Combo1 = named(new QComboBox(this), "Combo1");
    Combo1->addItems({QStringLiteral("MCX"), QStringLiteral("NCDEX")});
    Combo1->setCurrentIndex(-1);
    Text1 = named(new QLineEdit(this), "Text1");
    Text4 = named(new CapsLineEdit(this), "Text4");
    Text4->setEnterMovesFocus(true);
    Text2 = named(new CapsLineEdit(this), "Text2");
    Text2->setEnterMovesFocus(true);
    Command1 = formButton(QStringLiteral("Command1"), QString(), QStringLiteral("Client Help"), this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Text3 = named(new QLineEdit(this), "Text3");
    Text3->setReadOnly(true);
    Text3->setMinimumWidth(Text3->fontMetrics().averageCharWidth() * 30);
    list = new GridModel(this);
    list->setColumns({{QStringLiteral("User Id")}, {QStringLiteral("Client Id")}, {QStringLiteral("A/C Code")}});
    list->setStartRows(1);
    grid1 = makeGridView(this, QStringLiteral("grid1"), list);
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("&Save(F2)"), QString(), this);
    Command3 = formButton(QStringLiteral("Command3"), QStringLiteral("Delete(Ctrl+D)"), QString(), this);
    Command4 = formButton(QStringLiteral("Command4"), QStringLiteral("&Refresh "), QString(), this);
    Command5 = formButton(QStringLiteral("Command5"), QStringLiteral("&Exit(Esc)"), QString(), this);

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Exchange"), this), 0, 0);
    boxes->addWidget(Combo1, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("User Id"), this), 1, 0);
    boxes->addWidget(Text1, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Code"), this), 2, 0);
    boxes->addWidget(Text4, 2, 1);
    boxes->addWidget(new QLabel(QStringLiteral("A/C Code"), this), 3, 0);
    boxes->addWidget(Text2, 3, 1);
    boxes->addWidget(Command1, 3, 2);
    boxes->addWidget(Text3, 3, 3);
    // Column 4 holds no widget: it takes the spare width, so the boxes keep to the left.
    boxes->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(grid1, 1);
    layout->addLayout(buttonRow({Command2, Command3, Command4, Command5}));
    resize(640, 460);

    Combo1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &subid::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &subid::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &subid::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &subid::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &subid::Command5_Click);
    // Last, because fill() needs the list model and uses the dialog as parent of an error message.
    Form_Load();
}

void subid::Form_Load()
{
    fill(std::nullopt);
}

void subid::fill(const std::optional<QString>& exchange)
{
    // Emptied before the query, so a failed load leaves no rows of the exchange shown before.
    list->clearRows();
    try {
        list->setRows(masters::listSubIds(m_con, exchange));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

// Leaves Combo1 and the grid as they are, so several ids can be entered for one exchange.
void subid::REF()
{
    Text1->clear();
    Text2->clear();
    Text3->clear();
    Text4->clear();
}

void subid::Combo1_LostFocus()
{
    fill(Combo1->currentText());
}

void subid::Command1_Click()
{
    masters::ui::showLookup(masters::ui::Lookup::Form::clienthelp, m_con, m_lookup, this);
    // m_lookup is a member and keeps its values between clicks; what it holds when showLookup
    // returns replaces both boxes, typed text included.
    Text2->setText(m_lookup.v_client);
    Text3->setText(m_lookup.v_clname);
}

void subid::Command2_Click()
{
    // The values go by position, so the order must match the fields of SubIdSave. Trimming serves
    // the test alone: a user id of two blanks ends the save without a message, while " U1" is
    // passed on with its blank.
    const masters::SubIdSave save{Combo1->currentText(), Text1->text(), Text4->text(), Text2->text()};
    if (save.exchange.isEmpty() || save.userId.trimmed().isEmpty() || save.code.trimmed().isEmpty()
        || save.clientId.trimmed().isEmpty())
        return;
    // Asked for once the boxes are known to be filled, and kept in scope through the write; an
    // empty hold ends the save with nothing written.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the id"));
    if (!hold)
        return;
    try {
        masters::saveSubId(m_con, save);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Successfully Updated"));
    REF();
}

void subid::Command3_Click()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("delete the id"));
    if (!hold)
        return;
    try {
        masters::deleteSubIds(m_con, {Combo1->currentText(), Text1->text(), Text4->text(), Text2->text()});
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    REF();
}

void subid::Command4_Click()
{
    REF();
}

void subid::Command5_Click()
{
    reject();
}

// The drop-down opening and a switch to another window also send FocusOut, though the user has not
// left the box: without the test of the reason, opening the list would already query for the old
// choice. Leaving by Tab reloads the grid. The event then goes on to the base class, so Combo1
// still handles its own focus change.
bool subid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Combo1 && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Combo1_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}
