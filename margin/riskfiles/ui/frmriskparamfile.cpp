/*
 * Runs four file imports and the removal of double expiries from one dialog. An import click takes
 * the refresh hold, reads the path box and passes a call into riskfiles through importRiskFile or
 * importMargins, which show the running count and turn a DbError into a message. After an
 * old-layout MCX import or either kind of NCDEX parameter import, check() lists the double
 * expiries and keeps Exit shut while there are any. Command9_Click deletes the ticked ones and
 * calls check() again, so the form opens up only when a check finds none.
 */
#include "margin/riskfiles/ui/frmriskparamfile.h"

#include "foundation/con3.h"
#include "foundation/filecheck.h"
#include "foundation/dates.h"
#include "foundation/functions.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/refreshhold.h"
#include "margin/riskfiles/expirycheck.h"
#include "margin/riskfiles/riskimport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {


// Shows the wait cursor for the length of a scope. Declared inside a try block, it is gone before
// the catch runs, so an error box appears with the normal cursor.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor()
    {
        // The override may have been taken off in between, in which case there is none left to
        // restore.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
};

// Shows a running count in a label or box as the rows are written.
template <class Widget>
std::function<void(qint64)> countInto(Widget* widget)
{
    // The import runs inside the click handler, so the event loop is not there to carry out the
    // update that setText asks for; repaint draws the number at once. The widget is held by plain
    // pointer and must outlive the import.
    return [widget](qint64 n) {
        widget->setText(QString::number(n));
        widget->repaint();
    };
}

QPushButton* browseButton(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    b->setToolTip(QStringLiteral("Browse"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a path box could open
    // the file dialog.
    b->setAutoDefault(false);
    return b;
}

template <class T>
T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// Writes the expiry into the grid and reads it back in Command9_Click. The two must share one
// format, or the dates to delete would not parse.
const QString kExpiryFormat = QStringLiteral("DDMONYYYY");
const QString kImportAgain = QStringLiteral("import the file");

} // namespace

FrmRiskParamFile::FrmRiskParamFile(Con3& con, const QString& workDate, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent), m_con(con), m_workDate(workDate), m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("FrmRiskParamFile"));
    setWindowTitle(QStringLiteral("Files Import"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(p);
    setAutoFillBackground(true);
    buildControls();
    // An empty name from the dialog becomes nullopt, which browse() takes as nothing chosen.
    chooseFile = [](QWidget* parent, const QStringList& filters, const QString& last) -> std::optional<QString> {
        const QString file = BrowseForFile(parent, QStringLiteral("Select File"), filters, last);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
}

void FrmRiskParamFile::buildControls()
{
    auto* grid = new QGridLayout;
    // Lays out one line of the form. isNew is null for the NCDEX MG13 file, which has a single
    // layout here; its grid column then stays empty and the Import buttons still line up. The
    // count is a plain QWidget because two lines show it in a label and two in a read-only box.
    auto addRow = [&](int row, const QString& caption, QLineEdit* path, QPushButton* browse, QCheckBox* isNew,
                      QPushButton* import, QWidget* count) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        path->setMinimumWidth(360);
        grid->addWidget(path, row, 1);
        grid->addWidget(browse, row, 2);
        if (isNew)
            grid->addWidget(isNew, row, 3);
        import->setAutoDefault(false);
        grid->addWidget(import, row, 4);
        count->setMinimumWidth(70);
        grid->addWidget(count, row, 5);
    };

    TxtFileName = named(new QLineEdit(this), "TxtFileName");
    Command1 = browseButton(this, "Command1");
    // Starts unchecked, unlike the other two boxes, so the old MCX layout is read unless the user
    // ticks it.
    Check3 = named(new QCheckBox(QStringLiteral("New"), this), "Check3");
    CmdImport = named(new QPushButton(QStringLiteral("Import"), this), "CmdImport");
    Label4 = named(new QLabel(this), "Label4");
    addRow(0, QStringLiteral("MCX Risk Parameter File"), TxtFileName, Command1, Check3, CmdImport, Label4);

    Text1 = named(new QLineEdit(this), "Text1");
    Command4 = browseButton(this, "Command4");
    // Ticked reads the contract master, unticked the SPAN file in the Ncdex layout; Command3_Click
    // makes the choice.
    Check1 = named(new QCheckBox(QStringLiteral("New"), this), "Check1");
    Check1->setChecked(true);
    Command3 = named(new QPushButton(QStringLiteral("Import"), this), "Command3");
    Label1 = named(new QLabel(this), "Label1");
    addRow(1, QStringLiteral("NCDEX Risk Parameter File "), Text1, Command4, Check1, Command3, Label1);

    Text2 = named(new QLineEdit(this), "Text2");
    Command5 = browseButton(this, "Command5");
    Command6 = named(new QPushButton(QStringLiteral("Import"), this), "Command6");
    Text4 = named(new QLineEdit(this), "Text4");
    Text4->setReadOnly(true);
    addRow(2, QStringLiteral("NCDEX MG13 File "), Text2, Command5, nullptr, Command6, Text4);

    Text3 = named(new QLineEdit(this), "Text3");
    Command7 = browseButton(this, "Command7");
    Check2 = named(new QCheckBox(QStringLiteral("New"), this), "Check2");
    Check2->setChecked(true);
    Command8 = named(new QPushButton(QStringLiteral("Import"), this), "Command8");
    Text5 = named(new QLineEdit(this), "Text5");
    Text5->setReadOnly(true);
    addRow(3, QStringLiteral("MCX MG13 File"), Text3, Command7, Check2, Command8, Text5);

    fp1 = deskgrid::make(this, QStringLiteral("fp1"), 4, 0,
                         {QStringLiteral("Exchange"), QStringLiteral("Symbol"), QStringLiteral("Expiry"),
                          QStringLiteral("Delete")});
    deskgrid::setColumnWidthChars(fp1, 1, 8);
    deskgrid::setColumnWidthChars(fp1, 2, 15);
    deskgrid::setColumnWidthChars(fp1, 3, 11);
    fp1->horizontalHeader()->setStretchLastSection(true);

    Command9 = named(new QPushButton(QStringLiteral("Delete"), this), "Command9");
    Command9->setAutoDefault(false);
    Command2 = named(new QPushButton(QStringLiteral("Exit"), this), "Command2");
    Command2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command9);
    buttons->addStretch();
    buttons->addWidget(Command2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(fp1, 1);
    layout->addLayout(buttons);
    resize(900, 480);

    connect(CmdImport, &QPushButton::clicked, this, &FrmRiskParamFile::CmdImport_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmRiskParamFile::Command3_Click);
    connect(Command6, &QPushButton::clicked, this, &FrmRiskParamFile::Command6_Click);
    connect(Command8, &QPushButton::clicked, this, &FrmRiskParamFile::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &FrmRiskParamFile::Command9_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmRiskParamFile::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &FrmRiskParamFile::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmRiskParamFile::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &FrmRiskParamFile::Command5_Click);
    connect(Command7, &QPushButton::clicked, this, &FrmRiskParamFile::Command7_Click);
}

// A failure is only shown and the form stays open. The contract-master import prepares the same
// tables again for itself.
void FrmRiskParamFile::Form_Load()
{
    try {
        riskfiles::prepareRiskFileTables(m_con);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

// Runs one risk-parameter import with a progress callback on the label, then puts the number it
// returns in place of the running count. The result is false both when the refresh hold is not
// granted and when the import throws, so callers go on to check() only after new rows are in.
bool FrmRiskParamFile::importRiskFile(const std::function<qint64(const std::function<void(qint64)>&)>& import,
                                      QLabel* count)
{
    const auto hold = holdRefreshForWrite(this, m_refresh, kImportAgain);
    if (!hold)
        return false;
    try {
        WaitCursor wait;
        // The inner call runs to its end before the label gets its final number, so the running
        // count cannot overwrite it.
        count->setText(QString::number(import(countInto(count))));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return false;
    }
    messages::info(this, QStringLiteral("Validate"), QStringLiteral("File Successfully Imported "));
    return true;
}

namespace {

// A directory is refused too, as isFile is false for it. Only the risk-parameter imports ask here;
// the MG13 paths go to importMg13 as typed.
bool fileExists(QWidget* parent, const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return true;
    messages::show(parent, QMessageBox::NoIcon, QString(),
                   QStringLiteral("File does not exist.\nInvalid File Name or Path.") + notAFileNote(path));
    return false;
}

} // namespace

void FrmRiskParamFile::CmdImport_Click()
{
    // Taken here and again inside importRiskFile while this one is still held, so holds must be
    // able to nest. The outer one also spans the double-expiry check after the import.
    const auto hold = holdRefreshForWrite(this, m_refresh, kImportAgain);
    if (!hold)
        return;
    if (Check3->isChecked()) {
        // The new layout ends here and is not followed by check().
        MCXRISK();
        return;
    }
    const QString path = TxtFileName->text();
    if (!fileExists(this, path))
        return;
    const bool imported = importRiskFile(
        [&](const auto& progress) {
            // The date is converted inside the callback, so a DbError on the way is caught and
            // shown by importRiskFile. A date that comes out invalid is refused by importSpanFile
            // before the file is read.
            return riskfiles::importSpanFile(m_con, path, riskfiles::SpanLayout::McxOld, GetOraDate(m_workDate),
                                             progress);
        },
        Label4);
    if (imported)
        check(QStringLiteral("MCX"));
}

void FrmRiskParamFile::MCXRISK()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, kImportAgain);
    if (!hold)
        return;
    // Read once, so that the file tested is also the file imported.
    const QString path = TxtFileName->text();
    if (!fileExists(this, path))
        return;
    importRiskFile(
        [&](const auto& progress) {
            return riskfiles::importSpanFile(m_con, path, riskfiles::SpanLayout::McxNew, GetOraDate(m_workDate),
                                             progress);
        },
        Label4);
}

void FrmRiskParamFile::Command3_Click()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, kImportAgain);
    if (!hold)
        return;
    const QString path = Text1->text();
    if (!fileExists(this, path))
        return;
    // Both kinds of file end in the same NCDEX table, so the one check() below serves either. Only
    // the SPAN file uses the working date; the contract master is dated by the server.
    const bool contractMaster = Check1->isChecked();
    const bool imported = importRiskFile(
        [&](const auto& progress) {
            if (contractMaster)
                return riskfiles::importNcdexContractMaster(m_con, path, progress);
            return riskfiles::importSpanFile(m_con, path, riskfiles::SpanLayout::Ncdex, GetOraDate(m_workDate),
                                             progress);
        },
        Label1);
    if (imported)
        check(QStringLiteral("NCDEX"));
}

// Refills the grid from findDoubleExpiries and sets the buttons to match. While expiries are
// listed, Exit and the other exchange's import are off; a call that finds none turns all three
// buttons back on.
void FrmRiskParamFile::check(const QString& EXCHANGE)
{
    // Emptied before the query, so that a failing query does not leave an outdated list to delete
    // from.
    fp1->setRowCount(0);
    QList<riskfiles::SymbolExpiry> doubles;
    try {
        doubles = riskfiles::findDoubleExpiries(m_con, EXCHANGE);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    if (doubles.isEmpty()) {
        Command2->setEnabled(true);
        CmdImport->setEnabled(true);
        Command3->setEnabled(true);
        return;
    }
    messages::show(this, QMessageBox::Critical, QStringLiteral("Validate"),
                   QStringLiteral("Double Expiry Exist in Single Month ! Delete Expiry that Doesn't Related to Trades "));
    fp1->setRowCount(int(doubles.size()));
    // Grid rows count from 1, as the desk's grids do.
    for (int row = 1; row <= doubles.size(); ++row) {
        const riskfiles::SymbolExpiry& d = doubles[row - 1];
        deskgrid::setCell(fp1, 1, row, EXCHANGE);
        deskgrid::setCell(fp1, 2, row, d.symbol);
        deskgrid::setCell(fp1, 3, row, dates::format(d.expiry, kExpiryFormat));
        auto* mark = new QTableWidgetItem;
        // The editable flag is left out, so the cell can be ticked but not typed in.
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        mark->setCheckState(Qt::Unchecked);
        // Qt counts from 0, so column 3 here is the fourth one, Delete, while column 3 in the
        // deskgrid calls above is Expiry.
        fp1->setItem(row - 1, 3, mark);
    }
    // The import of the exchange just checked stays on, so its file can be read again: after an
    // MCX check Command3 goes off and CmdImport remains. Turning Exit off also blocks Esc and the
    // close box, because reject() looks at this button.
    Command2->setEnabled(false);
    if (EXCHANGE == QLatin1String("MCX"))
        Command3->setEnabled(false);
    else
        CmdImport->setEnabled(false);
}

void FrmRiskParamFile::Command9_Click()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("delete the expiries"));
    if (!hold)
        return;
    QList<riskfiles::ExpiryDeletion> deletions;
    QString lastExchange;
    for (int row = 1; row <= fp1->rowCount(); ++row) {
        // Taken from every row, ticked or not, so that the check at the end knows the exchange
        // even with no tick set. The rows agree on it, as check() fills them all with one
        // exchange.
        lastExchange = deskgrid::cell(fp1, 1, row);
        const QTableWidgetItem* mark = fp1->item(row - 1, 3);
        if (!mark || mark->checkState() != Qt::Checked)
            continue;
        const QString expiry = deskgrid::cell(fp1, 3, row);
        const auto date = dates::parse(expiry, kExpiryFormat);
        // Leaves before anything is deleted: the loop only collects, and deleteExpiries gets the
        // whole list at once.
        if (!date) {
            ShowErrMsg(QStringLiteral("Invalid expiry date %1").arg(expiry), this);
            return;
        }
        deletions.append({lastExchange, deskgrid::cell(fp1, 2, row), *date});
    }
    try {
        riskfiles::deleteExpiries(m_con, deletions);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Successfully Deleted "));
    // Looks again with what is left: remaining doubles are listed anew and keep Exit off, none
    // sets the form free.
    check(lastExchange);
}

// Shared by the three MG13 layouts. A file can fail in two ways: importMg13 returns a refusal,
// shown in the box it describes, or throws DbError, shown as an error. Both give false, so the
// success message of the callers follows only a completed import.
bool FrmRiskParamFile::importMargins(riskfiles::Mg13Layout layout, const QString& path, QLineEdit* countBox)
{
    const auto hold = holdRefreshForWrite(this, m_refresh, kImportAgain);
    if (!hold)
        return false;
    riskfiles::Mg13Result result;
    try {
        WaitCursor wait;
        result = riskfiles::importMg13(m_con, layout, path, m_workDate, countInto(countBox));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return false;
    }
    if (result.refusal) {
        messages::show(this, result.refusal->critical ? QMessageBox::Critical : QMessageBox::Information,
                       result.refusal->title, result.refusal->text);
        return false;
    }
    // The rows written take the place of the last progress figure.
    countBox->setText(QString::number(result.stored));
    return true;
}

bool FrmRiskParamFile::MG13Import_NCDEX(const QString& path, QLineEdit* countBox)
{
    return importMargins(riskfiles::Mg13Layout::Ncdex, path, countBox);
}

bool FrmRiskParamFile::MG13Import_MCX(const QString& path, QLineEdit* countBox)
{
    return importMargins(riskfiles::Mg13Layout::Mcx, path, countBox);
}

bool FrmRiskParamFile::MG13Import_MCXNew(const QString& path, QLineEdit* countBox)
{
    return importMargins(riskfiles::Mg13Layout::McxNew, path, countBox);
}

void FrmRiskParamFile::Command6_Click()
{
    // importMargins takes the same hold once more; this one also covers the success message.
    const auto hold = holdRefreshForWrite(this, m_refresh, kImportAgain);
    if (!hold)
        return;
    if (MG13Import_NCDEX(Text2->text(), Text4))
        messages::info(this, QStringLiteral("Message"), QStringLiteral("Margin File Imported Successfully"));
}

void FrmRiskParamFile::Command8_Click()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, kImportAgain);
    if (!hold)
        return;
    // Both boxes are read at the time of the click, so the tick decides the layout for this import
    // only.
    const bool stored =
        Check2->isChecked() ? MG13Import_MCXNew(Text3->text(), Text5) : MG13Import_MCX(Text3->text(), Text5);
    if (stored)
        messages::info(this, QStringLiteral("Message"), QStringLiteral("Margin File Imported Successfully"));
}

// The four Browse buttons share m_dialogFile, so a dialog is given the file last chosen for any of
// the boxes. The box is set in both cases: after a dialog that chose nothing it shows that earlier
// file.
void FrmRiskParamFile::browse(QLineEdit* box, const QStringList& filters)
{
    if (const auto file = chooseFile(this, filters, m_dialogFile))
        m_dialogFile = *file;
    box->setText(m_dialogFile);
}

namespace {

QStringList riskFileFilters()
{
    return {FileFilter(QStringLiteral("Risk Parameter Files"), {"xml", "spn"}), FileFilter(QStringLiteral("All Files"))};
}

QStringList marginFileFilters()
{
    return {FileFilter(QStringLiteral("All Files")), FileFilter(QStringLiteral("Margin Files"), {"csv", "txt"})};
}

} // namespace

void FrmRiskParamFile::Command1_Click() { browse(TxtFileName, riskFileFilters()); }
void FrmRiskParamFile::Command4_Click() { browse(Text1, riskFileFilters()); }
void FrmRiskParamFile::Command5_Click() { browse(Text2, marginFileFilters()); }
void FrmRiskParamFile::Command7_Click() { browse(Text3, marginFileFilters()); }

void FrmRiskParamFile::Command2_Click()
{
    // The base class is called by name, because plain reject() is overridden below and would come
    // straight back here without end.
    QDialog::reject();
}

void FrmRiskParamFile::reject()
{
    // Esc and the close box are Exit, and like Exit wait until the double
    // expiries are dealt with.
    if (Command2->isEnabled())
        Command2_Click();
}
