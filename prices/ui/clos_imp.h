#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class Con3;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace prices {
struct ClosingResult;
enum class ClosingLayout;
}

// "Closing Price Import": an exchange's closing-price file for a trade date,
// or the removal of the prices stored for that date and exchange.
class clos_imp : public QDialog {
    Q_OBJECT
public:
    // Each import or removal passes the desk's write guard, `refresh`.
    explicit clos_imp(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // The four importers. The first two return true when the run reached its
    // end and leave the end message to Proceed; the other two show their own.
    bool NCDEX_CN_Import(const QString& TradeDate, const QString& FileName, bool DelOnly, QLineEdit* Counter);
    bool VANTROImp_MS(const QString& TradeDate, const QString& FileName, bool DelOnly, QLineEdit* Counter);
    void MCXImport();
    void TAVROImport();

    // Handlers, public so that tests can run them.
    void Command2_Click(); // Proceed(F9)
    void Command1_Click(); // the file-open dialog
    void Text4_LostFocus();

    QLabel* Label1;
    QComboBox* Combo1;
    QLabel* Label2;
    QLineEdit* Text4;
    QCheckBox* Check2;
    QLabel* Label3;
    QLineEdit* Text2;
    QToolButton* Command1;
    QCheckBox* Check1;
    QLabel* Label4;
    QLineEdit* Text3;
    QPushButton* Command2;
    QPushButton* Command3;
    QMenu* m_option;
    QAction* m_proceed;
    QAction* m_exit;

private:
    // One run with the boxes' values; the messages of a stop are the
    // importer's, the end message is left to the caller.
    prices::ClosingResult run(prices::ClosingLayout layout, const QString& tradeDate, const QString& fileName,
                              bool deleteOnly, QLineEdit* counter);
    bool reportStop(const prices::ClosingResult& result);
    // The old MCX layout and the platform show their own end messages.
    void ownImport(prices::ClosingLayout layout);

    Con3& m_con;
    DeskRefresh m_refresh;
    QString m_lastChoice;
    qint64 m_replaced = 0; // repeated lines of the last run, for Proceed's message
};
