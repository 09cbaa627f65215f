/*
 * Edits the single row of parameters through a table that ties each control to its column.
 * buildControls fills that table, fill copies the stored texts into the controls, and
 * Command1_Click gathers them again, checks them and writes them back. Saving does not change the
 * running desk: Command2_Click reads the stored settings afresh, applies them and closes, so edits
 * that were not saved are dropped. The controls must exist before the load, and the event filter
 * adds the keyboard and date rules that the plain widgets lack.
 */
#include "masters/ui/parameter.h"

#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/dates.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "masters/parameterrow.h"
#include "masters/settingsreload.h"
#include "foundation/context/desk.h"
#include "foundation/context/ui/deskcontext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace masters;

namespace {

// Entries are matched with letter case, so a stored "y" is not taken for "Y" but shown as an extra
// entry.
const QStringList YesNo{"Y", "N"};

// Gives "1" to "10", with "0.5" in front when withHalf is true: 11 entries instead of 10. The
// entries are compared as text, so a stored "5" finds its entry while "5.0" would be added as a
// new one.
QStringList minuteEntries(bool withHalf)
{
    QStringList entries;
    if (withHalf)
        entries << "0.5";
    for (int m = 1; m <= 10; ++m)
        entries << QString::number(m);
    return entries;
}

QStringList tradeFilters()
{
    return {FileFilter("Trade Files", {"txt"}), FileFilter("Trade Files", {"csv"}), FileFilter("All Files")};
}

QStringList rateFilters()
{
    return {FileFilter("Rate Files", {"txt"}), FileFilter("Rate Files", {"csv"}), FileFilter("All Files")};
}

// Shows the stored text in a list: its entry, no choice for an empty text,
// and a value that is not an entry is added, so that it is seen and a Save
// keeps it.
void selectEntry(QComboBox* list, const QString& text)
{
    if (text.isEmpty()) {
        list->setCurrentIndex(-1);
        return;
    }
    // With the entries "1" to "10" and a stored "15", findText gives -1, the text is appended, and
    // the index becomes 11 - 1 = 10.
    int i = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) {
        list->addItem(text);
        i = list->count() - 1;
    }
    list->setCurrentIndex(i);
}

// The unchecked cast is sound only while m_columns holds nothing but line edits and combo boxes;
// another kind of control needs a branch of its own here and in fill. A list without a choice
// gives an empty text, which selectEntry turns back into no choice on the next load.
QString textOf(const QWidget* control)
{
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    return static_cast<const QComboBox*>(control)->currentText();
}

} // namespace

// The order matters: Form_Load walks m_columns, which buildControls fills. An exception from
// reading the row leaves the constructor, so no half-loaded screen is ever shown.
Parameter::Parameter(DeskContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName("Parameter");
    setWindowTitle("Parameters");
    buildControls();
    Form_Load();
}

// Makes the controls and their connections but loads no values. The local helpers place a control
// and enter it in m_columns in one step, so a control made through them is loaded and saved with
// no further code.
void Parameter::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    QMenu* options = bar->addMenu("&Options");
    options->setObjectName("m_option");
    m_save = options->addAction("Save");
    m_save->setObjectName("m_save");
    // As a shortcut of the action, F9 works wherever the focus is in the window, so a save can
    // start before a box has lost the focus.
    m_save->setShortcut(Qt::Key_F9);
    m_exit = options->addAction("Exit");
    m_exit->setObjectName("m_exit");
    layout->setMenuBar(bar);

    auto* halves = new QHBoxLayout;
    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    halves->addLayout(left);
    halves->addSpacing(24);
    halves->addLayout(right);
    halves->addStretch();
    layout->addLayout(halves);

    // Controls are made in the screen's order, which is also the Tab order.
    QGridLayout* grid = left;
    // The helpers capture grid and rows by reference. Pointing these two at the other half later
    // sends all further controls there, each half keeping its own row count.
    int leftRows = 0;
    int rightRows = 0;
    int* rows = &leftRows;
    // Returns the row the caption was put in and moves the count on, so it must be called exactly
    // once for each control.
    auto label = [&](const QString& caption) {
        grid->addWidget(new QLabel(caption, this), *rows, 0);
        return (*rows)++;
    };
    auto textBox = [&](const char* name, const QString& caption, int maxLength, const char* column,
                       bool capitals = false) -> QLineEdit* {
        QLineEdit* box = nullptr;
        if (capitals) {
            auto* caps = new CapsLineEdit(this);
            caps->setEnterMovesFocus(true);
            box = caps;
        } else {
            box = new QLineEdit(this);
        }
        box->setObjectName(name);
        // QLineEdit also cuts text set by code to this length, so a limit shorter than the column
        // would shorten a stored value on load and again on Save.
        box->setMaxLength(maxLength);
        // Room for four average characters beyond the limit: a box of 10 is 14 wide.
        box->setFixedWidth(box->fontMetrics().averageCharWidth() * (maxLength + 4));
        grid->addWidget(box, label(caption), 1, Qt::AlignLeft);
        m_columns.emplace_back(box, column);
        return box;
    };
    // A path box keeps the case typed (file names are case-sensitive here)
    // and has its browse button beside it.
    auto pathBox = [&](const char* name, const QString& caption, int maxLength, const char* column,
                       const char* buttonName, QPushButton*& button, bool enterMovesFocus = false) {
        // CapsLineEdit is used even with capitals off, because it offers the move to the next
        // control on Enter.
        auto* box = new CapsLineEdit(this);
        box->setObjectName(name);
        box->setUpperCase(false);
        box->setEnterMovesFocus(enterMovesFocus);
        box->setMaxLength(maxLength);
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 48);
        // The row is kept because the box and its button share it; a second call of label would
        // start a new one.
        const int row = label(caption);
        grid->addWidget(box, row, 1);
        m_columns.emplace_back(box, column);
        // The button goes back through the reference parameter, as the return value is the box.
        button = new QPushButton(this);
        button->setObjectName(buttonName);
        button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        button->setToolTip("Browse File to Import");
        // Push buttons in a QDialog are auto-default, so Enter in a box could otherwise open the
        // file browser.
        button->setAutoDefault(false);
        grid->addWidget(button, row, 2);
        return box;
    };
    auto list = [&](const char* name, const QString& caption, const QStringList& entries, const char* column,
                    const QString& after = {}, QWidget* beside = nullptr) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->addItems(entries);
        // Adding entries to an empty combo box selects the first one. Clearing that keeps an empty
        // column from showing, and then saving, a value nobody chose.
        combo->setCurrentIndex(-1);
        auto* cell = new QHBoxLayout;
        cell->addWidget(combo);
        if (!after.isEmpty())
            cell->addWidget(new QLabel(after, this));
        if (beside)
            cell->addWidget(beside);
        cell->addStretch();
        grid->addLayout(cell, label(caption), 1);
        m_columns.emplace_back(combo, column);
        return combo;
    };

    Text1 = pathBox("Text1", "MCX Trade File Path", 150, "TRADEFILE", "Command3", Command3, true);
    Text6 = pathBox("Text6", "NCDEX Trade File Path", 100, "NTRADEFILE", "Command5", Command5);
    Text2 = pathBox("Text2", "MCX Rate File Path", 100, "RATEFILE", "Command4", Command4, true);
    Text7 = pathBox("Text7", "NCDEX Rate File Path", 100, "NRATEFILE", "Command6", Command6);
    Text11 = pathBox("Text11", "TAVRO Trade File Path", 100, "TTRADEFILE", "Command7", Command7);
    Text10 = pathBox("Text10", "TAVRO Rate File Path", 100, "TRATEFILE", "Command8", Command8);
    Combo1 = list("Combo1", "Trade Import in", minuteEntries(false), "TRADETIME", "Mins");
    Combo2 = list("Combo2", "Rate Import in", minuteEntries(false), "RATETIME", "Mins");
    Combo3 = list("Combo3", "Data Refresh in", minuteEntries(true), "REFTIME", "Mins");
    Text3 = textBox("Text3", "PRO Code", 10, "PROCODE", true);
    Combo10 = list("Combo10", "MCX Active", YesNo, "MCXENABLE");
    Text4 = textBox("Text4", "MCX Member ID", 10, "MEMBERID");
    Combo5 = list("Combo5", "NCDEX Active", YesNo, "NCDEXENABLE");
    Text8 = textBox("Text8", "NCDEX Member ID", 10, "NMEMBERID");
    Combo11 = list("Combo11", "TAVRO Active", YesNo, "TAVROENABLE");
    Text12 = textBox("Text12", "TAVRO Member ID", 10, "TMEMBERID");

    // From here on the helpers fill the right half, starting again at row 0.
    grid = right;
    rows = &rightRows;
    Text5 = textBox("Text5", "Prev. Day Clos. Rate Date", 10, "PCLOSDATE");
    // Made before Combo6 because the list helper puts it in the same cell. It has no column, so it
    // is neither loaded nor saved.
    Label19 = new QLabel(this);
    Label19->setObjectName("Label19");
    QFont bold = Label19->font();
    bold.setBold(true);
    Label19->setFont(bold);
    Combo6 = list("Combo6", "Expo Mgn Calculation", {"1", "2", "3"}, "EXPOMGN_CAL", {}, Label19);
    Text13 = textBox("Text13", "Old Expiry Date", 10, "OLDEXP");
    Text14 = textBox("Text14", "New Expiry Date", 10, "NEWEXP");
    // This list and the next start empty; Form_Load gives them their entries before the row is
    // read.
    Combo12 = list("Combo12", "Add Margin On Net Qty", {}, "ADDMAR_NET");
    Combo13 = list("Combo13", "MCX Trade Other", {}, "MCX_OTHER");
    Combo15 = list("Combo15", "Span Division by", {"1", "2", "3", "4"}, "DIVI_BY");
    Combo9 = list("Combo9", "MCX Rate(New)", {"Y", "N", "I"}, "VANTRO_NEW");
    Combo4 = list("Combo4", "Userid wise Import", YesNo, "USERIDIMP");
    Combo7 = list("Combo7", "CTCL ID", YesNo, "CTCLIDFLAG");
    Combo8 = list("Combo8", "Combined Deposit", YesNo, "COMB_DEP");
    Text9 = textBox("Text9", "Backoffice Link Name", 10, "COM_LINK", true);
    Combo14 = list("Combo14", "Broad Cast Rate", YesNo, "BR_RATE");
    Combo16 = list("Combo16", "Double Span Hashing", YesNo, "MULTI_BY");
    Combo17 = list("Combo17", "Real Time Financial", YesNo, "REALTIMEFINANCIAL");
    Combo18 = list("Combo18", "NCDEX Hash Position", YesNo, "NCDEX_SPREAD");

    Command1 = new QPushButton("Save(F9)", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Exit(Esc)", this);
    Command2->setObjectName("Command2");
    // Keeps Enter in a box from pressing Save or Exit.
    for (QPushButton* b : {Command1, Command2})
        b->setAutoDefault(false);
    auto* buttons = buttonRow({Command1, Command2});
    layout->addLayout(buttons);

    // The filter lets Enter move on from these two lists, which have no such setting of their own
    // as CapsLineEdit has.
    for (QComboBox* combo : {Combo1, Combo2})
        combo->installEventFilter(this);
    // The filter watches these for the loss of focus, when the typed date is checked.
    for (QLineEdit* date : {Text5, Text13, Text14})
        date->installEventFilter(this);

    connect(Command1, &QPushButton::clicked, this, &Parameter::Command1_Click);
    connect(m_save, &QAction::triggered, this, &Parameter::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Parameter::Command2_Click);
    connect(m_exit, &QAction::triggered, this, &Parameter::Command2_Click);
    // Connected before the row is loaded, so the label already follows the choice that fill makes.
    connect(Combo6, &QComboBox::currentIndexChanged, this, &Parameter::Combo6_Click);
    const QString tradeTitle = "Select Trade File To Import";
    const QString closingTitle = "Select Closing File To Import";
    // The title is a local and is copied into the lambda; the box is reached through this when the
    // button is clicked.
    connect(Command3, &QPushButton::clicked, this, [=, this] { browse(Text1, tradeTitle, tradeFilters()); });
    connect(Command5, &QPushButton::clicked, this, [=, this] { browse(Text6, tradeTitle, tradeFilters()); });
    connect(Command4, &QPushButton::clicked, this, [=, this] { browse(Text2, closingTitle, tradeFilters()); });
    connect(Command6, &QPushButton::clicked, this, [=, this] { browse(Text7, closingTitle, tradeFilters()); });
    connect(Command7, &QPushButton::clicked, this, [=, this] { browse(Text11, closingTitle, tradeFilters()); });
    connect(Command8, &QPushButton::clicked, this, [=, this] { browse(Text10, closingTitle, rateFilters()); });
}

// The entries must be in before fill runs. Otherwise a stored "N" would be added as a value of its
// own, and the later entries would make the list N, Y, N with the choice cleared.
void Parameter::Form_Load()
{
    Combo12->addItems(YesNo);
    Combo13->addItems(YesNo);
    Combo12->setCurrentIndex(-1);
    Combo13->setCurrentIndex(-1);
    fill();
    refreshStatistics();
}

void Parameter::fill()
{
    const ParameterTexts texts = ReadParameterTexts(m_context.connection());
    for (const auto& [control, column] : m_columns) {
        const QString text = texts.value(column);
        if (auto* box = qobject_cast<QLineEdit*>(control))
            box->setText(text);
        else
            selectEntry(static_cast<QComboBox*>(control), text);
    }
    // The signal comes only when the index changes. A list that stays at -1 sends none, so the
    // label is set here in every case.
    Combo6_Click();
}

// Fresh optimiser statistics for the tables the refresh cycle reads most.
// A failure (another desk holding the database, say) is shown, and the
// screen opens all the same: its row was read.
void Parameter::refreshStatistics()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The first failure ends the loop, so the tables after it keep their old statistics.
        for (const char* table : {"COTRNMAST", "CODAILYPRICE", "NETPOS"})
            m_context.connection().exec(QStringLiteral("ANALYZE %1").arg(QLatin1String(table)));
    } catch (const std::exception& e) {
        // The constructor is still running and this dialog is not yet on show, so the message is
        // placed over the parent.
        ShowErrMsg(errorText(e), parentWidget());
    }
    // Override cursors form a stack, and this empties it: a wait cursor that a caller set before
    // opening the screen is gone as well.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Finds the control for the column a failed check names. Null means no control has that column,
// and the caller then shows the message without moving the focus.
QWidget* Parameter::controlOf(const QString& column) const
{
    for (const auto& [control, c] : m_columns) {
        if (c == column)
            return control;
    }
    return nullptr;
}

// Saves in a fixed order: tidy the dates, gather the texts, check them, hold the refresh, write.
// Leaving at any step before the write keeps the stored row as it was, and the screen stays open
// with what was typed.
void Parameter::Command1_Click()
{
    // F9 can save while a date box still has the focus: give it the rule
    // the box gets on leaving.
    for (QLineEdit* date : {Text5, Text13, Text14})
        date->setText(dates::normaliseTyped(date->text()));
    ParameterTexts texts;
    // Every column is gathered, changed or not, so the check and the write see the whole row.
    for (const auto& [control, column] : m_columns)
        texts[column] = textOf(control);

    if (const auto problem = CheckParameterTexts(texts)) {
        messages::info(this, "Validate", problem->message);
        if (QWidget* control = controlOf(problem->column)) {
            control->setFocus();
            if (auto* box = qobject_cast<QLineEdit*>(control))
                SelectAllText(box);
        }
        return;
    }
    // Asked for only after the check has passed, so a rejected entry does not disturb the refresh.
    // The result is a named local and so lasts through the write and the messages; without it
    // nothing is written.
    const auto hold = holdRefreshForWrite(this, m_context.refreshForWrites(), QStringLiteral("save the parameters"));
    if (!hold)
        return;
    try {
        SaveParameterTexts(m_context.connection(), texts);
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    messages::info(this, "Message", "Parameters Updated Successfully");
    // Comes after the write on purpose: a back-office link name that is not among the configured
    // ones earns a warning but does not stop the save.
    if (const auto notice = UnknownLinkNotice(texts, ConnectionSettings::backOfficeLinkNames()))
        messages::show(this, QMessageBox::Warning, "Information", *notice);
}

void Parameter::Command2_Click()
{
    try {
        // Works from the stored row and the desk's current settings, not from the controls. The
        // whole result is read before any of it is applied.
        const ReloadedSettings r = ReadSettingsAgain(m_context.connection(), m_context.desk().settings);
        m_context.applyReloadedSettings(r.settings, r.RealtimeFinancial, r.RefTime);
    } catch (const std::exception& e) {
        // The settings in force stay as they were; the screen stays open so
        // that the stored row can be put right.
        ShowErrMsg(errorText(e), this);
        return;
    }
    // Reached only when the reload succeeded.
    close();
}

// Puts the chosen method into words: "2" shows "SymbolExpiry wise". No choice, or a stored value
// outside 1 to 3, leaves the label blank.
void Parameter::Combo6_Click()
{
    const QString method = Combo6->currentText();
    Label19->setText(method == QLatin1String("1")   ? QStringLiteral("Symbol wise")
                     : method == QLatin1String("2") ? QStringLiteral("SymbolExpiry wise")
                     : method == QLatin1String("3") ? QStringLiteral("Client wise")
                                                    : QString());
}

void Parameter::browse(QLineEdit* box, const QString& title, const QStringList& filters)
{
    // The current path is passed along with the filters. An empty answer leaves the box unchanged,
    // so a path cannot be cleared this way.
    const QString chosen = BrowseForFile(this, title, filters, box->text());
    if (!chosen.isEmpty())
        box->setText(chosen);
}

void Parameter::keyPressEvent(QKeyEvent* event)
{
    // Esc presses Exit, which reloads; the close box closes without it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog's own handling of Esc would close the window without the reload. Going through
        // Exit also means that Esc leaves the screen open when the reload fails.
        Command2_Click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Parameter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == Combo1 || watched == Combo2)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // True ends the event here, so neither the list nor the dialog acts on the same Enter.
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut
        && (watched == Text5 || watched == Text13 || watched == Text14)) {
        // Leaving the box, not the window: switching to another window is
        // no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the box's context menu gives the popup reason, and a half-typed date must not be
        // checked at that moment. The event then goes on to the base class and is not swallowed,
        // so the box still does its own focus handling.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            DateBoxCheck(static_cast<QLineEdit*>(watched));
    }
    return QDialog::eventFilter(watched, event);
}
