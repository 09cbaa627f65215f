/*
 * Runs the dialog that loads a daily margin file or clears the stored margins. Command1_Click
 * checks the path, obtains a hold on the main window's refresh and then either deletes or imports,
 * as Check2 says. For an import, layoutFor picks the file layout from the exchange and two tick
 * boxes, and every layout ends in importLayout, which calls the importer and keeps its count of
 * replaced lines in m_replaced. Database errors pass up through these methods and are shown in
 * Command1_Click alone.
 */
#include "margin/dailymargin/ui/margimp.h"

#include "foundation/filecheck.h"
#include "foundation/con3.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "margin/dailymargin/dailymarginimport.h"
#include "foundation/ui/refreshhold.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Hands the widget back, so each control is created, named and assigned in one line of
// buildControls.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Ties the wait cursor to a scope. Qt stacks override cursors, so each set needs exactly one
// restore, and the destructor supplies it on an exception too.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

margimp::margimp(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent), m_con(con), m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("margimp"));
    setWindowTitle(QStringLiteral("Daily Margin Import"));
    QFont f(QStringLiteral("Verdana"));
    // setPointSizeF is needed for the fraction; setPointSize takes whole points only. The child
    // controls inherit the dialog's font.
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    // Must run before BindCaptionKeys, which works on the captions of existing buttons.
    buildControls();
    // The captions' keys press their buttons; Esc the exit button.
    BindCaptionKeys(this);
    // Turns the empty string of a cancelled dialog into nullopt. Command3_Click goes through this
    // member, so replacing it takes the real dialog out of the path.
    chooseFile = [](QWidget* parent, const QString& current) -> std::optional<QString> {
        const QString file = BrowseForFile(parent, QStringLiteral("Open File To Import"),
                                           {FileFilter(QStringLiteral("Comma Separated Files"), {QStringLiteral("TXT")}),
                                            FileFilter(QStringLiteral("All Files"))},
                                           current);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
}

void margimp::buildControls()
{
    Combo1 = named(new QComboBox(this), "Combo1");
    // These texts do more than label the choice: Command1_Click passes the current one to
    // layoutFor, so a changed spelling has to be changed there as well.
    Combo1->addItems({QStringLiteral("MCX"), QStringLiteral("NCDEX"), QStringLiteral("TAVRO")});
    Text1 = named(new QLineEdit(this), "Text1");
    Text1->setMinimumWidth(360);
    Command3 = named(new QPushButton(this), "Command3");
    Command3->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Command3->setToolTip(QStringLiteral("Browse the file"));
    Check1 = named(new QCheckBox(QStringLiteral("Pre Expiry"), this), "Check1");
    // The only tick set from the start. Deletion in particular has to be chosen by the user.
    Check1->setChecked(true);
    Check2 = named(new QCheckBox(QStringLiteral("Delete Margin Data"), this), "Check2");
    Check3 = named(new QCheckBox(QStringLiteral("New Margin File Format"), this), "Check3");
    Check4 = named(new QCheckBox(QStringLiteral("Include ELM Margin"), this), "Check4");
    Check5 = named(new QCheckBox(QStringLiteral("MCX SFTP CSV File Import"), this), "Check5");
    Command1 = named(new QPushButton(QStringLiteral("&Import"), this), "Command1");
    Command2 = named(new QPushButton(QStringLiteral("&Exit"), this), "Command2");
    Text2 = named(new QLineEdit(this), "Text2");
    Text2->setReadOnly(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Exchange"), this), 0, 0);
    grid->addWidget(Combo1, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("File Name"), this), 1, 0);
    grid->addWidget(Text1, 1, 1);
    grid->addWidget(Command3, 1, 2);
    auto* ticks = new QGridLayout;
    ticks->addWidget(Check1, 0, 0);
    ticks->addWidget(Check2, 0, 1);
    ticks->addWidget(Check3, 1, 0);
    ticks->addWidget(Check4, 1, 1);
    ticks->addWidget(Check5, 2, 0);
    grid->addLayout(ticks, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Records"), this), 3, 0);
    grid->addWidget(Text2, 3, 1, Qt::AlignLeft);

    // Stops Enter in a text box from pressing Import or Exit, since QDialog treats push buttons as
    // auto-default.
    for (QPushButton* b : {Command1, Command2})
        b->setAutoDefault(false);
    auto* buttons = buttonRow({Command1, Command2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &margimp::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &margimp::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &margimp::Command3_Click);
}

void margimp::Form_Load()
{
    Combo1->setCurrentText(QStringLiteral("MCX"));
}

// The screen binds no keys of its own: Esc does nothing.
void margimp::Command3_Click()
{
    // The path in the box changes only when a non-empty name comes back.
    if (const auto file = chooseFile(this, Text1->text()); file && !file->isEmpty())
        Text1->setText(*file);
}

void margimp::Command2_Click()
{
    reject();
}

// Common end of all layouts. It reads the path and the two option ticks from the controls at the
// moment of the call. It neither checks the file nor takes a refresh hold nor catches DbError, so
// those steps belong to Command1_Click.
void margimp::importLayout(dailymargin::DailyMarginLayout layout)
{
    dailymargin::DailyMarginOptions options;
    options.preExpiry = Check1->isChecked();
    options.includeElm = Check4->isChecked();
    Text2->clear();
    // Called by the importer with its running count. The repaint shows the number at once instead
    // of waiting for control to return to the event loop.
    const auto shown = [this](qint64 n) {
        Text2->setText(QString::number(n));
        Text2->repaint();
    };
    // If the importer throws, this assignment does not happen and m_replaced keeps the value it
    // had before.
    m_replaced = dailymargin::importDailyMargins(m_con, Text1->text(), layout, options, shown).replaced;
}

void margimp::MCXMGNIMPORT()
{
    importLayout(dailymargin::DailyMarginLayout::McxWorkbook);
}

void margimp::MCXMGNIMPORT_CSV()
{
    importLayout(dailymargin::DailyMarginLayout::McxCsv);
}

void margimp::NCDEXMGNIMPORT()
{
    importLayout(dailymargin::DailyMarginLayout::NcdexWorkbook);
}

void margimp::Command1_Click()
{
    const QString path = Text1->text();
    if (path.isEmpty())
        return;
    // A folder fails this test too. The focus then goes to the path box, ready for a correction.
    if (!QFileInfo(path).isFile()) {
        messages::info(this, QStringLiteral("Information"), path + QStringLiteral("doesn't exist") + notAFileNote(path));
        Text1->setFocus();
        return;
    }
    // The hold must be in place before the first write and stays until the method returns. The
    // text names the action that is about to run, deletion or import.
    const auto hold = holdRefreshForWrite(this, m_refresh,
                                          Check2->isChecked() ? QStringLiteral("delete the data")
                                                              : QStringLiteral("import the file"));
    if (!hold)
        return;
    try {
        // Declared inside the try block, so the normal cursor is back before the error or success
        // message appears.
        WaitCursor wait;
        if (Check2->isChecked()) {
            dailymargin::deleteAllDailyMargins(m_con);
        } else {
            // Reset here, so an earlier import's count cannot reach this run's message.
            m_replaced = 0;
            const dailymargin::DailyMarginLayout layout = dailymargin::layoutFor(
                Combo1->currentText(), Check3->isChecked(), Check5->isChecked());
            switch (layout) {
            case dailymargin::DailyMarginLayout::McxWorkbook: MCXMGNIMPORT(); break;
            case dailymargin::DailyMarginLayout::McxCsv: MCXMGNIMPORT_CSV(); break;
            case dailymargin::DailyMarginLayout::NcdexWorkbook: NCDEXMGNIMPORT(); break;
            // A layout without a method of its own goes straight to importLayout, so a new one
            // needs no case here.
            default: importLayout(layout); break;
            }
        }
    } catch (const DbError& e) {
        messages::show(this, QMessageBox::Warning, QStringLiteral("Error"), e.message());
        return;
    }
    if (Check2->isChecked()) {
        messages::info(this, QStringLiteral("Message"), QStringLiteral("Successfully deleted data"));
        return;
    }
    QString text = QStringLiteral("File Imported Successfully");
    // The extra line appears only when something was replaced: a count of 3 adds "3 repeated
    // line(s) replaced ...", while 0 leaves the plain success text.
    if (m_replaced > 0)
        text += QStringLiteral("\n%1 repeated line(s) replaced an earlier line of the same contract and margin date")
                    .arg(m_replaced);
    messages::info(this, QStringLiteral("Information"), text);
}
