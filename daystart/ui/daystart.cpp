/*
 * Shows the beginning-of-day tasks as a grid of rows and runs the ticked ones. The constructor
 * builds the rows, ties the browse buttons to their path boxes and works out the previous working
 * day. Command2_Click checks the inputs, holds the desk's refresh, then runs the steps in a fixed
 * order: data clearing, contract masters, user IDs, deposits, and last the position files. Each
 * step writes its count into the row's records label and its outcome into the row's mark. The
 * short-basis box is shared with the deposit code through a callback, attached in the constructor
 * and detached in the destructor.
 */
#include "daystart/ui/daystart.h"

#include "daystart/daystartsteps.h"
#include "daystart/daywipe.h"
#include "daystart/depositstep.h"
#include "daystart/positionsteps.h"
#include "foundation/con3.h"
#include "foundation/context/desk.h"
#include "foundation/dates.h"
#include "foundation/functions.h"
#include "foundation/workdays.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Returns the pointer it was given, with its own type, so a widget can be created, named and
// assigned in one expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Stays blank until a step reports a count; the minimum width keeps the empty box visible.
QLabel* recordsLabel(QWidget* parent, const char* name)
{
    auto* l = named(new QLabel(parent), name);
    l->setAutoFillBackground(true);
    l->setStyleSheet(QStringLiteral("background-color: white; border: 1px solid gray;"));
    l->setMinimumWidth(60);
    return l;
}

// Hidden until mark() gives it a result, so a row that has not been run shows no outcome.
QLabel* markLabel(QWidget* parent, const char* name)
{
    auto* l = named(new QLabel(parent), name);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(30);
    l->hide();
    return l;
}

const QStringList kCsv{QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*.*)")};
// Lists *.txt files under the CSV caption; the user ID and deposit rows browse with it.
const QStringList kTxtAsCsv{QStringLiteral("CSV Files (*.txt)"), QStringLiteral("All Files (*.*)")};
const QStringList kTxt{QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")};

} // namespace

DayStart::DayStart(Con3& con, const Desk& desk, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent), m_con(con), m_desk(desk), m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("DayStart"));
    setWindowTitle(QStringLiteral("Tasks : Begining of Day"));
    // Columns 0 to 7 take their headings from the list and column 8 is "Ignore Codes". Column 9,
    // used by the position rows for "Append Only", has no heading.
    auto* grid = new QGridLayout;
    int col = 0;
    for (const char* heading : {"File Type", "Import/Process", "File Path", "Browse", "Records", "Sucessful", "BO",
                                "Parameter"})
        grid->addWidget(new QLabel(QString::fromLatin1(heading), this), 0, col++);
    grid->addWidget(new QLabel(QStringLiteral("Ignore Codes"), this), 0, 8);

    int row = 1;
    // Adds one row and fills the caller's widget pointers through the references. A null path,
    // browse button or records name leaves that cell empty. It returns the row just used, so that
    // the caller can place further widgets beside it: the first call returns 1 and leaves row at
    // 2.
    auto addRow = [&](const char* caption, QCheckBox*& tick, const char* tickName, QLineEdit** path, const char* pathName,
                      QPushButton* browseButton, QLabel*& records, const char* recordsName, QLabel*& result,
                      const char* markName) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        tick = named(new QCheckBox(this), tickName);
        // Rows start ticked, so pressing Start at once runs every task.
        tick->setChecked(true);
        grid->addWidget(tick, row, 1);
        if (path) {
            *path = named(new QLineEdit(this), pathName);
            (*path)->setMinimumWidth(260);
            grid->addWidget(*path, row, 2);
        }
        if (browseButton) {
            browseButton->setAutoDefault(false);
            grid->addWidget(browseButton, row, 3);
        }
        if (recordsName) {
            records = recordsLabel(this, recordsName);
            grid->addWidget(records, row, 4);
        }
        result = markLabel(this, markName);
        grid->addWidget(result, row, 5);
        return row++;
    };
    auto button = [this](const char* name, const QString& caption = QStringLiteral("...")) {
        return named(new QPushButton(caption, this), name);
    };
    auto box = [this](const char* name, const char* caption, bool ticked = false) {
        auto* b = named(new QCheckBox(QString::fromLatin1(caption), this), name);
        b->setChecked(ticked);
        return b;
    };
    // The radio buttons share the dialog as parent. Without a button group for each row they would
    // exclude each other across rows, and choosing a deposit layout would clear a position layout.
    auto option = [this](QButtonGroup* group, const char* name, const char* caption, bool selected = false) {
        auto* o = named(new QRadioButton(QString::fromLatin1(caption), this), name);
        o->setChecked(selected);
        group->addButton(o);
        return o;
    };
    // Puts a row's layout choices side by side in the "Parameter" column; the stretch keeps them
    // to the left.
    auto options = [&](int r, std::initializer_list<QRadioButton*> list) {
        auto* h = new QHBoxLayout;
        for (QRadioButton* o : list)
            h->addWidget(o);
        h->addStretch();
        grid->addLayout(h, r, 7);
    };

    // The data refresh row counts no records, but addRow takes that pointer by reference and so
    // needs a variable. With a null records name it is left untouched.
    QLabel* none = nullptr;
    addRow("Data Refresh", Check3, "Check3", nullptr, nullptr, nullptr, none, nullptr, Label37, "Label37");
    auto* Command1 = button("Command1");
    addRow("MCX Contract Master", Check1, "Check1", &Text1, "Text1", Command1, status, "status", Label10, "Label10");
    auto* Command4 = button("Command4");
    addRow("NCDEX Contract Master", Check2, "Check2", &Text2, "Text2", Command4, Label2, "Label2", Label11, "Label11");
    auto* Command12 = button("Command12");
    int r = addRow("User ID Detail", Check11, "Check11", &Text10, "Text10", Command12, Label35, "Label35", Label32,
                   "Label32");
    Check17 = box("Check17", "");
    grid->addWidget(Check17, r, 6);

    auto* Command11 = button("Command11");
    r = addRow("Deposit", Check10, "Check10", &Text9, "Text9", Command11, Label34, "Label34", Label31, "Label31");
    Check14 = box("Check14", "");
    grid->addWidget(Check14, r, 6);
    auto* depositLayout = new QButtonGroup(this);
    Option1 = option(depositLayout, "Option1", "Dovrel", true);
    Option2 = option(depositLayout, "Option2", "Other");
    Check22 = box("Check22", "Short Basis");
    Check18 = box("Check18", "Include Margin", true);
    Check19 = box("Check19", "Add Adjustamt");
    Check20 = box("Check20", "Cash Margin A/C");
    Check21 = box("Check21", "Sec Value");
    options(r, {Option1, Option2});
    {
        // The parameter boxes on the line below, so the screen stays narrow.
        auto* h = new QHBoxLayout;
        for (QWidget* w : std::initializer_list<QWidget*>{Check22, Check18, Check19, Check20, Check21})
            h->addWidget(w);
        h->addStretch();
        grid->addLayout(h, r + 1, 7);
    }
    Text12 = named(new QLineEdit(this), "Text12");
    grid->addWidget(Text12, r, 8);
    Check26 = box("Check26", "Append Only");
    grid->addWidget(Check26, r + 1, 8);
    // The deposit entry takes two grid lines: its row is 5 and the parameter boxes and "Append
    // Only" sit on 6. Without this step the MCX position row would land on 6, on top of them,
    // instead of on 7.
    ++row;

    auto* Command6 = button("Command6");
    r = addRow("MCX Position File", Check5, "Check5", &Text4, "Text4", Command6, Label17, "Label17", Label14, "Label14");
    Check15 = box("Check15", "");
    grid->addWidget(Check15, r, 6);
    auto* mcxLayout = new QButtonGroup(this);
    Option4 = option(mcxLayout, "Option4", "Exchange", true);
    Option3 = option(mcxLayout, "Option3", "Dovrel");
    Option5 = option(mcxLayout, "Option5", "Other");
    options(r, {Option4, Option3, Option5});
    Text13 = named(new QLineEdit(this), "Text13");
    grid->addWidget(Text13, r, 8);
    Check12 = box("Check12", "Append Only");
    grid->addWidget(Check12, r, 9);

    auto* Command5 = button("Command5");
    r = addRow("NCDEX Position File", Check4, "Check4", &Text3, "Text3", Command5, Label16, "Label16", Label13, "Label13");
    Check16 = box("Check16", "");
    grid->addWidget(Check16, r, 6);
    auto* ncdexLayout = new QButtonGroup(this);
    Option7 = option(ncdexLayout, "Option7", "Exchange", true);
    Option8 = option(ncdexLayout, "Option8", "Dovrel");
    Option6 = option(ncdexLayout, "Option6", "Other");
    options(r, {Option7, Option8, Option6});
    Check13 = box("Check13", "Append Only");
    grid->addWidget(Check13, r, 9);

    auto* Command13 = button("Command13");
    r = addRow("TAVRO Position File", Check24, "Check24", &Text11, "Text11", Command13, Label40, "Label40", Label42,
               "Label42");
    // This row offers no back-office source and no choice of layout. The box and the two other
    // radio buttons are created but hidden, which leaves the box unticked and "Dovrel" selected.
    Check25 = box("Check25", "");
    Check25->hide();
    grid->addWidget(Check25, r, 6);
    auto* tavroLayout = new QButtonGroup(this);
    Option9 = option(tavroLayout, "Option9", "Dovrel", true);
    Option10 = option(tavroLayout, "Option10", "Exchange");
    Option11 = option(tavroLayout, "Option11", "Other");
    Option10->hide();
    Option11->hide();
    options(r, {Option9, Option10, Option11});
    Check23 = box("Check23", "Append Only");
    grid->addWidget(Check23, r, 9);

    // Display only: nothing reads these rows but "Select All".
    addRow("MCX Risk Parameter", Check7, "Check7", &Text6, "Text6", button("Command8"), Label23, "Label23", Label20,
           "Label20");
    addRow("NCDEX Risk Parameter", Check6, "Check6", &Text5, "Text5", button("Command7"), Label22, "Label22", Label19,
           "Label19");
    addRow("MCX MG13 ( Prev Day)", Check9, "Check9", &Text8, "Text8", button("Command10"), Label29, "Label29", Label26,
           "Label26");
    addRow("NCDEX MG13 ( Prev Day )", Check8, "Check8", &Text7, "Text7", button("Command9"), Label28, "Label28",
           Label25, "Label25");

    Command14 = button("Command14", QStringLiteral("Select All"));
    Command2 = button("Command2", QStringLiteral("Start (F9)"));
    Command3 = button("Command3", QStringLiteral("Exit(Esc)"));
    // Push buttons in a dialog are auto-default otherwise, and Enter in a path box could press one
    // and start the run. addRow does the same for the browse buttons.
    for (QPushButton* b : {Command14, Command2, Command3})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({Command14, Command2, Command3}));

    connect(Command1, &QPushButton::clicked, this, [this] { browse(Text1, QStringLiteral("Contract Master - MCX "), false); });
    connect(Command4, &QPushButton::clicked, this, [this] { browse(Text2, QStringLiteral("Contract Master - NCDEX "), false); });
    // Does not go through browse(), which offers only the kTxt and kCsv filters; this row and the
    // deposit row need kTxtAsCsv.
    connect(Command12, &QPushButton::clicked, this, [this] {
        const QString picked = BrowseForFile(this, QStringLiteral("UserID Detail File "), kTxtAsCsv, Text10->text());
        if (!picked.isEmpty())
            Text10->setText(picked);
    });
    connect(Command11, &QPushButton::clicked, this, [this] {
        const QString picked = BrowseForFile(this, QStringLiteral("Deposit File "), kTxtAsCsv, Text9->text());
        if (!picked.isEmpty())
            Text9->setText(picked);
    });
    // The layout is read at the moment of the click: with "Dovrel" selected the dialog lists text
    // files, otherwise CSV files. The NCDEX and TAVRO buttons below work in the same way.
    connect(Command6, &QPushButton::clicked, this,
            [this] { browse(Text4, QStringLiteral("MCX Position File"), Option3->isChecked()); });
    connect(Command5, &QPushButton::clicked, this,
            [this] { browse(Text3, QStringLiteral("NCDEX Position File"), Option8->isChecked()); });
    connect(Command13, &QPushButton::clicked, this,
            [this] { browse(Text11, QStringLiteral("TAVRO Position File"), Option9->isChecked()); });
    connect(Command14, &QPushButton::clicked, this, &DayStart::Command14_Click);
    connect(Command2, &QPushButton::clicked, this, &DayStart::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);

    BindCaptionKeys(this);
    // The callback captures this and reads the box each time it is called, so it gives the current
    // state rather than the one at construction. It must not outlive the dialog, which is why the
    // destructor detaches it.
    daystart::AttachShortBasisBox([this] { return Check22->isChecked(); });

    // Only the option revaluation reads it; a desk that cannot work it out
    // revalues nothing.
    try {
        // A date text that cannot be parsed and a DbError both end in an invalid QDate.
        // Command2_Click tests for that before it revalues.
        m_previousWorkDay = dates::fromDmy(PrevWorkDay(m_con, GetOraDate(m_desk.WorkDate))).value_or(QDate());
    } catch (const DbError&) {
        m_previousWorkDay = QDate();
    }
}

DayStart::~DayStart()
{
    // Removes the callback that reads Check22 through this dialog, before the dialog is gone.
    daystart::DetachShortBasisBox();
}

void DayStart::browse(QLineEdit* box, const QString& title, bool textFile)
{
    const QString picked = BrowseForFile(this, title, textFile ? kTxt : kCsv, box->text());
    // An empty string means that nothing was picked; the path already in the box is then kept.
    if (!picked.isEmpty())
        box->setText(picked);
}

// Stops at the first rule that fails, shows its message and puts the focus in the box to be
// filled, so several missing files are reported one press at a time. It tests only whether a path
// was entered, not whether the file exists.
bool DayStart::CheckInputs()
{
    struct Rule {
        bool fails;
        const char* message;
        QLineEdit* focus;
    };
    // A row that is not ticked needs no file. Where a row has a back-office box, ticking that box
    // lifts the demand as well; the contract masters have none. The order here decides which
    // message comes first.
    const Rule rules[] = {
        {Check1->isChecked() && Text1->text().isEmpty(), "MCX Contract Master File is Missing", Text1},
        {Check2->isChecked() && Text2->text().isEmpty(), "NCDEX Contract Master File is Missing", Text2},
        {!Check17->isChecked() && Check11->isChecked() && Text10->text().isEmpty(), "UserID File is Missing", Text10},
        {!Check14->isChecked() && Check10->isChecked() && Text9->text().isEmpty(), "Deposit File is Missing", Text9},
        {!Check15->isChecked() && Check5->isChecked() && Text4->text().isEmpty(), "MCX Position File is Missing", Text4},
        {!Check16->isChecked() && Check4->isChecked() && Text3->text().isEmpty(), "NCDEX Position File is Missing",
         Text3},
    };
    for (const Rule& rule : rules) {
        if (!rule.fails)
            continue;
        messages::info(this, QStringLiteral("Validate"), QString::fromLatin1(rule.message));
        rule.focus->setFocus();
        return false;
    }
    return true;
}

void DayStart::Command14_Click()
{
    // The button's caption is the state: "Select All" ticks the rows and changes to "Unchecked",
    // and the next press clears them and changes it back. A reworded caption must be changed in
    // the constructor and in both places here.
    const bool tick = Command14->text() == QLatin1String("Select All");
    for (QCheckBox* b : {Check1, Check2, Check3, Check11, Check10, Check5, Check4, Check24, Check7, Check6, Check9,
                         Check8})
        if (b->isEnabled())
            b->setChecked(tick);
    Command14->setText(tick ? QStringLiteral("Unchecked") : QStringLiteral("Select All"));
}

// Shows a step's outcome in its row, green with "OK" or red with "X". This is also what makes the
// label visible for the first time.
void DayStart::mark(QLabel* result, bool ok)
{
    result->setStyleSheet(ok ? QStringLiteral("background-color: rgb(0, 255, 0);")
                             : QStringLiteral("background-color: rgb(255, 0, 0);"));
    result->setText(ok ? QStringLiteral("OK") : QStringLiteral("X"));
    result->show();
}

// Runs the ticked steps one after another on the calling thread. A step that fails gets an "X" and
// the next one still runs; only a failed option revaluation ends the run early.
void DayStart::Command2_Click()
{
    if (!CheckInputs())
        return;
    // Held for the whole run: no cycle reads half-loaded masters or positions.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("start the day start"));
    if (!hold)
        return;
    // When the desk's date text cannot be parsed, the clock's date stands in, so the steps below
    // get a date either way.
    const QDate workDate = dates::fromDmy(m_desk.WorkDate).value_or(clock());
    // Clears the label at once, before the step starts, so no count of an earlier run remains. The
    // function it returns repaints directly, because the run keeps the event loop from painting
    // until it is over.
    auto counter = [](QLabel* label) {
        label->clear();
        return [label](qint64 n) {
            label->setText(QString::number(n));
            label->repaint();
        };
    };
    // Shows a failed result in the box that suits it, with critical tested before invalidFile, and
    // hands back ok, so that the call can sit inside mark(). The mark is therefore set after the
    // box is closed.
    auto shown = [this](const daystart::StepResult& r) {
        if (r.critical)
            messages::show(this, QMessageBox::Critical, QStringLiteral("Error"), r.error);
        else if (r.invalidFile)
            messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"), r.error);
        else if (!r.ok)
            ShowErrMsg(r.error, this);
        return r.ok;
    };

    // Comes before the loads. ClearDayData puts its questions through the function passed in,
    // which keeps the message boxes on this side. A result that is not ok but has no error text
    // gets an "X" without a box.
    if (Check3->isChecked()) {
        const daystart::ClearDayDataResult r = daystart::ClearDayData(
            m_con, workDate, clock(), [this](const QString& q) { return messages::ask(this, QStringLiteral("Confirm"), q); });
        if (!r.ok && !r.error.isEmpty())
            ShowErrMsg(r.error, this);
        mark(Label37, r.ok);
    }
    if (Check1->isChecked())
        mark(Label10, shown(daystart::ImportMcxContracts(m_con, Text1->text(), counter(status))));
    if (Check2->isChecked())
        mark(Label11, shown(daystart::ImportNcdexContracts(m_con, Text2->text(), counter(Label2), clock())));
    if (Check11->isChecked()) {
        const daystart::BackOfficeSource source{m_desk.settings.ComLink, m_desk.LinkSchema, {}};
        mark(Label32, shown(daystart::ImportUserIds(m_con, Text10->text(), counter(Label35), Check17->isChecked(), source)));
    }
    if (Check10->isChecked()) {
        const daystart::DepositStepDesk desk{m_desk.settings.ComLink, m_desk.LinkSchema, m_desk.SchemaOwner, workDate};
        daystart::DepositStepArgs args;
        args.FileName = Text9->text();
        args.FromBO = Check14->isChecked();
        // Two buttons, two layouts: whatever is not "Dovrel" is the one captioned "Other".
        args.Layout = Option1->isChecked() ? daystart::DepositLayout::Dovrel : daystart::DepositLayout::Marvik;
        args.IncludeMargin = Check18->isChecked();
        args.AddAdjustAmt = Check19->isChecked();
        args.CashMarginAC = Check20->isChecked();
        args.SecValue = Check21->isChecked();
        args.IgnoreCodes = Text12->text();
        args.AppendOnly = Check26->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
        daystart::DepositStepHooks hooks;
        // The deposit step reports its count as text, so it needs a hook of its own instead of
        // counter(), whose function takes a number.
        hooks.Counter = [this](const QString& count) {
            Label34->setText(count);
            Label34->repaint();
        };
        // The start of the desk's company name, compared with case, chooses between two deposit
        // imports. Both take the same desk, arguments and hooks and return the same type, so the
        // handling below serves either.
        const daystart::DepositStepResult r = m_desk.CompanyName.startsWith(QLatin1String("ZERV"))
                                                  ? daystart::ImportDepositsLeast(m_con, desk, args, hooks)
                                                  : daystart::ImportDeposits(m_con, desk, args, hooks);
        if (!r.ok)
            ShowErrMsg(r.error, this);
        mark(Label31, r.ok);
    }

    // Shared by the three position steps. The empty last field is the settings path, for which the
    // back-office copy falls back to the default file.
    const daystart::PositionStepDesk positionDesk{m_desk.settings.ComLink, m_desk.LinkSchema, workDate,
                                                  m_desk.settings.NcdexMemberId, {}};
    auto appendOnly = [](QCheckBox* box) { return box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"); };
    // Takes a row's "Exchange" and "Dovrel" buttons; if neither is checked, the third one,
    // "Other", must be, and that gives Marvik.
    auto layout = [](QRadioButton* exchange, QRadioButton* dovrel) {
        using positions::PositionLayout;
        return exchange->isChecked() ? PositionLayout::Exchange
             : dovrel->isChecked()   ? PositionLayout::Dovrel
                                     : PositionLayout::Marvik;
    };
    if (Check5->isChecked()) {
        // The values fill PositionStepArgs in the order of its fields, so a field inserted or
        // moved there changes what these lines mean.
        const daystart::PositionStepArgs args{Text4->text(), layout(Option4, Option3),
                                              Check15->checkState() != Qt::Unchecked, appendOnly(Check12),
                                              Text13->text()};
        const bool ok = shown(daystart::ImportMcxPositions(m_con, positionDesk, args, counter(Label17)));
        mark(Label14, ok);
        // Only a successful MCX import in this edition leads to the revaluation, which must follow
        // the import because it prices the rows already stored.
        if (ok && m_desk.edition.muro) {
            try {
                // Thrown as a DbError so that a missing date takes the same way out as a database
                // failure.
                if (!m_previousWorkDay.isValid())
                    throw DbError(QStringLiteral("The previous working day is not known"));
                daystart::RevalueOpeningOptions(m_con, m_previousWorkDay);
            } catch (const DbError& e) {
                ShowErrMsg(e.message(), this);
                // Ends the whole run: the NCDEX and TAVRO steps are not started and the closing
                // message is not shown. The MCX mark stays at "OK", as the import itself has been
                // written.
                return;
            }
        }
    }
    if (Check4->isChecked()) {
        // The ignore codes stay empty, as this row has no box for them.
        const daystart::PositionStepArgs args{Text3->text(), layout(Option7, Option8),
                                              Check16->checkState() != Qt::Unchecked, appendOnly(Check13), {}};
        mark(Label13, shown(daystart::ImportNcdexPositions(m_con, positionDesk, args, counter(Label16))));
    }
    if (Check24->isChecked()) {
        // The layout is fixed here rather than read from the hidden buttons, and
        // ImportTavroPositions sets the same layout again.
        const daystart::PositionStepArgs args{Text11->text(), positions::PositionLayout::Dovrel,
                                              Check25->checkState() != Qt::Unchecked, appendOnly(Check23), {}};
        mark(Label42, shown(daystart::ImportTavroPositions(m_con, positionDesk, args, counter(Label40))));
    }
    // Says that the run has reached its end, not that each step succeeded; the marks in the rows
    // tell which ones failed.
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Tasks Completed"));
}
