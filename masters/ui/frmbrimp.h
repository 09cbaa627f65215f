#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class Con3;
class QLineEdit;
class QPushButton;

// "Branch File Import": COBRANCHFILE replaced by the rows of a user-ID
// file, read and checked whole first.
class frmbrimp : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh, held still while the import writes.
    explicit frmbrimp(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    void Command1_Click(); // browse
    void Command2_Click(); // Import
    void Command3_Click(); // Exit

    // The open-file dialog; tests put an answer in its place.
    std::function<std::optional<QString>(QWidget* parent, const QString& current)> chooseFile;

    QLineEdit* Text1; // File Name
    QPushButton* Command1;
    QPushButton* Command2;
    QLineEdit* recimp; // Records
    QPushButton* Command3;

private:
    Con3& m_con;
    DeskRefresh m_refresh;
};
