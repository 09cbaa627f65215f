#pragma once
#include <QDialog>

class CapsLineEdit;
class Con3;
class QPushButton;

// The login form shown over the main window before the first refresh. It only
// checks the user; what a login unlocks is the main window's business, so the
// form reports how it ended and the window acts on it.
class login : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { None, UserLogin, DefaultLogin, Exit };

    // `defaultLogin` is the installation's default login (user id and password
    // alike); empty when the installation has none.
    login(Con3& con, const QString& defaultLogin, QWidget* parent = nullptr);

    Outcome outcome() const { return m_outcome; }

    CapsLineEdit* Text1;    // user id
    CapsLineEdit* Text2;    // password
    QPushButton* Command2;  // LOGIN
    QPushButton* Command3;  // &Default
    QPushButton* Command1;  // EXIT

public Q_SLOTS:
    // The form has no close box and Esc presses nothing: only its buttons end it.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command2_Click();
    void Command3_Click();
    void Command1_Click();
    bool tryLogin();
    void finish(Outcome outcome);

    Con3& m_con;
    QString m_defaultLogin;
    Outcome m_outcome = Outcome::None;
};
