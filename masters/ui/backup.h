#pragma once
#include <QDialog>

class Con3;
class QLineEdit;
class QPushButton;
namespace masters {
class DatabaseBackup;
}

// "Backup of Database": the desk's database exported into a folder the user
// names, table BRANCH into "<name>_1.dat" and the whole schema into
// "<name>.dat", each with its log; the end of the run is reported.
class backup : public QDialog {
    Q_OBJECT
public:
    explicit backup(Con3& con, QWidget* parent = nullptr);

    void Command1_Click(); // Start
    void Command3_Click(); // View Log
    void Command2_Click(); // Exit
    bool isRunning() const;

    QLineEdit* Text1; // folder
    QLineEdit* Text2; // name without ending
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;

Q_SIGNALS:
    // The run's end as it was reported to the user.
    void backupFinished(bool ok);

public Q_SLOTS:
    void reject() override;

private:
    void showEnd(bool ok, const QString& message);

    masters::DatabaseBackup* m_backup;
};
