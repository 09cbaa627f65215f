#pragma once
#include "foundation/ui/refreshhold.h"
#include "margin/riskfiles/mg13.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Con3;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// "Files Import": the exchanges' risk-parameter files and MG13 margin files,
// and the list of symbols whose parameters carry two expiries in one month.
class FrmRiskParamFile : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh: held still while an import or
    // deletion writes, which waits while a cycle is under way.
    FrmRiskParamFile(Con3& con, const QString& workDate, DeskRefresh refresh, QWidget* parent = nullptr);

    // Makes sure of the NCDEX staging table and multiplier columns.
    void Form_Load();

    // The MCX import of the new layout, on the path in TxtFileName.
    void MCXRISK();
    // Lists the double expiries of "MCX" or (any other code) NCDEX and sets
    // the buttons.
    void check(const QString& EXCHANGE);

    // The MG13 imports; true when the file was stored to its end. They show
    // their own refusals and errors.
    bool MG13Import_NCDEX(const QString& path, QLineEdit* countBox);
    bool MG13Import_MCX(const QString& path, QLineEdit* countBox);
    bool MG13Import_MCXNew(const QString& path, QLineEdit* countBox);

    void CmdImport_Click();
    void Command3_Click();
    void Command6_Click();
    void Command8_Click();
    void Command9_Click();
    void Command2_Click();
    void Command1_Click();
    void Command4_Click();
    void Command5_Click();
    void Command7_Click();

    // The open-file dialog with its filters, opening where the last chosen
    // file lies; none when cancelled. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent, const QStringList& filters, const QString& last)> chooseFile;

    QLineEdit* TxtFileName;
    QPushButton* Command1;
    QCheckBox* Check3;
    QPushButton* CmdImport;
    QLabel* Label4;

    QLineEdit* Text1;
    QPushButton* Command4;
    QCheckBox* Check1;
    QPushButton* Command3;
    QLabel* Label1;

    QLineEdit* Text2;
    QPushButton* Command5;
    QPushButton* Command6;
    QLineEdit* Text4;

    QLineEdit* Text3;
    QPushButton* Command7;
    QCheckBox* Check2;
    QPushButton* Command8;
    QLineEdit* Text5;

    QTableWidget* fp1;
    QPushButton* Command9;
    QPushButton* Command2;

public Q_SLOTS:
    void reject() override;

private:
    void buildControls();
    bool importRiskFile(const std::function<qint64(const std::function<void(qint64)>&)>& import, QLabel* count);
    bool importMargins(riskfiles::Mg13Layout layout, const QString& path, QLineEdit* countBox);
    void browse(QLineEdit* box, const QStringList& filters);

    Con3& m_con;
    QString m_workDate;
    DeskRefresh m_refresh;
    QString m_dialogFile; // the common dialog's last file name
};
