/*
 * Takes a date, a deposit file and one of three layouts from the user and runs the import, showing
 * its progress in two labels. The button, the menu entry and F9 all meet in Command1_Click, which
 * checks the boxes and picks the layout; runImport then checks the file, takes the refresh hold,
 * parses the date and calls the importer. The date box holds plain text until that point, so it is
 * normalised both on leaving the box and on proceeding. Failures during the import arrive as
 * exceptions and end in one message box.
 */
#include "daystart/ui/finimp.h"

#include "foundation/filecheck.h"
#include "daystart/finimport.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using daystart::DepositLayout;

namespace {

QLabel* displayLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // Without a minimum width an empty label would shrink to almost nothing and the layout would
    // jump at the first text.
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 12);
    return label;
}

QPushButton* formButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter in a text box would press one; with
    // this off, Enter can't start an import.
    button->setAutoDefault(false);
    return button;
}

void validate(QWidget* parent, const QString& text)
{
    messages::show(parent, QMessageBox::Warning, QStringLiteral("Validate"), text);
}

} // namespace

finImp::finImp(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName("finImp");
    setWindowTitle("Financial Balance Opening File Import");

    auto* bar = new QMenuBar(this);
    QMenu* options = bar->addMenu("&Options");
    options->setObjectName("m_option");
    m_proceed = options->addAction("Proceed");
    m_proceed->setObjectName("m_proceed");
    // The shortcut sits on the menu action, so it works whichever box of the window has the focus.
    m_proceed->setShortcut(Qt::Key_F9);
    m_exit = options->addAction("Exit");
    m_exit->setObjectName("m_exit");

    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    // Ten characters is the exact length of dd-mm-yyyy.
    Text1->setMaxLength(10);
    Text1->setFixedWidth(Text1->fontMetrics().averageCharWidth() * 14);
    Text2 = new QLineEdit(this);
    Text2->setObjectName("Text2");
    Text2->setMinimumWidth(Text2->fontMetrics().averageCharWidth() * 48);
    Command3 = new QToolButton(this);
    Command3->setObjectName("Command3");
    Command3->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Command3->setToolTip("Browse");

    auto* frame = new QGroupBox("Exported File", this);
    frame->setObjectName("Frame1");
    Option2 = new QRadioButton("Dovrel", frame);
    Option2->setObjectName("Option2");
    Option1 = new QRadioButton("Marvik", frame);
    Option1->setObjectName("Option1");
    Option3 = new QRadioButton("Nse CASH", frame);
    Option3->setObjectName("Option3");
    auto* layouts = new QButtonGroup(this);
    for (QRadioButton* option : {Option2, Option1, Option3})
        layouts->addButton(option);
    auto* optionRow = new QHBoxLayout(frame);
    optionRow->addWidget(Option2);
    optionRow->addWidget(Option1);
    optionRow->addWidget(Option3);
    optionRow->addStretch();

    status = displayLabel("status", this);
    impno = displayLabel("impno", this);
    Command1 = formButton("Command1", "Proceed(F9)", this);
    Command2 = formButton("Command2", "Exit(Esc)", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Date", this), 0, 0);
    grid->addWidget(Text1, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel("File Name", this), 1, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Text2, 1);
    fileRow->addWidget(Command3);
    grid->addLayout(fileRow, 1, 1);
    grid->addWidget(frame, 2, 1);
    grid->addWidget(new QLabel("Status", this), 3, 0);
    grid->addWidget(status, 3, 1);
    grid->addWidget(new QLabel("Records", this), 4, 0);
    grid->addWidget(impno, 4, 1, Qt::AlignLeft);
    auto* buttons = buttonRow({Command1, Command2});
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The filter lets the dialog see the date box lose the focus without a subclass of QLineEdit.
    Text1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &finImp::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &finImp::Command2_Click);
    connect(Command3, &QToolButton::clicked, this, &finImp::Command3_Click);
    connect(m_proceed, &QAction::triggered, this, &finImp::Command1_Click);
    connect(m_exit, &QAction::triggered, this, &finImp::Command2_Click);

    // Form_Load
    Text1->setText(dates::toDmy(QDate::currentDate()));
    // The group is exclusive, so with one option checked here a layout is chosen from the start.
    // Command1_Click relies on this: it tests the other two and takes this one as the remaining
    // case.
    Option2->setChecked(true);
}

void finImp::Command1_Click()
{
    if (Text1->text().trimmed().isEmpty()) {
        validate(this, "Please Specify Date");
        Text1->setFocus();
        return;
    }
    // F9 can run while the date box still has the focus: give it the rule
    // the box gets on leaving.
    Text1->setText(dates::normaliseTyped(Text1->text()));
    if (Text2->text().trimmed().isEmpty()) {
        validate(this, "File Name Can't Blank");
        Text2->setFocus();
        return;
    }
    // The result of an earlier run is wiped before the new one, so a run refused later, for a
    // missing file say, doesn't stand beside old counts.
    impno->clear();
    status->clear();
    if (Option1->isChecked())
        finimport1();
    else if (Option3->isChecked())
        finimport_nse();
    else
        finimport();
}

void finImp::finimport()
{
    runImport(DepositLayout::Dovrel);
}

void finImp::finimport1()
{
    runImport(DepositLayout::Marvik);
}

void finImp::finimport_nse()
{
    runImport(DepositLayout::NseCash);
}

// Every layout goes through here. The file check comes before the hold, so a wrong path never
// holds up the refresh.
void finImp::runImport(DepositLayout layout)
{
    const QString path = Text2->text();
    // isFile is false for a folder as well as for a missing path, so both are refused here.
    if (!QFileInfo(path).isFile()) {
        validate(this, "File Doesn't Exist" + notAFileNote(path));
        return;
    }
    // The hold must stay a named local: it lasts until this method returns, covering the import
    // and the closing message. When it is empty, nothing has been imported and the method just
    // ends.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("import the file"));
    if (!hold)
        return;
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    daystart::FinancialImportProgress progress;
    // The import runs inside this call, so the event loop can't paint the labels meanwhile;
    // repaint draws them at once. With calls at 10, 40 and 55 ms, only the third repaints, and the
    // timer restarts. The timer is captured by reference, so this callback must not outlive the
    // method.
    progress.status = [this, &sinceRepaint](const QString& text) {
        status->setText(text);
        // Shown as it goes, without a repaint for every client line.
        if (sinceRepaint.elapsed() >= 50) {
            status->repaint();
            impno->repaint();
            sinceRepaint.restart();
        }
    };
    // This only sets the text; the count is drawn along with the next status repaint.
    progress.records = [this](int count) { impno->setText(QString::number(count)); };
    // Override cursors stack, so each way out below has to restore exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The date is parsed inside the try, so an unreadable one takes the same way out as a
        // failed import: cursor restored, then the message.
        const auto date = dates::fromDmy(Text1->text().trimmed());
        if (!date)
            throw DbError(QStringLiteral("The date %1 is not a date written dd-mm-yyyy").arg(Text1->text().trimmed()));
        daystart::ImportFinancialFile(m_con, path, layout, *date, progress);
    } catch (const std::exception& e) {
        // Restored before the message box opens, or the wait cursor would stay over a box that
        // needs a click.
        QApplication::restoreOverrideCursor();
        messages::show(this, QMessageBox::Warning, QStringLiteral("Error"), errorText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    messages::show(this, QMessageBox::Information, QStringLiteral("Message"), QStringLiteral("File Successfully Updated"));
}

void finImp::Command2_Click()
{
    close();
}

void finImp::Command3_Click()
{
    const QString chosen = BrowseForFile(this, "Open File To Import",
                                         {FileFilter("Text Files", {"txt"}), FileFilter("All Files")}, Text2->text());
    // An empty result leaves the path already in the box as it was.
    if (!chosen.isEmpty())
        Text2->setText(chosen);
}

bool finImp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        // Leaving the box, not the window.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup also sends FocusOut, though the user is
        // still busy with the box; checking then would interfere with a half-typed date.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            DateBoxCheck(Text1);
    }
    // The event is passed on, not swallowed: the line edit needs its own FocusOut to stop the
    // cursor and finish editing.
    return QDialog::eventFilter(watched, event);
}

void finImp::keyPressEvent(QKeyEvent* event)
{
    // Plain Escape takes the same route as the Exit button, through close(). With a modifier held,
    // the key goes to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Command2_Click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
