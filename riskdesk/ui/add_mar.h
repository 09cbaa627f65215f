#pragma once
#include <QDate>
#include <QDialog>

class Con3;
class GridModel;
class QPushButton;
class QTableView;

// "Add Margin Details": the daily-margin rates behind one client's
// additional margin on a symbol, per expiry the client holds.
class Add_Mar : public QDialog {
    Q_OBJECT
public:
    Add_Mar(Con3& con, QWidget* parent = nullptr);

    // Lists the rates of `exchange` and `symbol` charged to `client` as of
    // the working date. Throws DbError.
    void Form_Load(const QString& exchange, const QString& symbol, const QString& client, const QDate& workDate);

    QString text(int column, int row) const;
    GridModel* model() const { return m_model; }

    QTableView* fp;
    QPushButton* Command1;

private:
    Con3& m_con;
    GridModel* m_model;
};
