#pragma once
#include "foundation/context/ui/deskcontext.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

class CapsLineEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "Drop Temporary Tables": the old day tables of one exchange and year,
// listed first and dropped on "Proceed". The desk owns its schema, so the
// drops run on its own connection, which "Connect" checks.
class droptemptable : public QDialog {
    Q_OBJECT
public:
    explicit droptemptable(DeskContext& desk, QWidget* parent = nullptr);

    void Command4_Click(); // Connect
    void Command1_Click(); // Show
    void Command3_Click(); // Proceed
    void Command2_Click(); // Exit

    // The day the screen takes for today (tests set it).
    void setToday(const QDate& today) { m_today = today; }
    // The tables the list shows, in its order.
    const QStringList& listedTables() const { return m_tables; }

    QLineEdit* Text1; // database name
    QRadioButton* Option4;
    QPushButton* Command4;
    QRadioButton* Option1; // MCX
    QRadioButton* Option2; // NCDEX
    QRadioButton* Option3; // TAVRO
    CapsLineEdit* Text2;   // year
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;
    QTableWidget* fp;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString chosenExchange() const;
    QDate workDate() const;
    bool checkConnected();

    DeskContext& m_desk;
    bool m_connected = false;
    QDate m_today = QDate::currentDate();
    QString m_listedExchange;
    QStringList m_tables;
};
