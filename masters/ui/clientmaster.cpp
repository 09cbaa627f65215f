/*
 * Shows the clients in a filtered list beside a set of edit boxes for one of them, and saves what
 * the boxes hold. ShowClientList reads all clients into m_clients, and showFiltered passes those
 * matching the chosen option and the search text to the grid model. Typing a search filters the
 * clients already read, while clicking an option that is connected reads them again first. A
 * client reaches the boxes through Text1_LostFocus, whether its code was typed or its row
 * double-clicked. Command1_Click sends the boxes to saveClient, then either puts the cursor in the
 * refused box or empties the boxes and reloads the list.
 */
#include "masters/ui/clientmaster.h"

#include "foundation/con3.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/messages.h"
#include "masters/ui/formparts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace masters;
using masters::ui::formButton;
using masters::ui::named;

namespace {

constexpr int kListStartRows = 12;

} // namespace

// The controls come first because ShowClientList needs the option buttons, the search box and the
// list model.
ClientMaster::ClientMaster(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("ClientMaster"));
    setWindowTitle(QStringLiteral("Client Master"));
    buildControls();
    ShowClientList();
}

void ClientMaster::buildControls()
{
    const auto box = [this](const char* name) { return named(new QLineEdit(this), name); };
    // Qt's default tab order is the order of creation, so the boxes are made in the order of the
    // rows below: Text11 comes right after Text3, not after Text10.
    Text1 = box("Text1");
    Combo1 = named(new QComboBox(this), "Combo1");
    Combo1->setEditable(true);
    // A status other than the two offered can be typed and is saved as typed, but it is not added
    // to the choices.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems({QStringLiteral("ACTIVE"), QStringLiteral("INACTIVE")});
    // Adding items selects the first one, so without this a blank form would already read ACTIVE.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    Text2 = box("Text2");
    Text3 = box("Text3");
    Text11 = box("Text11");
    Text4 = box("Text4");
    Text5 = box("Text5");
    Text6 = box("Text6");
    Text8 = box("Text8");
    Text9 = box("Text9");
    Text10 = box("Text10");
    Text2->setMinimumWidth(Text2->fontMetrics().averageCharWidth() * 36);

    auto* boxes = new QGridLayout;
    int row = 0;
    // Each call fills one grid row and moves the shared counter on, so the order of the calls is
    // the order on screen. A unit, when given, goes into a third column.
    const auto addRow = [&](const QString& caption, QWidget* control, const QString& unit = {}) {
        boxes->addWidget(new QLabel(caption, this), row, 0);
        boxes->addWidget(control, row, 1);
        if (!unit.isEmpty())
            boxes->addWidget(new QLabel(unit, this), row, 2);
        ++row;
    };
    addRow(QStringLiteral("CLIENT CODE*"), Text1);
    addRow(QStringLiteral("STATUS"), Combo1);
    addRow(QStringLiteral("CLIENT NAME*"), Text2);
    addRow(QStringLiteral("BRANCH*"), Text3);
    addRow(QStringLiteral("SUB-BRANCH"), Text11);
    addRow(QStringLiteral("GROUP CLIENT"), Text4);
    addRow(QStringLiteral("EMAIL ID"), Text5);
    addRow(QStringLiteral("MOBILE NO"), Text6);
    addRow(QStringLiteral("Margin Exceed Limit"), Text8, QStringLiteral("%"));
    addRow(QStringLiteral("Exposure Margin"), Text9, QStringLiteral("%"));
    addRow(QStringLiteral("TRX. Charg."), Text10, QStringLiteral("%"));

    Command1 = formButton(QStringLiteral("Command1"), QStringLiteral("Save (F9)"), QStringLiteral("Save"), this);
    Command3 = formButton(QStringLiteral("Command3"), QStringLiteral("Delete"), QString(), this);
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("Exit (Esc)"), QStringLiteral("Close"), this);
    auto* left = new QVBoxLayout;
    left->addLayout(boxes);
    left->addWidget(new QLabel(QStringLiteral("* Mandatory Fields"), this));
    left->addLayout(buttonRow({Command1, Command3, Command2}));
    left->addStretch();

    Text7 = box("Text7");
    auto* options = new QGroupBox(this);
    auto* optionLayout = new QGridLayout(options);
    auto* group = new QButtonGroup(this);
    // Makes one option button at row r, column c and puts it in the group that allows a single
    // choice. The object name and the caption come from the caller.
    const auto option = [&](const char* name, const char* caption, int r, int c) {
        auto* b = named(new QRadioButton(QLatin1String(caption), options), name);
        group->addButton(b);
        optionLayout->addWidget(b, r, c);
        return b;
    };
    Option1 = option("Option1", "Without Branch", 0, 0);
    Option2 = option("Option2", "Without Group", 0, 1);
    Option4 = option("Option4", "Without Sub-Branch", 0, 2);
    Option3 = option("Option3", "All", 0, 3);
    Option5 = option("Option5", "Branch", 1, 0);
    Option6 = option("Option6", "Sub Branch", 1, 1);
    Option7 = option("Option7", "Client Name", 1, 2);
    // "All" is the starting filter. Setting it in code sends no clicked signal, so nothing is read
    // at this point.
    Option3->setChecked(true);

    list = new GridModel(this);
    // The columns have to stand in the order in which ClientList delivers its fields, since rows
    // are handed over whole and Grid1_DblClick finds the code by its ClientList column.
    list->setColumns({{QStringLiteral("Code")}, {QStringLiteral("Name")}, {QStringLiteral("Branch")},
                      {QStringLiteral("Group")}, {QStringLiteral("Mobile")}, {QStringLiteral("E-Mail")},
                      {QStringLiteral("Status")}, {QStringLiteral("Sub-Branch")}});
    list->setStartRows(kListStartRows);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), list);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column 1, counted from 0, is the name, which gets room for about 30 characters.
    Grid1->setColumnWidth(1, Grid1->fontMetrics().averageCharWidth() * 30);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Search"), this));
    search->addWidget(Text7, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(search);
    right->addWidget(options);
    right->addWidget(Grid1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    // The list side takes the extra width when the dialog is enlarged; the edit boxes keep theirs.
    layout->addLayout(right, 1);
    resize(1280, 560);

    Text1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &ClientMaster::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ClientMaster::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ClientMaster::Command3_Click);
    // Each change of the text filters again, including one made by code through setText.
    connect(Text7, &QLineEdit::textChanged, this, &ClientMaster::Text7_Change);
    connect(Grid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { Grid1_DblClick(i.row()); });
    // "Without Sub-Branch" takes effect at the next change of the search text.
    for (QRadioButton* b : {Option1, Option2, Option3, Option5, Option6, Option7})
        connect(b, &QRadioButton::clicked, this, &ClientMaster::Option_Click);
}

// At most one button is checked, so the order of the tests does not matter. "All" has no test of
// its own: it is the result when none of the others is checked.
ClientFilter ClientMaster::filter() const
{
    if (Option1->isChecked())
        return ClientFilter::WithoutBranch;
    if (Option2->isChecked())
        return ClientFilter::WithoutGroup;
    if (Option4->isChecked())
        return ClientFilter::WithoutSubBranch;
    if (Option5->isChecked())
        return ClientFilter::Branch;
    if (Option6->isChecked())
        return ClientFilter::SubBranch;
    if (Option7->isChecked())
        return ClientFilter::ClientName;
    return ClientFilter::All;
}

// If the read throws, the assignment never happens, so m_clients and the grid keep the earlier
// list.
void ClientMaster::ShowClientList()
{
    m_clients = ClientList(readClientList(m_con));
    showFiltered();
}

// Works on the clients in memory and does not touch the database, so it is cheap enough to run at
// each keystroke.
void ClientMaster::showFiltered()
{
    list->setRows(m_clients.matching(filter(), Text7->text()));
}

void ClientMaster::Text7_Change()
{
    showFiltered();
}

// Reading again also brings in changes made elsewhere since the last read. The error is caught
// here because this runs from a Qt signal, and exceptions must not pass through Qt's event loop.
void ClientMaster::Option_Click()
{
    try {
        ShowClientList();
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

void ClientMaster::REF()
{
    for (QLineEdit* b : {Text2, Text3, Text4, Text5, Text6, Text9, Text10, Text11})
        b->clear();
    // The status box is editable and is saved from its text, so both the choice and the text are
    // emptied.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
}

// Loads the client whose code stands in Text1, overwriting what the other boxes hold. It also runs
// when the code was not changed, so edits not yet saved are replaced by the stored values once the
// cursor passes through the code box.
void ClientMaster::Text1_LostFocus()
{
    if (Text1->text().isEmpty())
        return;
    // Codes are looked up in capitals: "ab12" becomes "AB12" in the box, and the same text is
    // later read from there by the save.
    Text1->setText(Text1->text().toUpper());
    std::optional<ClientRecord> client;
    try {
        client = loadClient(m_con, Text1->text());
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // An unknown code keeps the boxes: the details can be saved under it.
    if (!client)
        return;
    Text2->setText(client->name);
    Text3->setText(client->branch);
    Text4->setText(client->group);
    Text5->setText(client->email);
    Text6->setText(client->mobile);
    Text8->setText(client->limit);
    Text9->setText(client->exposure);
    // Set as text, not by index, so a stored status outside the two choices is shown as it is.
    Combo1->setEditText(client->status);
    Text10->setText(client->charge);
    Text11->setText(client->subBranch);
}

// Setting the text does not move the focus, so the loading step is called directly. A row without
// a code loads nothing.
void ClientMaster::Grid1_DblClick(int row)
{
    const QString code = list->text(row, ClientList::Code);
    if (code.isEmpty())
        return;
    Text1->setText(code);
    Text1_LostFocus();
}

// Maps a refusal to the control where the cursor should go. There is no default case, so compilers
// that check switches over enums can report a new Box value; the last return covers a value
// outside the enum.
QWidget* ClientMaster::boxOf(ClientRefusal::Box box) const
{
    using Box = ClientRefusal::Box;
    switch (box) {
    case Box::Code: return Text1;
    case Box::Status: return Combo1;
    case Box::Name: return Text2;
    case Box::Branch: return Text3;
    case Box::SubBranch: return Text11;
    case Box::Group: return Text4;
    case Box::Email: return Text5;
    case Box::Mobile: return Text6;
    case Box::Limit: return Text8;
    case Box::Exposure: return Text9;
    case Box::Charge: return Text10;
    }
    return Text1;
}

// Saves the boxes as they stand; the rules on their contents are applied by saveClient, which
// either returns a refusal or has saved. After a refusal or a database error the boxes keep what
// was typed, so it can be corrected and saved again.
void ClientMaster::Command1_Click()
{
    // Taken before the boxes are read; without the hold nothing is saved.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the client"));
    if (!hold)
        return;
    ClientEntry entry;
    entry.code = Text1->text();
    entry.status = Combo1->currentText();
    entry.name = Text2->text();
    entry.branch = Text3->text();
    entry.subBranch = Text11->text();
    entry.group = Text4->text();
    entry.email = Text5->text();
    entry.mobile = Text6->text();
    entry.limit = Text8->text();
    entry.exposure = Text9->text();
    entry.charge = Text10->text();
    ClientSaveResult result;
    try {
        result = saveClient(m_con, entry);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    if (result.refusal) {
        messages::info(this, QStringLiteral("Validate"), result.refusal->message);
        boxOf(result.refusal->box)->setFocus();
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Client Master Updated Successfully"));
    REF();
    // The client is already stored at this point. A failed reload gets its own message and leaves
    // the earlier list on screen, without undoing the save.
    try {
        ShowClientList();
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
    // REF leaves the code alone, so it is cleared here, whether or not the list could be read
    // again.
    Text1->clear();
}

// Closes the dialog without saving what is in the boxes.
void ClientMaster::Command2_Click()
{
    reject();
}

void ClientMaster::Command3_Click()
{
    // Clients are never deleted here.
}

void ClientMaster::keyPressEvent(QKeyEvent* event)
{
    // No function key is bound here.
    if (!masters::ui::formKey(event, [this] { Command2_Click(); }))
        QDialog::keyPressEvent(event);
}

bool ClientMaster::eventFilter(QObject* watched, QEvent* event)
{
    // Another window coming forward is not leaving the box.
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Text1_LostFocus();
    }
    // The event is passed on even after it was handled, so the box still does its own work on
    // losing the focus.
    return QDialog::eventFilter(watched, event);
}
