#pragma once
#include <QDialog>

class CapsLineEdit;
class Con3;
class QPushButton;

// Asked once on a database whose USERFILE is empty (a new installation without
// a back office): the first user's id and password, the password typed twice.
class FirstUserForm : public QDialog {
    Q_OBJECT
public:
    explicit FirstUserForm(Con3& con, QWidget* parent = nullptr);

    CapsLineEdit* UserId;
    CapsLineEdit* Password;
    CapsLineEdit* PasswordAgain;
    QPushButton* SaveButton;
    QPushButton* CancelButton;

private:
    void save();

    Con3& m_con;
};
