/*
 * Builds the closing-price dialog and passes its boxes to prices::importClosingPrices.
 * Command2_Click takes the refresh hold and picks an importer by exchange; all four importers go
 * through run, and reportStop turns an early stop into a message. NCDEX and the new MCX layout
 * return to Command2_Click for the end message and leave their count of repeated lines in
 * m_replaced, while ownImport shows its own. Failures thrown on the way are caught and shown in
 * Command2_Click.
 */
#include "prices/ui/clos_imp.h"

#include "foundation/filecheck.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "prices/closingfiles.h"
#include "prices/ui/formkeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// statement.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Gives an empty string for zero, so callers can append it without a test.
QString repeatedNote(qint64 replaced)
{
    if (replaced == 0)
        return {};
    return QStringLiteral("\n\n%1 repeated line(s) replaced an earlier line of the same contract.").arg(replaced);
}

} // namespace

clos_imp::clos_imp(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName("clos_imp");
    setWindowTitle("Closing Price Import");
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);
    setFont(verdana);

    // Qt's default Tab order follows the order in which the widgets are created, so moving these
    // lines changes how the keyboard walks through the form.
    Label1 = named(new QLabel("Exchange", this), "Label1");
    Combo1 = named(new QComboBox(this), "Combo1");
    // The user may type an exchange; NoInsert keeps typed text out of the list.
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems({"NCDEX", "MCX", "TAVRO"});
    Combo1->setCurrentText("MCX");
    Label2 = named(new QLabel("Trade Date", this), "Label2");
    Text4 = named(new QLineEdit(this), "Text4");
    Text4->setText(dates::toDmy(QDate::currentDate()));
    Check2 = named(new QCheckBox("MCX New Format", this), "Check2");
    Check2->setChecked(true);
    Label3 = named(new QLabel("File Name", this), "Label3");
    Text2 = named(new QLineEdit(this), "Text2");
    Command1 = named(new QToolButton(this), "Command1");
    Command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Check1 = named(new QCheckBox("Delete Previous Import", this), "Check1");
    Label4 = named(new QLabel("No Of Records", this), "Label4");
    Text3 = named(new QLineEdit(this), "Text3");
    Text3->setMaxLength(10);
    Command2 = named(new QPushButton("Proceed(F9)", this), "Command2");
    Command3 = named(new QPushButton("&Exit(Esc)", this), "Command3");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box
    // would then press one. Here Enter has to move the focus, not start an import.
    Command2->setAutoDefault(false);
    Command3->setAutoDefault(false);

    auto* bar = new QMenuBar(this);
    m_option = named(bar->addMenu("&Options"), "m_option");
    m_proceed = named(m_option->addAction("Proceed"), "m_proceed");
    // The key belongs to the menu action; the button merely shows it in its caption. Both lead to
    // Command2_Click. Esc needs no shortcut, as QDialog rejects on it.
    m_proceed->setShortcut(Qt::Key_F9);
    m_exit = named(m_option->addAction("Exit"), "m_exit");

    auto* grid = new QGridLayout(this);
    grid->setMenuBar(bar);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    auto* date = new QHBoxLayout;
    date->addWidget(Text4);
    date->addWidget(Check2);
    grid->addLayout(date, 1, 1);
    grid->addWidget(Label3, 2, 0);
    auto* file = new QHBoxLayout;
    file->addWidget(Text2, 1);
    file->addWidget(Command1);
    grid->addLayout(file, 2, 1);
    grid->addWidget(Check1, 3, 1);
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(Text3, 4, 1);
    auto* buttons = buttonRow({Command2, Command3});
    grid->addLayout(buttons, 5, 0, 1, 2);

    prices::ui::moveFocusOnEnter(Combo1->lineEdit());
    prices::ui::moveFocusOnEnter(Text2);
    prices::ui::onLeaving(Text4, [this] { Text4_LostFocus(); });
    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(m_proceed, &QAction::triggered, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
}

void clos_imp::Text4_LostFocus()
{
    DateBoxCheck(Text4);
}

void clos_imp::Command1_Click()
{
    // No title or filter of its own; a cancelled dialog leaves its previous choice.
    const QString chosen = BrowseForFile(this, QString(), {FileFilter("All Files")}, m_lastChoice);
    if (!chosen.isEmpty())
        m_lastChoice = chosen;
    Text2->setText(m_lastChoice);
}

prices::ClosingResult clos_imp::run(prices::ClosingLayout layout, const QString& tradeDate, const QString& fileName,
                                    bool deleteOnly, QLineEdit* counter)
{
    prices::ImportHooks hooks;
    // The importer asks this in the middle of its run, before it goes on with rates that are
    // already stored.
    hooks.confirmReimport = [this] { return messages::ask(this, "Confirm", "Rates Already Imported! Want to Reimport?"); };
    // The import runs on the GUI thread, so setText alone would not show until control is back in
    // the event loop; repaint draws the number at once.
    hooks.progress = [counter](qint64 n) {
        counter->setText(QString::number(n));
        counter->repaint();
    };
    const prices::ClosingResult result =
        prices::importClosingPrices(m_con, {layout, tradeDate, fileName, deleteOnly}, hooks);
    // Brings the box to the final count when the result carries one. Otherwise it keeps what the
    // last progress call wrote.
    if (result.count)
        hooks.progress(*result.count);
    return result;
}

// The importer's own message for a stop; true when the run reached its end.
bool clos_imp::reportStop(const prices::ClosingResult& result)
{
    using S = prices::ClosingStop;
    // There is no default case, so the compiler can warn when a new stop is added without a
    // message. Declined stays silent because the user has just answered the question, but like the
    // other stops it returns false and so suppresses the end message.
    switch (result.stop) {
    case S::None: return true;
    case S::NoFileName: messages::info(this, "Information", "Specify the file to import."); break;
    case S::MissingFile: messages::info(this, "Validate", "Missing or Invalid File!" + notAFileNote(Text2->text())); break;
    case S::WrongExchange:
        messages::show(this, QMessageBox::Critical, "Error", "File doesn't Belong to Given Exchange");
        break;
    case S::Declined: break;
    case S::ContractMissing:
        messages::info(this, "Validate", QStringLiteral("Contract Master not Updated!\n\n") + result.detail);
        break;
    }
    return false;
}

bool clos_imp::NCDEX_CN_Import(const QString& TradeDate, const QString& FileName, bool DelOnly, QLineEdit* Counter)
{
    const prices::ClosingResult result = run(prices::ClosingLayout::Ncdex, TradeDate, FileName, DelOnly, Counter);
    // Stored for endMessage in Command2_Click, which runs after this returns true and sees nothing
    // else of the result.
    m_replaced = result.replaced;
    return reportStop(result);
}

bool clos_imp::VANTROImp_MS(const QString& TradeDate, const QString& FileName, bool DelOnly, QLineEdit* Counter)
{
    const prices::ClosingResult result = run(prices::ClosingLayout::McxNew, TradeDate, FileName, DelOnly, Counter);
    m_replaced = result.replaced;
    return reportStop(result);
}

void clos_imp::MCXImport()
{
    ownImport(prices::ClosingLayout::McxOld);
}

void clos_imp::TAVROImport()
{
    ownImport(prices::ClosingLayout::Tavro);
}

// Takes its input from the boxes, unlike the two importers with parameters, and reads the repeated
// lines from the result itself, so m_replaced plays no part here.
void clos_imp::ownImport(prices::ClosingLayout layout)
{
    const bool deleteOnly = Check1->isChecked();
    const prices::ClosingResult result = run(layout, Text4->text(), Text2->text(), deleteOnly, Text3);
    if (!reportStop(result)) {
        // A wrong path is corrected in Text2, so the cursor is put there; the other stops leave
        // the focus alone.
        if (result.stop == prices::ClosingStop::MissingFile)
            Text2->setFocus();
        return;
    }
    // A deletion has its own message and no note on repeated lines, since no file lines were
    // stored.
    if (deleteOnly)
        messages::info(this, "Information", "Closing Rates Successfully Deleted");
    else
        messages::show(this, QMessageBox::NoIcon, QString(),
                       QStringLiteral("File Successfully Imported") + repeatedNote(result.replaced));
}

void clos_imp::Command2_Click()
{
    const QString exchange = Combo1->currentText();
    const bool deleteOnly = Check1->isChecked();
    // Captures this, so m_replaced is read when the message is shown, after the import has set it.
    // deleteOnly is a copy taken before the run.
    const auto endMessage = [this, deleteOnly] {
        messages::info(this, "Message",
                       deleteOnly ? QStringLiteral("Closing Rates Deleted Successfully")
                                  : QStringLiteral("Closing Rates Imported Successfully") + repeatedNote(m_replaced));
    };
    // The hold lives until the function returns and so spans the import and its messages. Without
    // one, nothing is read or written.
    const auto hold = holdRefreshForWrite(this, m_refresh,
                                          deleteOnly ? QStringLiteral("delete the rates") : QStringLiteral("import the file"));
    if (!hold)
        return;
    try {
        // Clears the count of the previous run, which would otherwise still be there if this one
        // threw early.
        m_replaced = 0;
        if (exchange == QLatin1String("NCDEX")) {
            if (NCDEX_CN_Import(Text4->text(), Text2->text(), deleteOnly, Text3))
                endMessage();
        } else if (exchange == QLatin1String("MCX")) {
            // Check2 chooses between the two MCX layouts and has no effect on the other exchanges.
            // MCXImport shows its own end message, so endMessage belongs to the other branch
            // alone.
            if (!Check2->isChecked())
                MCXImport();
            else if (VANTROImp_MS(Text4->text(), Text2->text(), deleteOnly, Text3))
                endMessage();
        } else if (exchange == QLatin1String("TAVRO")) {
            TAVROImport();
        }
    } catch (const std::exception& e) {
        // Exceptions must not pass from a handler into Qt's event loop, so the failures of all
        // four importers end here as a message.
        ShowErrMsg(errorText(e), this);
    }
}
