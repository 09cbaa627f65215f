/*
 * Edits the branch user ids of one exchange and one record type at a time. The exchange combo, the
 * record-type radio buttons and Text1 together make the key for loading, saving and deleting a
 * record. A record reaches the boxes in two ways: leaving Text1 looks it up by that key, and a
 * double-click in the grid reads it by its row identity. Saving and deleting follow one path: hold
 * the refresh, write, blank the boxes, report, list again. The search buttons and Text10 affect
 * the list alone, not the key.
 */
#include "masters/ui/cruser.h"

#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/gridprint.h"
#include "foundation/ui/messages.h"
#include "masters/ui/formparts.h"
#include "masters/ui/subid.h"
#include "masters/ui/useridhelp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace masters;
using masters::ui::formButton;
using masters::ui::named;

namespace {

constexpr int kListStartRows = 15;
const QString kTitle = QStringLiteral("Branch Id Maintenance");

// Enter in these boxes moves the focus on, so in Text1 it also raises the FocusOut that
// eventFilter turns into a lookup of the typed id.
CapsLineEdit* capsBox(QWidget* parent, const char* name)
{
    auto* box = named(new CapsLineEdit(parent), name);
    box->setEnterMovesFocus(true);
    return box;
}

} // namespace

cruser::cruser(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("cruser"));
    setWindowTitle(kTitle);
    // Nothing in the constructor calls these two, so a caller can replace them once the form is
    // built and before the first print or modal form.
    choosePrinter = gridprint::askPrinter;
    showModal = [](QDialog& form) { form.exec(); };
    // The controls have to exist before the next two calls: BindCaptionKeys is given the finished
    // form, and Form_Load uses Combo1, Text10 and the list model straight away.
    buildControls();
    BindCaptionKeys(this);
    Form_Load();
}

void cruser::buildControls()
{
    auto* bar = new QMenuBar(this);
    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("m_options"));
    // An empty key leaves the action without a shortcut, as for Exit. The handlers take no
    // argument, so the checked flag that triggered() carries is dropped.
    auto item = [this, options](const char* name, const QString& caption, const QKeySequence& key,
                                void (cruser::*handler)()) {
        QAction* action = options->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    item("m_clienthelp", QStringLiteral("Client Help"), QKeySequence(Qt::Key_F3), &cruser::Command1_Click);
    item("m_save", QStringLiteral("Save"), QKeySequence(Qt::Key_F9), &cruser::Command2_Click);
    item("m_delete", QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), &cruser::Command3_Click);
    item("m_print", QStringLiteral("Print"), QKeySequence(Qt::Key_F12), &cruser::Command4_Click);
    item("m_exit", QStringLiteral("Exit"), QKeySequence(), &cruser::Command5_Click);
    m_clientwise = bar->addAction(QStringLiteral("Client Wise Id"));
    m_clientwise->setObjectName(QStringLiteral("m_clientwise"));
    connect(m_clientwise, &QAction::triggered, this, &cruser::ClientWiseId_Click);

    Combo1 = named(new QComboBox(this), "Combo1");
    Combo1->addItems({QStringLiteral("MCX"), QStringLiteral("NCDEX"), QStringLiteral("TAVRO")});

    auto* types = new QGroupBox(this);
    auto* typeGroup = new QButtonGroup(this);
    auto* typeLayout = new QGridLayout(types);
    // Each set of radio buttons gets its own QButtonGroup, which makes it exclusive within itself:
    // picking a search field leaves the record type as it was. The buttons start as children of
    // the dialog and move into their group box when its layout takes them.
    auto option = [this](QButtonGroup* group, const char* name, const char* caption) {
        auto* b = named(new QRadioButton(QLatin1String(caption), this), name);
        group->addButton(b);
        return b;
    };
    Option1 = option(typeGroup, "Option1", "Branch Id");
    Option2 = option(typeGroup, "Option2", "Valid Branch/TM");
    Option3 = option(typeGroup, "Option3", "Prefix In ClientCode");
    Option4 = option(typeGroup, "Option4", "Valid Prefix");
    Option5 = option(typeGroup, "Option5", "Prefix For Margin File");
    typeLayout->addWidget(Option1, 0, 0);
    typeLayout->addWidget(Option2, 0, 1);
    typeLayout->addWidget(Option3, 0, 2);
    typeLayout->addWidget(Option4, 1, 0);
    typeLayout->addWidget(Option5, 1, 1);
    // Branch Id is the starting type. It allows both code boxes, which matches their enabled state
    // at creation, so Option_Click need not run here.
    Option1->setChecked(true);

    Text1 = capsBox(this, "Text1");
    Command6 = formButton(QStringLiteral("Command6"), QString(), QStringLiteral("List"), this);
    Command6->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    Text2 = capsBox(this, "Text2");
    Command1 = formButton(QStringLiteral("Command1"), QString(), QStringLiteral("Client Help"), this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Text3 = named(new QLineEdit(this), "Text3");
    Text3->setReadOnly(true);
    Text3->setMinimumWidth(Text3->fontMetrics().averageCharWidth() * 30);
    Text4 = capsBox(this, "Text4");
    Text5 = named(new QLineEdit(this), "Text5");
    Check1 = named(new QCheckBox(this), "Check1");
    Text6 = named(new QLineEdit(this), "Text6");
    // QLineEdit applies this limit to setText as well as to typing, so a longer CTCL ID loaded
    // from a record shows its first 16 characters.
    Text6->setMaxLength(16);

    auto* search = new QGroupBox(QStringLiteral("Search On"), this);
    auto* searchGroup = new QButtonGroup(this);
    auto* searchLayout = new QHBoxLayout(search);
    Option6 = option(searchGroup, "Option6", "Userid");
    Option7 = option(searchGroup, "Option7", "CLIENTID");
    Option8 = option(searchGroup, "Option8", "PROCLIENT");
    Option9 = option(searchGroup, "Option9", "CTCL");
    Option10 = option(searchGroup, "Option10", "IDNAME");
    for (QRadioButton* b : {Option6, Option7, Option8, Option9, Option10})
        searchLayout->addWidget(b);
    Option6->setChecked(true);
    Text10 = named(new QLineEdit(this), "Text10");

    list = new GridModel(this);
    // The headings follow the order of the Column enum, and the rows are read back by that enum. A
    // column added or moved here must be moved there too, or Grid1_DblClick takes the wrong cell
    // as row identity or CTCL ID.
    list->setColumns({{QStringLiteral("User ID")}, {QStringLiteral("Client ID")}, {QStringLiteral("PROCLIENT")},
                      {QStringLiteral("CTCL ID")}, {QStringLiteral("Exchange")}, {QStringLiteral("IDNAME")},
                      {QStringLiteral("Row")}});
    list->setStartRows(kListStartRows);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), list);
    // Hidden in the view only: the model still holds the row identity, and Grid1_DblClick reads it
    // from there.
    Grid1->setColumnHidden(RowIdColumn, true);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);

    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("&Save(F2)"), QString(), this);
    Command3 = formButton(QStringLiteral("Command3"), QStringLiteral("Delete(Ctrl+D)"), QString(), this);
    Command4 = formButton(QStringLiteral("Command4"), QStringLiteral("&Print(F12)"), QString(), this);
    Command5 = formButton(QStringLiteral("Command5"), QStringLiteral("&Exit(Esc)"), QString(), this);

    auto* boxes = new QGridLayout;
    // `row` is advanced by the last widget of each line. The label, Text1 and Command6 all land on
    // row 2, for example, and only Command6's row++ moves on to row 3.
    int row = 0;
    boxes->addWidget(new QLabel(QStringLiteral("Exchange"), this), row, 0);
    boxes->addWidget(Combo1, row++, 1);
    boxes->addWidget(types, row++, 0, 1, 4);
    boxes->addWidget(new QLabel(QStringLiteral("Branch User Id"), this), row, 0);
    boxes->addWidget(Text1, row, 1);
    boxes->addWidget(Command6, row++, 2, Qt::AlignLeft);
    boxes->addWidget(new QLabel(QStringLiteral("A/C Code"), this), row, 0);
    boxes->addWidget(Text2, row, 1);
    boxes->addWidget(Command1, row, 2, Qt::AlignLeft);
    boxes->addWidget(Text3, row++, 3);
    boxes->addWidget(new QLabel(QStringLiteral("Pro Client Code"), this), row, 0);
    boxes->addWidget(Text4, row++, 1);
    boxes->addWidget(new QLabel(QStringLiteral("ID NAME"), this), row, 0);
    boxes->addWidget(Text5, row++, 1);
    auto* ctcl = new QHBoxLayout;
    ctcl->addWidget(Check1);
    ctcl->addWidget(new QLabel(QStringLiteral("CTCL ID"), this));
    boxes->addLayout(ctcl, row, 0);
    boxes->addWidget(Text6, row++, 1);
    boxes->setColumnStretch(3, 1);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search);
    searchRow->addWidget(new QLabel(QStringLiteral("Search"), this));
    searchRow->addWidget(Text10, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(boxes);
    layout->addLayout(searchRow);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command2, Command3, Command4, Command5}));
    resize(900, 640);

    // Both filters serve eventFilter: Combo1 for its Enter key, Text1 for the loss of focus.
    Combo1->installEventFilter(this);
    Text1->installEventFilter(this);
    // `activated` and `clicked` report what the user does, not setCurrentText or setChecked.
    // Setting the combo or a radio button from code therefore runs no handler, and the caller has
    // to reload or enable things itself.
    connect(Combo1, &QComboBox::activated, this, &cruser::Combo1_Click);
    for (QRadioButton* b : {Option1, Option2, Option3, Option4, Option5})
        connect(b, &QRadioButton::clicked, this, &cruser::Option_Click);
    // textChanged comes with each edit, so each typed character runs a new list query.
    connect(Text10, &QLineEdit::textChanged, this, &cruser::Text10_Change);
    connect(Grid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { Grid1_DblClick(i.row()); });
    connect(Command1, &QPushButton::clicked, this, &cruser::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &cruser::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &cruser::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &cruser::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &cruser::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &cruser::Command6_Click);
}

// Selecting MCX in code does not raise `activated`, so the first list has to be loaded explicitly.
void cruser::Form_Load()
{
    Combo1->setCurrentText(QStringLiteral("MCX"));
    ShowUserID_Detail();
}

// Branch Id has no test of its own: Option1 is what remains when the other four are unchecked, and
// it gives Mapping.
UserIdType cruser::recordType() const
{
    if (Option2->isChecked())
        return UserIdType::ValidUserId;
    if (Option3->isChecked())
        return UserIdType::ClientPrefix;
    if (Option4->isChecked())
        return UserIdType::ValidClientId;
    if (Option5->isChecked())
        return UserIdType::MarginPrefix;
    return UserIdType::Mapping;
}

// Built afresh from the controls at each call, so it reflects what is on screen at that moment.
// The id goes in as typed, without trimming.
UserIdKey cruser::key() const
{
    return {Combo1->currentText(), Text1->text(), recordType()};
}

// Works like recordType(): Option6, Userid, is the fallback when none of the other four is
// checked.
UserIdSearch cruser::searchOn() const
{
    if (Option7->isChecked())
        return UserIdSearch::ClientId;
    if (Option8->isChecked())
        return UserIdSearch::ProClient;
    if (Option9->isChecked())
        return UserIdSearch::Ctcl;
    if (Option10->isChecked())
        return UserIdSearch::IdName;
    return UserIdSearch::UserId;
}

void cruser::ShowUserID_Detail()
{
    // Emptied before the query, so a failed read leaves an empty list under the error message and
    // not the rows of an earlier exchange or search.
    list->clearRows();
    try {
        list->setRows(listUserIds(m_con, Combo1->currentText(), recordType(), searchOn(), Text10->text()));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

// Text1 is left alone on purpose of its callers: showdata blanks the other boxes for an id that is
// not stored yet while the typed id stays. Save and delete clear Text1 themselves, as their last
// step.
void cruser::REF()
{
    Text3->clear();
    Text2->clear();
    Text4->clear();
    Text5->clear();
    Text6->clear();
    Check1->setChecked(false);
}

// Loads the record for the current key into the boxes. The two "valid" types return at once and
// leave the boxes untouched. For the others a missing record means a new id, so the boxes are
// blanked ready for entry.
void cruser::showdata()
{
    const UserIdType type = recordType();
    if (type == UserIdType::ValidUserId || type == UserIdType::ValidClientId)
        return;
    std::optional<UserIdRow> row;
    try {
        row = storedUserId(m_con, key());
        if (!row) {
            REF();
            return;
        }
        Text2->setText(row->clientId.trimmed());
        // What is filled depends on the type: Mapping takes the pro client, the name and the CTCL
        // ID, the client prefix takes the pro client alone, and the margin prefix none of these.
        // The client code above and the client name below are filled for all three.
        if (type == UserIdType::Mapping) {
            Text4->setText(row->proClient.trimmed());
            Text5->setText(row->idName.trimmed());
            Text6->setText(row->ctclId.trimmed());
        } else if (type == UserIdType::ClientPrefix) {
            Text4->setText(row->proClient);
        }
        Text3->setText(GetClientName(m_con, Text2->text().trimmed()));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

// The id in Text1 survives a change of exchange; the boxes below it are blanked because they
// described a record of the exchange chosen before.
void cruser::Combo1_Click()
{
    ShowUserID_Detail();
    REF();
}

// Sets which code boxes the record type can use. Mapping and the client prefix enable both, the
// margin prefix enables Text2 but not Text4, and the two "valid" types empty and disable both, so
// no leftover code goes along with a later save.
void cruser::Option_Click()
{
    const UserIdType type = recordType();
    const bool codes = type == UserIdType::Mapping || type == UserIdType::ClientPrefix || type == UserIdType::MarginPrefix;
    const bool pro = type == UserIdType::Mapping || type == UserIdType::ClientPrefix;
    // The margin prefix keeps the pro-client text in its disabled box.
    if (!codes) {
        Text2->clear();
        Text4->clear();
    }
    Text2->setEnabled(codes);
    Text4->setEnabled(pro);
}

void cruser::Text1_LostFocus()
{
    showdata();
}

void cruser::Text10_Change()
{
    ShowUserID_Detail();
}

// Fills the boxes from a row already read, with the text untrimmed. An empty client code skips the
// name query and blanks the name.
void cruser::fillFrom(const UserIdRow& row)
{
    Text1->setText(row.userId);
    Text2->setText(row.clientId);
    Text4->setText(row.proClient);
    Text6->setText(row.ctclId);
    Text5->setText(row.idName);
    Text3->setText(row.clientId.isEmpty() ? QString() : GetClientName(m_con, row.clientId));
}

void cruser::Grid1_DblClick(int row)
{
    const UserIdType type = recordType();
    if (type != UserIdType::Mapping && type != UserIdType::ValidClientId)
        return;
    // The list supplies just the identity, and the record is read again from the database. A null
    // identity, or a row that has gone since the list was loaded, gives no record: the boxes,
    // Text1 included, are then emptied.
    const QVariant rowId = list->value(row, RowIdColumn);
    const QString ctcl = list->text(row, CtclColumn);
    try {
        const std::optional<UserIdRow> stored =
            rowId.isNull() ? std::nullopt : userIdRowById(m_con, rowId.toLongLong(), Combo1->currentText());
        if (!stored) {
            // The casts give the braced list a single element type; with CapsLineEdit* and
            // QLineEdit* mixed the loop would not compile.
            for (QLineEdit* box : {static_cast<QLineEdit*>(Text1), static_cast<QLineEdit*>(Text2), Text3,
                                   static_cast<QLineEdit*>(Text4), Text6, Text5})
                box->clear();
            return;
        }
        fillFrom(*stored);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // Reached only after a record was loaded. The tick follows the CTCL cell of the list row, read
    // before the query.
    Check1->setChecked(!ctcl.isEmpty());
}

// Both boxes take the values of m_lookup however the lookup ended. m_lookup is a member, so what
// it holds carries over from one lookup to the next.
void cruser::Command1_Click()
{
    masters::ui::showLookup(masters::ui::Lookup::Form::clienthelp, m_con, m_lookup, this);
    Text2->setText(m_lookup.v_client);
    Text3->setText(m_lookup.v_clname);
}

void cruser::Command2_Click()
{
    if (Text1->text().trimmed().isEmpty())
        return;
    // `hold` lives until the handler returns, so the refresh stays held through the write, the
    // message and the reload of the list. When it cannot be had, nothing is written and the boxes
    // keep their content.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the user id"));
    if (!hold)
        return;
    UserIdSave save{key(), Text2->text(), Text4->text(), Text5->text(), Text6->text(), Check1->isChecked()};
    try {
        // A returned text is a refusal, not an error: it is shown as a warning, and the boxes stay
        // filled so that the entry can be corrected and saved again.
        if (const auto refusal = saveUserId(m_con, save)) {
            messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"), *refusal);
            Text1->setFocus();
            return;
        }
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    REF();
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Successfully Updated"));
    ShowUserID_Detail();
    Text1->clear();
}

void cruser::Command3_Click()
{
    // Held to the end of the handler, as in the save. An error returns before REF, so the boxes
    // are blanked only after a delete that went through.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("delete the user id"));
    if (!hold)
        return;
    try {
        deleteUserIds(m_con, {key(), Text2->text(), Text4->text(), Text6->text(), Check1->isChecked()});
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    REF();
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Successfully Deleted"));
    ShowUserID_Detail();
    Text1->clear();
}

// Prints the grid as it stands, with the current search applied, under a title such as "Branch Id
// Maintenance - MCX". Cancelling the printer choice prints nothing.
void cruser::Command4_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kTitle);
    if (!choosePrinter(printer, this))
        return;
    gridprint::print(Grid1, kTitle + QStringLiteral(" - ") + Combo1->currentText(), printer);
}

void cruser::Command5_Click()
{
    reject();
}

void cruser::Command6_Click()
{
    // The form lives on the stack, so showModal must not return before it is closed: a replacement
    // that returned at once would destroy the form while it was showing. The same holds in
    // ClientWiseId_Click.
    useridhelp form(m_con, Combo1->currentText(), recordTypeCode(recordType()), this);
    showModal(form);
}

void cruser::ClientWiseId_Click()
{
    subid form(m_con, m_refresh, this);
    showModal(form);
}

bool cruser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup menu is not leaving the box. Without this test a
        // message box opened while Text1 has the focus would run showdata and overwrite what is
        // being entered.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Text1_LostFocus();
    } else if (watched == Combo1 && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Enter acts as Tab here. Returning true consumes the key, which would otherwise go on
            // to the dialog and could press its default button.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
