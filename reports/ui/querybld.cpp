/*
 * Shows tables and typed statements in one grid and keeps statements under a name. Table rows and
 * typed text run on the guarded connection, and showResult gives the grid the cursor and a
 * function to run the same statement in another order. Column lists, index lists and saved queries
 * go through m_con. QueryName, QueryOnFile and QuerySaved carry the state of the text between New,
 * Open and Save. The lookup dialog hands its choice back in two strings, which Open reads
 * afterwards.
 */
#include "reports/ui/querybld.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/gridprint.h"
#include "foundation/ui/messages.h"
#include "reports/querybuilder.h"
#include "reports/ui/formparts.h"
#include "reports/ui/querygrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using reports::ui::formButton;
using reports::ui::named;

namespace {

// The Query Window: typed letters become capitals (pasted text stays as it
// is), and Enter ends the line and moves on to the next control.
class QueryTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            QPlainTextEdit::keyPressEvent(event);
            focusNextChild();
            return;
        }
        std::optional<QKeyEvent> capital = capitalKey(*event);
        if (!capital) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        QPlainTextEdit::keyPressEvent(&*capital);
        // The editor handled the copy, but Qt looks at the original to decide whether the key goes
        // on to the parent, so the verdict is carried over.
        event->setAccepted(capital->isAccepted());
    }
};

// The hourglass while a statement runs.
class WaitPointer {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it after an exception too; a copy would restore twice.
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

} // namespace

querybld::querybld(Con3& con, DeskRefresh refresh, std::unique_ptr<GuardedConnection> guarded, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
    , m_guarded(std::move(guarded))
{
    setObjectName(QStringLiteral("querybld"));
    setWindowTitle(QStringLiteral("Query Builder"));
    askQueryName = [](QWidget* parent) -> std::optional<QString> {
        bool ok = false;
        const QString name = QInputDialog::getText(parent, QStringLiteral("Save Query"), QStringLiteral("Enter Query Name"),
                                                   QLineEdit::Normal, QStringLiteral("query1"), &ok);
        return ok ? std::optional<QString>(name) : std::nullopt;
    };
    showQueryHelp = [](queryhelp& help) { help.exec(); };

    menuBar = named(new QMenuBar(this), "menuBar");
    m_query = named(menuBar->addMenu(QStringLiteral("&Query")), "m_query");
    m_new = named(m_query->addAction(QStringLiteral("New")), "m_new");
    m_new->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_open = named(m_query->addAction(QStringLiteral("Open")), "m_open");
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_save = named(m_query->addAction(QStringLiteral("Save")), "m_save");
    m_save->setShortcut(QKeySequence(Qt::Key_F9));
    m_save->setEnabled(false);
    m_run = named(m_query->addAction(QStringLiteral("Run")), "m_run");
    m_run->setShortcut(QKeySequence(Qt::Key_F5));
    m_exit = named(menuBar->addAction(QStringLiteral("&Exit")), "m_exit");
    for (QAction* action : {m_new, m_open, m_save, m_run})
        action->setShortcutContext(Qt::WindowShortcut);
    // Shortcuts of a dialog's own menu bar work through the dialog.
    addActions({m_new, m_open, m_save, m_run});

    Combo1 = named(new QComboBox(this), "Combo1");
    Combo2 = named(new QComboBox(this), "Combo2");
    Combo2->addItems(reports::kSelectionTypes);
    Text1 = named(new QueryTextEdit(this), "Text1");
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setTabChangesFocus(true);
    grid = new QueryGridModel(this);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    Command2 = formButton(this, "Command2", QStringLiteral("Print"));
    Command1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), this), "Command1");
    Command1->setToolTip(QStringLiteral("Exit"));
    // Buttons in a dialog are auto-default, so without this Enter pressed in another control could
    // close the form.
    Command1->setAutoDefault(false);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Tables"), this), 0, 0);
    top->addWidget(Combo1, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Selection Type"), this), 0, 2);
    top->addWidget(Combo2, 0, 3);
    top->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Query Window"), this));
    layout->addWidget(Text1, 1);
    layout->addWidget(Grid1, 3);
    layout->addLayout(buttonRow({Command2, Command1}));
    resize(1000, 700);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Load.
    QueryName.clear();
    QuerySaved = false;
    QueryOnFile = false;
    Combo2->setCurrentText(QStringLiteral("Rows"));
    try {
        Combo1->addItems(reports::queryTables(m_con));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
    // With no table chosen, tabledata returns at once. The combo boxes are connected to activated,
    // which is sent only for a user's choice, so this setup runs no query.
    Combo1->setCurrentIndex(-1);

    connect(Combo1, &QComboBox::activated, this, &querybld::tabledata);
    connect(Combo2, &QComboBox::activated, this, &querybld::tabledata);
    connect(Text1, &QPlainTextEdit::textChanged, this, &querybld::Text1_Change);
    connect(m_new, &QAction::triggered, this, &querybld::m_new_Click);
    connect(m_open, &QAction::triggered, this, &querybld::m_open_Click);
    connect(m_save, &QAction::triggered, this, &querybld::m_save_Click);
    connect(m_run, &QAction::triggered, this, &querybld::m_run_Click);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command2, &QPushButton::clicked, this, &querybld::Command2_Click);
    // Shown after the view has finished the scroll that asked for the rows.
    connect(grid, &QueryGridModel::fetchFailed, this, &querybld::reportFailure, Qt::QueuedConnection);
    Grid_sort();
}

// Members are destroyed before QObject deletes its children, so without this m_guarded would go
// first while the grid still held a cursor on it.
querybld::~querybld()
{
    // The rows on show hold the guarded connection's statement.
    grid->clear();
}

// Runs for text set in code as well: a query loaded by Open counts as unsaved, and clearing the
// window disables Save.
void querybld::Text1_Change()
{
    QuerySaved = false;
    m_save->setEnabled(!Text1->toPlainText().isEmpty());
}

void querybld::Grid_sort()
{
    // Every column sorts by a click on its heading; nothing sorted at first.
    Grid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the indicated column, so the indicator has to be at -1
    // before this line.
    Grid1->setSortingEnabled(true);
    Grid1->horizontalHeader()->setSortIndicatorShown(true);
}

void querybld::reportFailure(const QString& error)
{
    messages::show(this, QMessageBox::NoIcon, messages::applicationTitle(), error);
}

// The old reorder function is dropped before the new rows go in, so no sort during the change can
// run the former statement. The new one holds its own copy of the statement, because the reference
// passed in may be gone when a heading is clicked.
void querybld::showResult(std::unique_ptr<QueryCursor> cursor, const QString& statement)
{
    grid->reorder = {};
    grid->show(std::move(cursor));
    grid->reorder = [this, statement](int column, Qt::SortOrder order) {
        WaitPointer wait;
        return m_guarded->run(reports::orderedStatement(statement, column, order == Qt::AscendingOrder));
    };
    Grid_sort();
    // The width helper is given column numbers from 1, the model from 0: for three columns it gets
    // 1, 2 and 3 with headings 0, 1 and 2.
    for (int c = 0; c < grid->columnCount(); ++c)
        deskgrid::widenToText(Grid1, c + 1, grid->heading(c));
}

// Runs a step under the hourglass; its error, if any, for a box shown once
// the pointer is back.
template <typename Step>
std::optional<QString> failureOf(Step step)
{
    WaitPointer wait;
    try {
        step();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return std::nullopt;
}

// Rows come as a cursor from the guarded connection, columns and indexes as finished lists over
// m_con. A type other than Rows or Columns is taken as indexes, so a new entry in kSelectionTypes
// needs a branch here.
void querybld::tabledata()
{
    const QString table = Combo1->currentText();
    const QString kind = Combo2->currentText();
    if (table.isEmpty() || kind.isEmpty())
        return;
    const auto failure = failureOf([&] {
        if (kind == QLatin1String("Rows")) {
            const QString statement = reports::tableRowsStatement(table);
            showResult(m_guarded->run(statement), statement);
            return;
        }
        const reports::DictionaryRows rows =
            kind == QLatin1String("Columns") ? reports::tableColumns(m_con, table) : reports::tableIndexes(m_con, table);
        grid->showRows(rows.headings, rows.rows);
        Grid_sort();
    });
    if (failure)
        reportFailure(*failure);
}

void querybld::m_run_Click()
{
    const QString text = Text1->toPlainText();
    if (text.isEmpty())
        return;
    // Tested before the text is run. The icon hangs on the exact message, spelling included:
    // rewording it in queryRefusal alone would turn the warning sign into the information sign.
    if (const auto refusal = reports::queryRefusal(text)) {
        // The first test's box carries the exclamation mark, the others the information sign.
        const QMessageBox::Icon icon = refusal->message == QLatin1String("Only Queris Are Allowed")
                                           ? QMessageBox::Warning
                                           : QMessageBox::Information;
        messages::show(this, icon, QStringLiteral("Error"), refusal->message);
        if (refusal->emptiesWindow)
            Text1->clear();
        return;
    }
    if (const auto failure = failureOf([&] { showResult(m_guarded->run(text), text); }))
        reportFailure(*failure);
}

// Asks for a name only if the query has none, and writes last. An early return leaves QuerySaved
// and QueryOnFile as they were; they turn true only after saveQuery has returned.
void querybld::m_save_Click()
{
    const QString text = Text1->toPlainText();
    if (QueryName.isEmpty()) {
        QueryName = askQueryName(this).value_or(QString());
        if (QueryName.isEmpty()) {
            messages::error(this, QStringLiteral("Unable to save Query"));
            return;
        }
    }
    try {
        // On a misfit the test runs again with an empty text, to see whether the name alone is to
        // blame. A fault in the text only therefore keeps the name for the next try.
        if (const auto misfit = reports::savedQueryMisfit(m_con, QueryName, text)) {
            messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"), *misfit);
            // A name too long is asked for again at the next Save.
            if (reports::savedQueryMisfit(m_con, QueryName, QString()))
                QueryName.clear();
            Text1->setFocus();
            return;
        }
        // QueryOnFile is tested first, so a query opened from the list or saved before is replaced
        // without a lookup or a question.
        if (!QueryOnFile && reports::savedQueryExists(m_con, QueryName)
            && !messages::ask(this, QStringLiteral("Confirm"),
                              QStringLiteral("Query: ") + QueryName + QStringLiteral(" already exist! Do you want to replace?")))
            return;
        // Taken after the questions, so it is not held while a box waits for an answer, and kept
        // in a variable so that it lasts through saveQuery.
        const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the query"));
        if (!hold)
            return;
        reports::saveQuery(m_con, QueryName, text);
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    QueryOnFile = true;
    QuerySaved = true;
}

void querybld::m_new_Click()
{
    // Saving has to come before the clearing below, since Save reads both the text and QueryName.
    // With the name emptied, the next Save asks for one.
    if (!QuerySaved && !Text1->toPlainText().isEmpty()
        && messages::ask(this, QStringLiteral("Confirm"), QStringLiteral("Do you want to save current query?")))
        m_save_Click();
    Text1->clear();
    QueryOnFile = false;
    QueryName.clear();
}

void querybld::m_open_Click()
{
    queryhelp help(m_con, this);
    showQueryHelp(help);
    Text1->setPlainText(help.v_query);
    // Taking over the name and flag makes the next Save write back to the same query unasked. With
    // no name picked, both stay as they were.
    if (!help.v_name.isEmpty()) {
        QueryOnFile = true;
        QueryName = help.v_name;
    }
}

void querybld::Command2_Click()
{
    QPrinter printer;
    if (gridprint::askPrinter(printer, this))
        printTo(printer);
}

void querybld::printTo(QPrinter& printer) const
{
    gridprint::print(Grid1, windowTitle(), printer);
}

// ---- queryhelp ----

queryhelp::queryhelp(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("queryhelp"));
    setWindowTitle(QStringLiteral("Query Help"));
    auto* filter = new CapsLineEdit(this);
    filter->setEnterMovesFocus(true);
    Text1 = named<QLineEdit>(filter, "Text1");
    list = new GridModel(this);
    list->setColumns({{QStringLiteral("NAME"), deskgrid::CellKind::Text}, {QStringLiteral("QUERY"), deskgrid::CellKind::Text}});
    DataGrid1 = makeGridView(this, QStringLiteral("DataGrid1"), list);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A twip is 1/1440 inch, so at 96 dots per inch the columns come to about 67 and 333 pixels.
    DataGrid1->setColumnWidth(0, deskgrid::twipsToPixels(DataGrid1, 1000));
    DataGrid1->setColumnWidth(1, deskgrid::twipsToPixels(DataGrid1, 5000));
    DataGrid1->installEventFilter(this);
    Command1 = formButton(this, "Command1", QStringLiteral("Close"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Query Name"), this));
    top->addWidget(Text1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DataGrid1, 1);
    layout->addLayout(buttonRow({Command1}));
    resize(640, 420);

    connect(Text1, &QLineEdit::textChanged, this, &queryhelp::Text1_Change);
    connect(DataGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { pick(index.row()); });
    connect(Command1, &QPushButton::clicked, this, [this] {
        v_name.clear();
        v_query.clear();
        reject();
    });
    // Building the form sends no textChanged, so this call loads the first list.
    Text1_Change();
}

// Queries the database at each change of the filter. Values lie flat, two to a row: row 2 has its
// name at index 4 and its query at 5. If the lookup fails, the former list stays.
void queryhelp::Text1_Change()
{
    try {
        GridRows rows;
        rows.columns = 2;
        for (const reports::SavedQuery& saved : reports::savedQueries(m_con, Text1->text()))
            rows.values.insert(rows.values.end(), {saved.name, saved.query});
        list->setRows(std::move(rows));
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
    }
}

// Ignores a row outside the list, such as the -1 that currentIndex gives with no cell chosen. The
// strings are set before accept, because the caller reads them once the dialog has closed.
void queryhelp::pick(int row)
{
    if (row < 0 || row >= list->entryCount())
        return;
    v_name = list->value(row, 0).toString();
    v_query = list->value(row, 1).toString();
    accept();
}

// Enter in the table picks the current row. Returning true stops the key there, even when pick
// ignored the row, so neither the table nor the dialog acts on it.
bool queryhelp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DataGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick(DataGrid1->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
