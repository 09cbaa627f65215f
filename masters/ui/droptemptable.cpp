/*
 * Lists the day tables of one exchange and year and, on a second button, drops the ones listed.
 * Connect runs a probe query and sets m_connected, which Show and Proceed both check first. Show
 * checks the exchange and the year, asks masters::ListDayTables for the names and keeps them with
 * the exchange in m_tables and m_listedExchange. Proceed works from those two members, so the
 * order is Connect, Show, Proceed. Exit and closeEvent clear m_connected, so the next use of the
 * same dialog starts with Connect again.
 */
#include "masters/ui/droptemptable.h"

#include "foundation/con3.h"
#include "foundation/context/desk.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "masters/daytables.h"
#include "masters/ui/formparts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using masters::ui::formButton;
using masters::ui::named;

droptemptable::droptemptable(DeskContext& desk, QWidget* parent)
    : QDialog(parent), m_desk(desk)
{
    setObjectName(QStringLiteral("droptemptable"));
    setWindowTitle(QStringLiteral("Drop Temporary Tables"));

    // Disabled because it only reports the alias the desk is already connected with; typing here
    // could not change the connection.
    Text1 = named(new QLineEdit(desk.connection().settings().serviceAlias, this), "Text1");
    Text1->setEnabled(false);
    auto* select = new QGroupBox(QStringLiteral("Select"), this);
    Option4 = named(new QRadioButton(QStringLiteral("1"), select), "Option4");
    Option4->setChecked(true);
    (new QHBoxLayout(select))->addWidget(Option4);
    Command4 = formButton(QStringLiteral("Command4"), QStringLiteral("Connect"), QStringLiteral("Connect"), this);

    // Radio buttons exclude each other within one parent, so the three exchanges need a group box
    // apart from Option4, whose checked state would otherwise be lost on choosing an exchange.
    // None of the three starts checked.
    auto* exchange = new QGroupBox(QStringLiteral("Exchange"), this);
    Option1 = named(new QRadioButton(QStringLiteral("MCX"), exchange), "Option1");
    Option2 = named(new QRadioButton(QStringLiteral("NCDEX"), exchange), "Option2");
    Option3 = named(new QRadioButton(QStringLiteral("TAVRO"), exchange), "Option3");
    auto* exchanges = new QHBoxLayout(exchange);
    for (QRadioButton* option : {Option1, Option2, Option3})
        exchanges->addWidget(option);
    Text2 = named(new CapsLineEdit(this), "Text2");
    Text2->setMaxLength(4);

    Command1 = formButton(QStringLiteral("Command1"), QStringLiteral("Show"), QStringLiteral("List the tables"), this);
    Command3 = formButton(QStringLiteral("Command3"), QStringLiteral("Proceed"), QStringLiteral("Drop them"), this);
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("Exit"), QStringLiteral("Close"), this);
    fp = named(new QTableWidget(0, 1, this), "fp");
    fp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fp->horizontalHeader()->hide();
    fp->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Database Name"), this), 0, 0);
    top->addWidget(Text1, 0, 1);
    top->addWidget(select, 0, 2);
    top->addWidget(Command4, 0, 3);
    top->addWidget(exchange, 1, 0, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Year"), this), 1, 2);
    top->addWidget(Text2, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fp, 1);
    layout->addLayout(buttonRow({Command1, Command3, Command2}));
    resize(560, 420);

    // The slots are public and connected by hand, so calling one directly does the same as
    // pressing its button.
    connect(Command4, &QPushButton::clicked, this, &droptemptable::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &droptemptable::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &droptemptable::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &droptemptable::Command2_Click);
}

// The caption is also the value handed to masters::ListDayTables and masters::DropDayTables, so
// rewording a radio button changes the query too. Empty until an exchange is chosen.
QString droptemptable::chosenExchange() const
{
    for (QRadioButton* option : {Option1, Option2, Option3}) {
        if (option->isChecked())
            return option->text();
    }
    return {};
}

QDate droptemptable::workDate() const
{
    // The desk keeps its work date as text: "05-03-2024" becomes 5 March 2024. Text in another
    // form gives an invalid QDate, which is passed on as it is.
    return QDate::fromString(m_desk.desk().WorkDate, QStringLiteral("dd-MM-yyyy"));
}

void droptemptable::Command4_Click()
{
    try {
        // The query's result is of no interest; that it ran without a DbError is the whole test.
        // It uses the desk's existing connection and opens none.
        m_desk.connection().scalar(QStringLiteral("SELECT 1"));
    } catch (const DbError& e) {
        // A failed probe withdraws an earlier success, so Show and Proceed are refused until
        // Connect works again.
        m_connected = false;
        messages::show(this, QMessageBox::Warning, QStringLiteral("Error"), e.message());
        return;
    }
    m_connected = true;
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Successfully Connected"));
}

bool droptemptable::checkConnected()
{
    if (!m_connected)
        messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"), QStringLiteral("Database is not Connected"));
    return m_connected;
}

void droptemptable::Command1_Click()
{
    if (!checkConnected())
        return;
    const QString exchange = chosenExchange();
    if (exchange.isEmpty()) {
        messages::info(this, QStringLiteral("Alert"), QStringLiteral("Exchange is not Selected"));
        return;
    }
    // Trimmed first, so a year of blanks counts as missing and gets the "mandatory" message, not
    // the one about digits.
    const QString year = Text2->text().trimmed();
    if (year.isEmpty()) {
        messages::info(this, QStringLiteral("Alert"), QStringLiteral("Year is Mandatory"));
        Text2->setFocus();
        return;
    }
    if (!masters::IsYearText(year)) {
        messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"),
                       QStringLiteral("Year must be one to four digits"));
        Text2->setFocus();
        SelectAllText(Text2);
        return;
    }
    QStringList tables;
    try {
        // Filled into a local list, so that a DbError leaves m_tables, m_listedExchange and the
        // grid as they were, still matching each other.
        tables = masters::ListDayTables(m_desk.connection(), exchange, year, workDate(), m_today);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    m_tables = tables;
    // Remembered with the list because the radio buttons may be changed between Show and Proceed;
    // the drop must use the exchange the tables were listed for.
    m_listedExchange = exchange;
    // The rows must exist before setItem can fill them. An empty result leaves no rows, and
    // Proceed then returns at once.
    fp->setRowCount(int(tables.size()));
    for (int r = 0; r < tables.size(); ++r)
        fp->setItem(r, 0, new QTableWidgetItem(QStringLiteral("DROP TABLE SYSADM.%1").arg(tables[r])));
}

void droptemptable::Command3_Click()
{
    if (!checkConnected())
        return;
    // Nothing listed yet, or nothing found: there is nothing to drop and no message is shown.
    if (m_tables.isEmpty())
        return;
    // The hold is a local, so it lasts until this method returns and covers the whole run of
    // drops. Without it nothing is dropped and the list stays for another try.
    const auto hold = holdRefreshForWrite(this, m_desk.refreshForWrites(),
                                          QStringLiteral("Please try again once the refresh has finished."));
    if (!hold)
        return;
    try {
        // The names come from m_tables; the statements in the grid are for reading and are not
        // what is executed.
        masters::DropDayTables(m_desk.connection(), m_listedExchange, m_tables, workDate(), m_today);
    } catch (const DbError& e) {
        messages::show(this, QMessageBox::Critical, QStringLiteral("Error"), e.message());
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Succesfully Updated"));
}

void droptemptable::Command2_Click()
{
    // accept() does not go through closeEvent, so the flag has to be cleared here as well.
    m_connected = false;
    accept();
}

void droptemptable::closeEvent(QCloseEvent* event)
{
    m_connected = false;
    QDialog::closeEvent(event);
}
