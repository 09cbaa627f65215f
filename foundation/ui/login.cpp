/*
 * Asks for a user id and password in a modal dialog that ends only through its buttons. LOGIN and
 * Default both go through tryLogin and leave the form open when it fails, while EXIT skips the
 * check. Each successful path hands an Outcome to finish, which stores it and closes the dialog.
 * The caller reads outcome() afterwards, because Accepted alone does not tell a typed login from
 * the default one.
 */
#include "foundation/ui/login.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/userlogin.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used for both boxes, so the user id is masked as well as the password. The style sheet names the
// mask character by its code, 42 being the asterisk.
CapsLineEdit* maskedBox(const QString& name, int maxLength, QWidget* parent)
{
    auto* box = new CapsLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    box->setEnterMovesFocus(true);
    return box;
}

QPushButton* plainButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default otherwise, and Enter in a box would press one
    // instead of moving the focus on.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

login::login(Con3& con, const QString& defaultLogin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_con(con)
    , m_defaultLogin(defaultLogin)
{
    setObjectName("login");
    setWindowTitle("Login");
    setModal(true);

    auto* heading = new QLabel("User Login", this);
    heading->setObjectName("Label3");
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);

    Text1 = maskedBox("Text1", 10, this);
    Text2 = maskedBox("Text2", 20, this);
    auto* fields = new QFormLayout;
    auto* userLabel = new QLabel("USER ID", this);
    userLabel->setObjectName("Label1");
    auto* passwordLabel = new QLabel("PASSWORD", this);
    passwordLabel->setObjectName("Label2");
    fields->addRow(userLabel, Text1);
    fields->addRow(passwordLabel, Text2);

    Command2 = plainButton("Command2", "LOGIN", this);
    Command3 = plainButton("Command3", "&Default", this);
    Command1 = plainButton("Command1", "EXIT", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addWidget(Command1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command1);

    connect(Command2, &QPushButton::clicked, this, &login::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &login::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &login::Command1_Click);
    Text1->setFocus();
}

// True means the login was accepted; on false the user has already been told why, so the callers
// show nothing more.
bool login::tryLogin()
{
    bool ok = false;
    try {
        ok = CheckLogin(m_con, Text1->text(), Text2->text());
    } catch (const std::exception& e) {
        // The lookup could not run (connection lost, table missing): say so
        // and let the user try again.
        ShowErrMsg(errorText(e), this);
        // Leaving here keeps a failed lookup from also being reported as a wrong password.
        return false;
    }
    if (!ok)
        messages::info(this, "Validate", "Invalid User Id or Password!");
    return ok;
}

void login::Command2_Click()
{
    if (tryLogin())
        finish(Outcome::UserLogin);
}

void login::Command3_Click()
{
    // Without this stop, two empty boxes would be sent to CheckLogin.
    if (m_defaultLogin.isEmpty()) {
        messages::info(this, "Information",
                       "No default login is set up on this desk (setting DefaultLogin in the "
                       "[local] group of the settings file).");
        return;
    }
    // This login uses one text for user id and password, and it is checked like a typed one.
    Text1->setText(m_defaultLogin);
    Text2->setText(m_defaultLogin);
    if (tryLogin())
        finish(Outcome::DefaultLogin);
}

void login::Command1_Click()
{
    finish(Outcome::Exit);
}

void login::finish(Outcome outcome)
{
    // Stored before closing, so closeEvent no longer refuses. done is called directly because
    // reject is overridden to do nothing.
    m_outcome = outcome;
    done(outcome == Outcome::Exit ? QDialog::Rejected : QDialog::Accepted);
}

void login::closeEvent(QCloseEvent* event)
{
    // Refuses a close from the window system, such as Alt+F4, until a button has set an outcome.
    if (m_outcome == Outcome::None)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
