#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Con3;
class QLineEdit;
class QPushButton;

namespace daystart {
class BackOfficeLink;
}

// "BF Position Export": the client master of another database written to a
// client file. The database is one of the back-office connections of the
// local settings, named in "Database" and read only.
class clnt_export : public QDialog {
    Q_OBJECT
public:
    // `iniPath`: the local settings that list the back-office connections.
    clnt_export(Con3& con, QString iniPath, QWidget* parent = nullptr);
    ~clnt_export() override;

    void Command3_Click(); // Connect
    void Command1_Click(); // Export
    void Command2_Click(); // Exit

    QLineEdit* Text1; // Database (a back-office link name)
    QPushButton* Command3;
    QLineEdit* Text2; // Export File
    QLineEdit* Text3; // Records
    QPushButton* Command1;
    QPushButton* Command2;

private:
    Con3& m_con;
    QString m_iniPath;
    std::unique_ptr<daystart::BackOfficeLink> m_source;
};

// "BF Position Import": a client file read whole and checked, then the
// clients whose code the client master lacks added in one transaction.
class clnt_import : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh, held still while the import writes.
    explicit clnt_import(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    void Command3_Click(); // choose the file
    void Command1_Click(); // Import
    void Command2_Click(); // Exit

    // The open-file dialog; tests put an answer in its place.
    std::function<std::optional<QString>(QWidget* parent, const QString& current)> chooseFile;

    QLineEdit* Text2; // Import File
    QPushButton* Command3;
    QLineEdit* Text3; // Records
    QPushButton* Command1;
    QPushButton* Command2;

private:
    Con3& m_con;
    DeskRefresh m_refresh;
};
