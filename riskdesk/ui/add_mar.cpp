/*
 * Shows rate rows in a dialog with one grid. The constructor fixes the headings, the grid and the
 * Exit button, and Form_Load then replaces the rows with what one database read returns. The model
 * holds the rows: the view draws them from it and text() reads them back.
 */
#include "riskdesk/ui/add_mar.h"

#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "riskdesk/addmargin.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

Add_Mar::Add_Mar(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_model(new GridModel(this))
{
    setObjectName(QStringLiteral("Add_Mar"));
    setWindowTitle(QStringLiteral("Add Margin Details"));
    // Values appear under these by position, so their order has to match that of the values
    // Form_Load reads.
    const QStringList headings{"Code",         "Add Margin Long", "Add Margin Short", "Cash Margin Long",
                               "Cash Margin Short", "Delv  Margin", "Tender Margin",   "Expiry Date"};
    QList<GridModel::Column> columns;
    for (const QString& h : headings)
        columns.append({h, deskgrid::CellKind::Plain});
    m_model->setColumns(columns);
    fp = makeGridView(this, QStringLiteral("fp"), m_model);
    Command1 = new QPushButton(QStringLiteral("Exit"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // A push button in a dialog is auto-default otherwise, and Enter would press Exit.
    Command1->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fp, 1);
    auto* buttons = buttonRow({Command1});
    layout->addLayout(buttons);
    resize(820, 300);
    // Esc closes the form as a dialog does; Exit the same.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void Add_Mar::Form_Load(const QString& exchange, const QString& symbol, const QString& client,
                        const QDate& workDate)
{
    // The read ends before the model is touched, so when it throws, the rows listed before stay.
    m_model->setRows(ReadAddMarginDetails(m_con, exchange, symbol, client, workDate));
}

QString Add_Mar::text(int column, int row) const
{
    // Callers count from 1 and give the column first; the model counts from 0 and takes the row
    // first. text(2, 1) reads row 0, column 1.
    return m_model->text(row - 1, column - 1);
}
