/*
 * One dialog class serves five search lists, with a table of settings for what differs between
 * them. build() reads all the rows once, and typing then filters that copy without going back to
 * the database. A click, double-click or Enter, depending on the form, ends in pick(), which
 * writes the row's values into the LookupVariables shared with the caller and closes the dialog.
 * showLookup wraps this in a modal call, and openWithF3 ties that call to a text box, copying the
 * picked value into it.
 */
#include "masters/ui/lookup.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "masters/ui/formparts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace masters::ui {

namespace {

using Form = Lookup::Form;

// What the close button does to the client already chosen: ClearsClient empties it, Keeps leaves
// it, and None means the form has no such button.
enum class Close { ClearsClient, Keeps, None };

// One form's settings. The column numbers used in pick() depend on the same column order as
// `twips`.
struct Config {
    const char* name;
    const char* caption;
    const char* searchLabel;
    masters::LookupKind kind;
    bool blankColumnPick; // a click in the blank first column picks; else a double-click or Enter
    bool capitals;        // the search box takes capitals, and Enter moves on to the list
    Close close;
    std::vector<int> twips; // column widths
};

// The form's value is the index into the table, so the rows must stand in the order of Form's
// enumerators, and a new form needs a row here and a case in pick() and pickedValue().
const Config& configOf(Form form)
{
    using K = masters::LookupKind;
    static const Config configs[] = {
        {"clienthelp", "Client List", "Search", K::Client, true, false, Close::ClearsClient, {200, 3200, 1000, 800, 2700}},
        {"conthelp", "Contract Help", "Symbol", K::Contract, false, true, Close::Keeps, {3500}},
        {"inshelp", "Instrument Help", "Search On Symbol", K::Instrument, true, true, Close::Keeps,
         {200, 900, 1400, 1300, 1000, 1200, 1000, 600}},
        {"BRHELP", "Branch List", "Search", K::Branch, true, true, Close::Keeps, {300, 3500}},
        {"symbolhelp", "Symbol Help", "Symbol", K::Symbol, false, true, Close::None, {1500}},
    };
    return configs[int(form)];
}

} // namespace

// Keeps a pointer to the caller's variables, which must therefore outlive the dialog.
Lookup::Lookup(Form form, Con3& con, LookupVariables& vars, QWidget* parent)
    : QDialog(parent)
    , m_form(form)
    , m_vars(&vars)
{
    build(con);
}

// For a caller without shared variables: the picks go into the dialog's own set.
Lookup::Lookup(Form form, Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_form(form)
    , m_vars(&m_ownVars)
{
    build(con);
}

Lookup::~Lookup() = default;

QString Lookup::formName(Form form)
{
    return QLatin1String(configOf(form).name);
}

void Lookup::build(Con3& con)
{
    const Config& config = configOf(m_form);
    setObjectName(QLatin1String(config.name));
    setWindowTitle(QLatin1String(config.caption));

    // Takes the exchange and expiry date from the variables at this moment, so they must be set
    // before the dialog is made. A DbError here leaves the constructor before a widget is created.
    m_source = masters::readLookup(con, config.kind, {m_vars->v_exch, m_vars->v_expdate});

    Text1 = new CapsLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setUpperCase(config.capitals);
    Text1->setEnterMovesFocus(config.capitals);
    auto* label = new QLabel(QLatin1String(config.searchLabel), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setBuddy(Text1);

    list = new GridModel(this);
    QList<GridModel::Column> columns;
    for (const QString& heading : m_source.headings())
        columns.append({heading, deskgrid::CellKind::Plain});
    list->setColumns(columns);
    list->setRows(m_source.rows());
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), list);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The configured width is a minimum: a column already wider keeps its width.
    for (int c = 0; c < int(config.twips.size()); ++c)
        Grid1->setColumnWidth(c, std::max(Grid1->columnWidth(c), deskgrid::twipsToPixels(this, config.twips[std::size_t(c)])));
    // The grid receives Enter before the dialog does, so picking with it has to be caught on the
    // grid.
    Grid1->installEventFilter(this);

    // Stays null for a form without a close button; keyPressEvent goes by that.
    Command1 = nullptr;
    if (config.close != Close::None) {
        Command1 = formButton(QStringLiteral("Command1"), QStringLiteral("&Close"), QStringLiteral("Close"), this);
        connect(Command1, &QPushButton::clicked, this, &Lookup::Command1_Click);
    }

    auto* search = new QHBoxLayout;
    search->addWidget(label);
    search->addWidget(Text1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(Grid1, 1);
    if (Command1)
        layout->addLayout(buttonRow({Command1}));
    setTabOrder(Text1, Grid1);
    int width = 0;
    for (int c = 0; c < list->columnCount(); ++c)
        width += Grid1->columnWidth(c);
    // Wide enough for the columns plus 40 pixels, but at least 320: columns of 200 in total give
    // 320, columns of 600 give 640.
    resize(std::max(320, width + 40), 420);

    connect(Text1, &QLineEdit::textChanged, this, &Lookup::Text1_Change);
    connect(Grid1, &QTableView::clicked, this, [this](const QModelIndex& i) { Grid1_Click(i.row(), i.column()); });
    connect(Grid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { Grid1_DblClick(i.row()); });
}

void Lookup::Text1_Change()
{
    // Filters the full set each time, so rows come back when the text is shortened. Row numbers
    // then refer to the filtered list, which is why pick() reads from `list` and not from
    // m_source.
    list->setRows(m_source.matching(Text1->text()));
}

void Lookup::Grid1_Click(int row, int column)
{
    if (configOf(m_form).blankColumnPick && column == 0)
        pick(row);
}

void Lookup::Grid1_DblClick(int row)
{
    // The counterpart of Grid1_Click: a form picks by one way or the other, so a double-click
    // cannot pick after a click already has.
    if (!configOf(m_form).blankColumnPick)
        pick(row);
}

void Lookup::pick(int row)
{
    // Enter on a grid without a current row arrives here as -1.
    if (row < 0 || row >= list->entryCount())
        return;
    const auto text = [this, row](int column) { return list->value(row, column).toString(); };
    switch (m_form) {
    case Form::clienthelp:
        m_vars->v_clname = text(1);
        m_vars->v_client = text(2);
        break;
    case Form::conthelp:
        m_vars->v_cont = text(0);
        break;
    case Form::inshelp:
        // An instrument is a symbol together with its expiry date, so both are set; the expiry
        // date is also one of the values build() filters by.
        m_vars->V_symbol = text(2);
        m_vars->v_expdate = text(3);
        break;
    case Form::BRHELP:
        m_vars->v_brcode = text(1);
        break;
    case Form::symbolhelp:
        m_vars->V_symbol = text(0);
        break;
    }
    // Set before the dialog closes, so picked() tells a choice from a plain close.
    m_picked = true;
    accept();
}

void Lookup::Command1_Click()
{
    // Closing the client list without a pick means no client, so an earlier choice is dropped. The
    // other forms leave the variables untouched.
    if (configOf(m_form).close == Close::ClearsClient)
        m_vars->v_client.clear();
    reject();
}

void Lookup::keyPressEvent(QKeyEvent* event)
{
    // Esc is the close button's key; a form without one stays open.
    const std::function<void()> close = Command1 ? std::function<void()>([this] { Command1_Click(); }) : nullptr;
    // formKey takes Esc even when `close` is empty, so QDialog does not get to reject a form that
    // has no close button.
    if (!formKey(event, close))
        QDialog::keyPressEvent(event);
}

bool Lookup::eventFilter(QObject* watched, QEvent* event)
{
    // Only for the forms that pick by double-click; in the others Enter goes on to the grid's
    // normal handling.
    if (watched == Grid1 && event->type() == QEvent::KeyPress && !configOf(m_form).blankColumnPick) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick(Grid1->currentIndex().row());
            // Consumed even if no row was picked, so the grid does not act on the key as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool showLookup(Lookup::Form form, Con3& con, LookupVariables& vars, QWidget* parent)
{
    std::unique_ptr<Lookup> lookup;
    try {
        // The dialog has a parent but is owned by this pointer; its destructor takes it off the
        // parent's list, so it is not deleted twice.
        lookup = std::make_unique<Lookup>(form, con, vars, parent);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), parent);
        return false;
    }
    lookup->exec();
    // True only after a pick; false also covers a list that could not be read.
    return lookup->picked();
}

QString pickedValue(Lookup::Form form, const LookupVariables& vars)
{
    switch (form) {
    case Form::clienthelp: return vars.v_client;
    case Form::conthelp: return vars.v_cont;
    // Both forms pick a symbol; the instrument's expiry date has to be read from the variables
    // separately.
    case Form::inshelp:
    case Form::symbolhelp: return vars.V_symbol;
    case Form::BRHELP: return vars.v_brcode;
    }
    return {};
}

namespace {

// F3 in a box opens its lookup.
class F3Opener : public QObject {
public:
    // A child of the box, so it goes when the box goes. The connection and the variables are held
    // by reference and must outlive the box.
    F3Opener(QLineEdit* box, Form form, Con3& con, LookupVariables& vars, std::function<void()> prepare,
             std::function<void()> picked)
        : QObject(box), m_box(box), m_form(form), m_con(con), m_vars(vars), m_prepare(std::move(prepare)),
          m_picked(std::move(picked))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress
            || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F3)
            return false;
        // Runs before the dialog is built, so it can set the exchange or expiry date the list is
        // filtered by.
        if (m_prepare)
            m_prepare();
        // The dialog runs its own event loop, in which the box may be deleted, and this object
        // with it. The local pointer turns null then, and no member is touched afterwards.
        const QPointer<QLineEdit> box = m_box;
        if (showLookup(m_form, m_con, m_vars, box->window()) && box) {
            // Set before m_picked runs, so the callback finds the new value in the box.
            box->setText(pickedValue(m_form, m_vars));
            if (m_picked)
                m_picked();
        }
        // F3 is used up here whether or not something was picked.
        return true;
    }

private:
    QLineEdit* m_box;
    Form m_form;
    Con3& m_con;
    LookupVariables& m_vars;
    std::function<void()> m_prepare;
    std::function<void()> m_picked;
};

} // namespace

void openWithF3(QLineEdit* box, Lookup::Form form, Con3& con, LookupVariables& vars, std::function<void()> prepare,
                std::function<void()> picked)
{
    // Not leaked: the box owns it. If called twice for one box, the later filter runs first and
    // keeps F3 from the earlier one.
    new F3Opener(box, form, con, vars, std::move(prepare), std::move(picked));
}

} // namespace masters::ui
