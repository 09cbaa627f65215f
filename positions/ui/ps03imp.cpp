/*
 * Shows a dialog that turns its controls into one import request and runs it. Command2_Click picks
 * a reader from the exchange and layout, and the four reader methods all end in runImport,
 * differing only in the exchange and layout they pass. runImport checks for an earlier import,
 * takes the write hold, imports while showing a running count, and reports once the hold is
 * released. The position date is derived from the file date whenever focus leaves DTP1, so it is
 * ready before an import reads it.
 */
#include "positions/ui/ps03imp.h"

#include "foundation/con3.h"
#include "foundation/workdays.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

using namespace positions;

namespace {

QLabel* label(const QString& name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QDateEdit* dateBox(const QString& name, QWidget* parent)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    box->setCalendarPopup(true);
    return box;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter moves on from a control; it never presses a button by default.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

PS03Imp::PS03Imp(Con3& con, PositionImportContext context, QWidget* parent)
    : QDialog(parent), m_con(con), m_context(std::move(context))
{
    setObjectName("PS03Imp");
    setWindowTitle("Position File Import");
    setModal(true);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItems({kNcdex, kMcx, kTavro});
    DTP1 = dateBox("DTP1", this);
    DTP2 = dateBox("DTP2", this);
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Command1 = new QToolButton(this);
    Command1->setObjectName("Command1");
    Command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Command1->setToolTip("File To Import");
    Check1 = new QCheckBox("Delete Only", this);
    Check1->setObjectName("Check1");
    Command2 = button("Command2", "&Import", this);
    Command3 = button("Command3", "&Exit", this);
    Text2 = new QLineEdit(this);
    Text2->setObjectName("Text2");
    Text2->setReadOnly(true);

    auto* layouts = new QGroupBox(this);
    layouts->setObjectName("Frame1");
    Option1 = new QRadioButton("Exchange", layouts);
    Option1->setObjectName("Option1");
    Option2 = new QRadioButton("Dovrel", layouts);
    Option2->setObjectName("Option2");
    Option3 = new QRadioButton("Marvik", layouts);
    Option3->setObjectName("Option3");
    m_layouts = new QButtonGroup(this);
    m_layouts->addButton(Option1);
    m_layouts->addButton(Option2);
    m_layouts->addButton(Option3);
    auto* options = new QHBoxLayout(layouts);
    options->addWidget(Option1);
    options->addWidget(Option2);
    options->addWidget(Option3);

    auto* grid = new QGridLayout;
    grid->addWidget(label("Label1", "Exchange", this), 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(label("Label2", "Date", this), 1, 0);
    grid->addWidget(DTP1, 1, 1);
    grid->addWidget(label("Label5", "Pos. Date", this), 1, 2);
    grid->addWidget(DTP2, 1, 3);
    grid->addWidget(layouts, 2, 0, 1, 4);
    grid->addWidget(label("Label3", "File", this), 3, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Text1, 1);
    fileRow->addWidget(Command1);
    grid->addLayout(fileRow, 3, 1, 1, 3);
    grid->addWidget(Check1, 4, 1);
    grid->addWidget(label("Label4", "Records", this), 5, 0);
    grid->addWidget(Text2, 5, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = buttonRow({Command2, Command3});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    // focusNextChild in eventFilter follows this chain, so the order also decides where Enter
    // goes: Combo1, DTP1, Text1, Check1, Command2, then Command1. The position date and the layout
    // options come late, off the usual path.
    QWidget* const order[] = {Combo1,   DTP1,  Text1, Check1,  Command2, Command1,
                              Command3, Text2, DTP2,  Option1, Option2,  Option3};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Enter moves focus from these five alone. On Command2 that means Enter passes over the import
    // button instead of pressing it.
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, DTP1, Text1, Check1, Command2})
        w->installEventFilter(this);

    connect(Command1, &QToolButton::clicked, this, &PS03Imp::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &PS03Imp::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &PS03Imp::Command3_Click);

    // Form_Load
    DTP1->setDate(QDate::currentDate());
    // addItems leaves the first entry current, so the starting exchange has to be set explicitly.
    Combo1->setCurrentText(kMcx);
    Option1->setChecked(true);
    // The position date follows the file date as soon as the screen opens.
    DTP1_LostFocus();
}

bool PS03Imp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Consuming the key keeps it from the control and from the dialog's own Enter
            // handling.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == DTP1) {
        // The event is not consumed: DTP1 still needs its own FocusOut to finish the edit.
        DTP1_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

PositionLayout PS03Imp::chosenLayout() const
{
    if (Option2->isChecked())
        return PositionLayout::Dovrel;
    if (Option3->isChecked())
        return PositionLayout::Marvik;
    // Exchange is also the answer when no option is checked.
    return PositionLayout::Exchange;
}

void PS03Imp::DTP1_LostFocus()
{
    try {
        // Asks for the work day 1 step from the file date and overwrites whatever DTP2 held, a
        // date set by hand included. If the lookup throws, the error is shown and DTP2 keeps its
        // old date.
        DTP2->setDate(NextWorkDay(m_con, DTP1->date(), 1));
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
    }
}

void PS03Imp::Command1_Click()
{
    const QString chosen = BrowseForFile(this, "Open File To Import",
                                         {FileFilter("CSV Files", {"csv"}), FileFilter("All Files")}, Text1->text());
    // An empty result means no file was chosen, so the path already entered stays.
    if (!chosen.isEmpty())
        Text1->setText(chosen);
}

void PS03Imp::Command2_Click()
{
    // The exchange matters as well as the layout: the Exchange layout has one reader for MCX and
    // another for NCDEX. A pair without a reader gives None, and the click does nothing.
    switch (readerFor(Combo1->currentText(), chosenLayout())) {
    case PositionReader::McxExchange: MCXImport(); break;
    case PositionReader::NcdexExchange: NCDEXImport(); break;
    case PositionReader::Dovrel: mcximport_Dovrel(); break;
    case PositionReader::Marvik: PosImport_Marvik(); break;
    case PositionReader::None: break;
    }
}

void PS03Imp::Command3_Click()
{
    close();
}

void PS03Imp::MCXImport()
{
    // The exchange is fixed here, not read from Combo1, so a direct call imports MCX whatever the
    // list shows.
    runImport(kMcx, PositionLayout::Exchange);
}

void PS03Imp::NCDEXImport()
{
    runImport(kNcdex, PositionLayout::Exchange);
}

void PS03Imp::mcximport_Dovrel()
{
    // This layout is not tied to one exchange, so the request carries the one chosen in Combo1.
    runImport(Combo1->currentText(), PositionLayout::Dovrel);
}

void PS03Imp::PosImport_Marvik()
{
    runImport(Combo1->currentText(), PositionLayout::Marvik);
}

PositionImportRequest PS03Imp::request(const QString& exchange, PositionLayout layout) const
{
    PositionImportRequest r;
    r.exchange = exchange;
    r.layout = layout;
    r.fileDate = DTP1->date();
    r.positionDate = DTP2->date();
    r.filePath = Text1->text();
    r.deleteOnly = Check1->isChecked();
    // A std::function that was never set would throw when called; an empty id goes into the
    // request instead.
    r.ncdexMemberId = m_context.ncdexMemberId ? m_context.ncdexMemberId() : QString();
    return r;
}

void PS03Imp::showCount(qint64 records)
{
    Text2->setText(QString::number(records));
    // The import calls back from inside Command2_Click, before control returns to the event loop.
    // setText alone would only schedule a paint, and the count would stand still until the end.
    Text2->repaint();
}

void PS03Imp::runImport(const QString& exchange, PositionLayout layout)
{
    // The controls are read once, so the check for an earlier import and the import itself work on
    // the same values.
    const PositionImportRequest r = request(exchange, layout);
    try {
        // Asked before the hold is taken, so answering no leaves nothing to release. If the check
        // throws, no import is tried.
        if (alreadyImported(m_con, r)
            && !messages::ask(this, QString(), "Position File Already Imported for this Date!"))
            return;
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }

    PositionImportResult result;
    // An error is kept as text and shown after this block, when the hold is gone and the cursor is
    // normal again; a message box inside it would keep the hold for as long as the user reads.
    std::optional<QString> failure;
    // A refused or failed import writes nothing: the count it showed goes.
    const QString lastCount = Text2->text();
    {
        // An empty hold means the write may not start. It returns before the count or the cursor
        // has been touched.
        const auto hold = holdRefreshForWrite(this, m_context.refresh, QStringLiteral("import the positions"));
        if (!hold)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            result = importPositions(m_con, r, [this](qint64 n) { showCount(n); });
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
        // Override cursors stack in Qt, so each set needs one restore; the catch above makes sure
        // a failed import gets here too.
        QApplication::restoreOverrideCursor();
    }
    // If the box showed 120 and the import got to 45 before failing, 120 comes back.
    if (failure || result.outcome == PositionImportResult::Outcome::Refused)
        Text2->setText(lastCount);
    // An exception takes precedence, as result is then still in its default state. NothingToDo
    // stays silent, while a refusal shows the title and message it came with.
    if (failure)
        ShowErrMsg(*failure, this);
    else if (result.outcome != PositionImportResult::Outcome::NothingToDo)
        messages::info(this, result.title, result.message);
}
