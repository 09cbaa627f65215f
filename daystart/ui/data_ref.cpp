/*
 * Lays out the "Data Refresh" dialog and carries out its two writing actions, the wipe and the
 * change of the live-rate routine. Both follow the same path: hold the desk's refresh, read the
 * choice from the widgets, call the daystart function, then show either the error or a closing
 * message. The hold is a local object, so it lasts until the handler returns, message boxes
 * included.
 */
#include "daystart/ui/data_ref.h"

#include "daystart/daywipe.h"
#include "daystart/liverates.h"
#include "foundation/con3.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The dialog keeps a reference to con, which must outlive it.
Data_Ref::Data_Ref(Con3& con, DeskRefresh refresh, const QDate& workDate, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
    , m_workDate(workDate)
{
    setObjectName(QStringLiteral("Data_Ref"));
    setWindowTitle(QStringLiteral("Data Refresh"));

    Label1 = new QLabel(QStringLiteral("DATA REFRESH"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    Label1->setFont(heading);
    Check1 = new QCheckBox(QStringLiteral("Today Trades Only"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Command1 = new QPushButton(QStringLiteral("Start"), this);
    Command2 = new QPushButton(QStringLiteral("Exit"), this);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Both radio buttons have Frame1 as parent, which makes them exclude each other without a
    // button group.
    OLD = new QRadioButton(QStringLiteral("Old Procudure Rate"), Frame1);
    OLD->setObjectName(QStringLiteral("OLD"));
    // One of the two is checked from the start, so "Proceed" without a choice installs the old
    // signature.
    OLD->setChecked(true);
    NNEW = new QRadioButton(QStringLiteral("New Procudure Rate"), Frame1);
    NNEW->setObjectName(QStringLiteral("NNEW"));
    Command3 = new QPushButton(QStringLiteral("Proceed"), Frame1);
    // Enter presses none of them: each asks or writes.
    for (auto [button, name] : {std::pair{Command1, "Command1"}, {Command2, "Command2"}, {Command3, "Command3"}}) {
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
    }
    auto* rates = new QVBoxLayout(Frame1);
    rates->addWidget(OLD);
    rates->addWidget(NNEW);
    rates->addLayout(buttonRow({Command3}));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Check1);
    layout->addLayout(buttonRow({Command1, Command2}));
    layout->addWidget(Frame1);

    connect(Command1, &QPushButton::clicked, this, &Data_Ref::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Data_Ref::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Data_Ref::Command3_Click);
}

void Data_Ref::Command1_Click()
{
    // Held from the question on: no refresh starts while the box is up.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("start the data refresh"));
    // Without the hold nothing is asked and nothing is written.
    if (!hold)
        return;
    if (!messages::ask(this, QStringLiteral("Confirm"), QStringLiteral("Are You Sure"), QMessageBox::NoIcon))
        return;
    const daystart::WipeScope scope =
        Check1->isChecked() ? daystart::WipeScope::TodaysTrades : daystart::WipeScope::Everything;
    try {
        // The clock is read here, after the question has been answered, so a box left open past
        // midnight wipes by the new date. The working date stays the one given at construction.
        daystart::WipeDayData(m_con, scope, m_workDate, clock());
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Data is Refreshed Successfully"));
}

void Data_Ref::Command2_Click()
{
    close();
}

void Data_Ref::Command3_Click()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("proceed"));
    if (!hold)
        return;
    // The buttons exclude each other, so testing NNEW alone settles the signature.
    const daystart::LiveRateSignature signature =
        NNEW->isChecked() ? daystart::LiveRateSignature::New : daystart::LiveRateSignature::Old;
    try {
        daystart::PutLiveRatesInPlace(m_con, signature);
    } catch (const DbError& e) {
        // Returning here keeps "Process Done" from following an error.
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Process Done"));
}
