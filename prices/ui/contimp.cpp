/*
 * Builds the contract import dialog and starts one of four imports, chosen in Command2_Click by
 * the exchange and the check boxes. That method first prepares the expiry cleanup from the desk
 * settings and then takes the refresh hold, so that a bad setting ends the run before anything is
 * held or written. The imports report progress through showCount and hand their result to finish,
 * which shows the outcome; exceptions become messages instead.
 */
#include "prices/ui/contimp.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/functions.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "prices/contractfiles.h"
#include "prices/securityfiles.h"
#include "prices/ui/formkeys.h"
#include "foundation/context/desk.h"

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

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString repeatedNote(qint64 replaced)
{
    if (replaced == 0)
        return {};
    return QStringLiteral("\n\n%1 repeated price line(s) replaced an earlier line of the same contract.").arg(replaced);
}

} // namespace

contimp::contimp(Con3& con, const Desk& desk, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_desk(desk)
    , m_refresh(std::move(refresh))
{
    setObjectName("contimp");
    setWindowTitle("Contract Master Import");

    // Not editable, so the exchange is one of these three, and setCurrentText selects an entry
    // rather than writing free text.
    Combo1 = named(new QComboBox(this), "Combo1");
    Combo1->addItems({"NCDEX", "MCX", "TAVRO"});
    Combo1->setCurrentText("MCX");
    Text1 = named(new QLineEdit(this), "Text1");
    Text1->setText(dates::toDmy(QDate::currentDate()));
    Text2 = named(new QLineEdit(this), "Text2");
    Command1 = named(new QToolButton(this), "Command1");
    Command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Check1 = named(new QCheckBox("MCX Scrip.bcp", this), "Check1");
    Check2 = named(new QCheckBox("MCX Security Master Update", this), "Check2");
    Check3 = named(new QCheckBox("MCX BroadCast", this), "Check3");
    Check4 = named(new QCheckBox("NCDEX BroadCast", this), "Check4");
    Text3 = named(new QLineEdit(this), "Text3");
    // For output alone: showCount writes the running and the final count here.
    Text3->setEnabled(false);
    Command2 = named(new QPushButton("Import(F9)", this), "Command2");
    Command3 = named(new QPushButton("Exit(Esc)", this), "Command3");
    // Keeps Enter from pressing a button, since the boxes below use that key to move the focus.
    Command2->setAutoDefault(false);
    Command3->setAutoDefault(false);

    auto* bar = new QMenuBar(this);
    m_option = named(bar->addMenu("&Options"), "m_option");
    m_import = named(m_option->addAction("Import"), "m_import");
    m_import->setShortcut(Qt::Key_F9);
    m_exit = named(m_option->addAction("Exit"), "m_exit");

    auto* grid = new QGridLayout(this);
    grid->setMenuBar(bar);
    grid->addWidget(new QLabel("Exchange", this), 0, 0);
    grid->addWidget(Combo1, 0, 1);
    grid->addWidget(new QLabel("Business Date", this), 1, 0);
    grid->addWidget(Text1, 1, 1);
    grid->addWidget(new QLabel("File", this), 2, 0);
    auto* file = new QHBoxLayout;
    file->addWidget(Text2, 1);
    file->addWidget(Command1);
    grid->addLayout(file, 2, 1);
    grid->addWidget(Check1, 3, 0);
    grid->addWidget(Check2, 3, 1);
    grid->addWidget(Check3, 4, 0);
    grid->addWidget(Check4, 4, 1);
    grid->addWidget(new QLabel("Records", this), 5, 0);
    grid->addWidget(Text3, 5, 1);
    auto* buttons = buttonRow({Command2, Command3});
    grid->addLayout(buttons, 6, 0, 1, 2);

    // The casts give the list a single element type; pointers to different widget classes would
    // not deduce one.
    for (QWidget* w : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2)})
        prices::ui::moveFocusOnEnter(w);
    prices::ui::onLeaving(Text1, [this] { Text1_LostFocus(); });
    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    // clicked is sent for the user's action and not for setChecked, so the two handlers can clear
    // each other's box without calling each other. With toggled, clearing one would run the
    // other's handler and switch the exchange back.
    connect(Check3, &QCheckBox::clicked, this, [this] { Check3_Click(); });
    connect(Check4, &QCheckBox::clicked, this, [this] { Check4_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(m_import, &QAction::triggered, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
}

// The two broadcast boxes exclude each other and bring their exchange with them. Check1 and Check2
// stay as they are; Command2_Click settles by its order of tests which box counts.
void contimp::Check3_Click()
{
    Combo1->setCurrentText("MCX");
    Check4->setChecked(false);
}

void contimp::Check4_Click()
{
    Combo1->setCurrentText("NCDEX");
    Check3->setChecked(false);
}

void contimp::Text1_LostFocus()
{
    DateBoxCheck(Text1);
}

void contimp::Command1_Click()
{
    // No title or filter of its own; a cancelled dialog leaves its previous choice.
    const QString chosen = BrowseForFile(this, QString(), {FileFilter("All Files")}, m_lastChoice);
    if (!chosen.isEmpty())
        m_lastChoice = chosen;
    Text2->setText(m_lastChoice);
}

// Serves as the progress hook too. The import blocks the event loop, so the box is repainted at
// once.
void contimp::showCount(qint64 count)
{
    Text3->setText(QString::number(count));
    Text3->repaint();
}

// The common end of the four imports. A missing file name leaves the old count in place and shows
// no success message; a result with no replaced lines adds no note.
void contimp::finish(const prices::ImportResult& result)
{
    if (result.noFileName) {
        messages::info(this, "Information", "Specify the file to import.");
        return;
    }
    showCount(result.count);
    messages::show(this, QMessageBox::NoIcon, QString(),
                   QStringLiteral("File Successfully Imported") + repeatedNote(result.replaced));
}

void contimp::Command2_Click()
{
    // Without a business date none of the four imports starts, though importContracts is the one
    // that receives it.
    if (Text1->text().isEmpty())
        return;
    const QString exchange = Combo1->currentText();
    // newExpiry stays empty unless both expiry settings are filled: with NewExpiry alone set, the
    // cleanup carries just the exchange.
    prices::ExpiryCleanup cleanup{exchange, {}};
    try {
        const DeskSettings& s = m_desk.settings;
        if (!s.OldExpiry.isEmpty() && !s.NewExpiry.isEmpty())
            cleanup.newExpiry = GetOraDate(s.NewExpiry);
    } catch (const std::exception& e) {
        messages::show(this, QMessageBox::NoIcon, QString(), errorText(e));
        return;
    }
    // Kept until the function returns, so it covers the import and the message that finish shows.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("import the file"));
    if (!hold)
        return;
    prices::ImportHooks hooks;
    hooks.progress = [this](qint64 n) { showCount(n); };
    const QString path = Text2->text();
    try {
        // The order of the tests decides when several boxes are ticked: for MCX, Check3 goes
        // before Check1, and either before the contract import with Check2. A box of the other
        // exchange is passed over, so NCDEX with Check1 ticked runs the plain contract import.
        if (exchange == QLatin1String("MCX") && Check3->isChecked()) {
            finish(prices::importMcxSecurities(m_con, path, cleanup, hooks));
        } else if (exchange == QLatin1String("NCDEX") && Check4->isChecked()) {
            finish(prices::importNcdexSecurities(m_con, path, cleanup, hooks));
        } else if (exchange == QLatin1String("MCX") && Check1->isChecked()) {
            // The prices are dated with the desk's work date, not with the business date in Text1;
            // a work date that cannot be read gives way to today.
            const QDate workDate = dates::fromDmy(m_desk.WorkDate).value_or(QDate::currentDate());
            finish(prices::importMcxScrips(m_con, path, workDate, cleanup, hooks));
        } else {
            prices::ContractImport run;
            // The combo offers three exchanges, so the last case is MCX.
            run.file = exchange == QLatin1String("NCDEX") ? prices::ContractFile::Ncdex
                     : exchange == QLatin1String("TAVRO") ? prices::ContractFile::Tavro
                                                          : prices::ContractFile::Mcx;
            run.path = path;
            run.businessDate = Text1->text();
            // Check2 may still be ticked from an earlier MCX run; testing the file kind keeps it
            // from acting on the other exchanges.
            run.seedMcxPrices = run.file == prices::ContractFile::Mcx && Check2->isChecked();
            run.cleanup = cleanup;
            finish(prices::importContracts(m_con, run, hooks));
        }
    } catch (const std::exception& e) {
        // A throwing import skips finish, so no success message appears, and Text3 keeps the last
        // progress count.
        messages::show(this, QMessageBox::NoIcon, QString(), errorText(e));
    }
}
