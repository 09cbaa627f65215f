/*
 * Builds the About box and, on request, a second window with details of the system. The
 * constructor lays out the fixed texts, then reads the company name through the connection, which
 * StartSysInfo uses again later. The connection is held by reference, so it must outlive the
 * dialog. A DbError leaves the constructor for the caller to handle, while StartSysInfo turns it
 * into a message.
 */
#include "masters/ui/frmabout.h"

#include "foundation/con3.h"
#include "foundation/ui/messages.h"
#include "masters/aboutinfo.h"
#include "masters/ui/formparts.h"
#include "masters/ui/textwindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using masters::ui::named;

frmAbout::frmAbout(Con3& con, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_con(con)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Peltar"));

    lblTitle = named(new QLabel(QStringLiteral("Kelvora"), this), "lblTitle");
    // Works on a copy of the label's font, so the title grows with the desktop's own size: 10
    // points become 16.
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = named(new QLabel(QStringLiteral("Version- (1.0.1)"), this), "lblVersion");
    lblDescription = named(new QLabel(QStringLiteral("Live risk monitoring of clients' commodity positions, "
                                                     "margins and deposits."),
                                      this),
                           "lblDescription");
    lblDescription->setWordWrap(true);
    auto* frame = new QGroupBox(this);
    Label2 = named(new QLabel(frame), "Label2");
    (new QVBoxLayout(frame))->addWidget(Label2);
    picIcon = named(new QLabel(this), "picIcon");
    // Without an application icon the style's computer icon stands in, so the label is not left
    // blank.
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    picIcon->setPixmap(icon.pixmap(48, 48));
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    // Enter presses OK, which closes the box.
    cmdOK->setDefault(true);
    cmdSysInfo = named(new QPushButton(QStringLiteral("&System Info..."), this), "cmdSysInfo");

    auto* grid = new QGridLayout(this);
    grid->addWidget(picIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(lblDescription, 2, 1);
    grid->addWidget(frame, 3, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->setColumnMinimumWidth(1, fontMetrics().averageCharWidth() * 45);

    // Reads the database, so a failure ends the construction here; the widgets made so far are
    // children of the dialog and are freed with it.
    Label2->setText(masters::InstallationCompany(m_con));

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
    // Ties the dialog to its layout's size hint: the user cannot resize it, and a long company
    // name widens it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmAbout::StartSysInfo()
{
    QString text;
    try {
        text = masters::SystemInformation(m_con);
    } catch (const DbError&) {
        // The database's own error text is dropped on purpose of the fixed wording: the user
        // learns that the details are unavailable, not why.
        messages::show(this, QMessageBox::NoIcon, messages::applicationTitle(),
                       QStringLiteral("System Information Is Unavailable At This Time"));
        return;
    }
    // A child of this box, so it cannot outlive it. show() returns at once, and another press of
    // the button opens another window.
    auto* window = new TextWindow(QStringLiteral("System Information"), text, this);
    window->resize(520, 240);
    window->show();
}
