#pragma once
#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class DeskContext;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The parameter screen: every path, switch and figure of the PARAMETER row.
// Save writes the row; Exit puts what is stored in force in the running desk
// (settings, the hidden "UserID wise Import" box, the refresh countdown) and
// closes the screen. Modeless: the refresh goes on while it is open.
class Parameter : public QDialog {
    Q_OBJECT
public:
    // Reads the row into the controls and refreshes the statistics of the
    // busiest tables. Throws DbError when the row cannot be read.
    explicit Parameter(DeskContext& context, QWidget* parent = nullptr);

    // Handlers, public so that tests can run them.
    void Command1_Click(); // Save(F9)
    void Command2_Click(); // Exit(Esc)
    void Combo6_Click();

    QLineEdit* Text1;  // MCX trade file
    QLineEdit* Text6;  // NCDEX trade file
    QLineEdit* Text2;  // MCX rate file
    QLineEdit* Text7;  // NCDEX rate file
    QLineEdit* Text11; // TAVRO trade file
    QLineEdit* Text10; // TAVRO rate file
    QComboBox* Combo1;
    QComboBox* Combo2;
    QComboBox* Combo3;
    QLineEdit* Text3;
    QComboBox* Combo10;
    QLineEdit* Text4;
    QComboBox* Combo5;
    QLineEdit* Text8;
    QComboBox* Combo11;
    QLineEdit* Text12;
    QLineEdit* Text5;  // date boxes
    QComboBox* Combo6;
    QLabel* Label19;
    QLineEdit* Text13;
    QLineEdit* Text14;
    QComboBox* Combo12;
    QComboBox* Combo13;
    QComboBox* Combo15;
    QComboBox* Combo9;
    QComboBox* Combo4;
    QComboBox* Combo7;
    QComboBox* Combo8;
    QLineEdit* Text9;
    QComboBox* Combo14;
    QComboBox* Combo16;
    QComboBox* Combo17;
    QComboBox* Combo18;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    QPushButton* Command7;
    QPushButton* Command8;
    QAction* m_save;
    QAction* m_exit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void fill();
    void refreshStatistics();
    void browse(QLineEdit* box, const QString& title, const QStringList& filters);
    QWidget* controlOf(const QString& column) const;

    DeskContext& m_context;
    std::vector<std::pair<QWidget*, QString>> m_columns; // control -> PARAMETER column
};
