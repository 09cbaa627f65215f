/*
 * Shows a modal form for an id and a twice-typed password, and stores them through AddFirstUser.
 * save() checks the boxes in order, stops at the first that fails and keeps the form open; it
 * closes the form as accepted once AddFirstUser returns without an exception.
 */
#include "foundation/ui/firstuser.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/userlogin.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// CapsLineEdit capitalises typed letters unless told otherwise, and that is left on here, so ids
// and passwords alike are typed as capitals, the masked ones unseen.
CapsLineEdit* entryBox(const QString& name, int maxLength, bool masked, QWidget* parent)
{
    auto* box = new CapsLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    box->setEnterMovesFocus(true);
    if (masked) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    return box;
}

} // namespace

FirstUserForm::FirstUserForm(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName("FirstUserForm");
    setWindowTitle("First User");
    setModal(true);

    auto* note = new QLabel("This database has no program user yet.\n"
                            "Choose the first user's id and password.",
                            this);
    UserId = entryBox("UserId", 10, false, this);
    Password = entryBox("Password", 20, true, this);
    PasswordAgain = entryBox("PasswordAgain", 20, true, this);
    auto* fields = new QFormLayout;
    fields->addRow("USER ID", UserId);
    fields->addRow("PASSWORD", Password);
    fields->addRow("PASSWORD (again)", PasswordAgain);

    SaveButton = new QPushButton("Save", this);
    SaveButton->setObjectName("SaveButton");
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // from elsewhere in the form.
    SaveButton->setAutoDefault(false);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setAutoDefault(false);
    auto* buttons = buttonRow({SaveButton, CancelButton});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(SaveButton, &QPushButton::clicked, this, &FirstUserForm::save);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    UserId->setFocus();
}

void FirstUserForm::save()
{
    // Shows the reason, then puts the cursor back in the box to correct once the message is
    // closed.
    auto refuse = [this](CapsLineEdit* box, const QString& text) {
        messages::info(this, "Validate", text);
        box->setFocus();
    };
    // The id is checked and stored without surrounding blanks, while the password is taken exactly
    // as typed: a password of blanks alone passes the next check.
    if (UserId->text().trimmed().isEmpty())
        return refuse(UserId, "Enter the user id.");
    if (Password->text().isEmpty())
        return refuse(Password, "Enter the password.");
    if (Password->text() != PasswordAgain->text())
        return refuse(PasswordAgain, "The two passwords differ: type the password again.");
    try {
        // A false result means a user already exists. The form still closes as accepted, so
        // acceptance does not prove that the id typed here was stored.
        if (!AddFirstUser(m_con, UserId->text().trimmed(), Password->text()))
            messages::info(this, "Information", "A user has been created meanwhile: log in with it.");
    } catch (const std::exception& e) {
        // Returning without accept() keeps the form and its entries, so the user can try again.
        ShowErrMsg(errorText(e), this);
        return;
    }
    accept();
}
