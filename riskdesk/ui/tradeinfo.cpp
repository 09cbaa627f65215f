/*
 * Lists one client's trades in a sortable grid and reads them again on request. The client and
 * symbol boxes can't be typed in, so code has to fill them before it calls ShowTrade, which takes
 * its filter from what the boxes hold at that moment and replaces the model's rows. A click on
 * "All Trades" goes through the same ShowTrade but turns a failure into an error box. The dialog
 * keeps a reference to the connection, which must outlive it.
 */
#include "riskdesk/ui/tradeinfo.h"

#include "foundation/dberror.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "riskdesk/tradebook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QLabel* caption(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit* readOnlyBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

} // namespace

TradeInfo::TradeInfo(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_model(new GridModel(this))
{
    setObjectName(QStringLiteral("TradeInfo"));
    setWindowTitle(QStringLiteral("Trade Book"));

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({"MCX", "NCDEX", "TAVRO", QString::fromLatin1(kAllExchanges)});
    Text1 = readOnlyBox(this, "Text1");
    Text2 = readOnlyBox(this, "Text2");
    Check1 = new QCheckBox(QStringLiteral("All Trades"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Command1 = new QPushButton(QStringLiteral("Exit"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Push buttons in a dialog are auto-default, so without this Enter could press Exit and close
    // the book.
    Command1->setAutoDefault(false);

    const QStringList headings{"EXCH",          "Trade No",    "Trade Time", "Order No", "Symbol",   "Op Type",
                               "Strikeprice",   "Expiry Date", "Trd Status", "Qty",      "Mkt Rate", "User ID"};
    QList<GridModel::Column> columns;
    for (const QString& h : headings)
        columns.append({h, deskgrid::CellKind::Plain});
    m_model->setColumns(columns);
    m_model->setStartRows(kStartRows);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), m_model);
    // Section -1 means no sort column. It has to be set first, because setSortingEnabled sorts at
    // once by whatever column the header indicates.
    Grid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Grid1->setSortingEnabled(true);

    auto* boxes = new QGridLayout;
    boxes->addWidget(caption(this, "Label1", QStringLiteral("Exchange")), 0, 0);
    boxes->addWidget(Combo1, 0, 1);
    boxes->addWidget(caption(this, "Label2", QStringLiteral("Client Code")), 0, 2);
    boxes->addWidget(Text1, 0, 3);
    boxes->addWidget(caption(this, "Label3", QStringLiteral("Symbol")), 0, 4);
    boxes->addWidget(Text2, 0, 5);
    boxes->addWidget(Check1, 0, 6);
    boxes->setColumnStretch(7, 1);
    boxes->addWidget(Command1, 0, 8);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(Grid1, 1);
    resize(900, 420);

    // Unlike toggled, clicked is not sent by setChecked, so code can preset the tick without
    // starting a query.
    connect(Check1, &QCheckBox::clicked, this, &TradeInfo::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void TradeInfo::ShowTrade()
{
    // The read finishes before setRows is called, so when it throws, the grid keeps its earlier
    // rows.
    m_model->setRows(ReadTradeBook(m_con, Text1->text(), Combo1->currentText(), Text2->text()));
    // Drops the sort column left by an earlier header click, so that a new list starts without
    // one.
    Grid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void TradeInfo::Check1_Click()
{
    // Unticking does not bring the symbol back: the list is read again with Text2 as it stands,
    // which is empty after an earlier tick.
    if (Check1->isChecked())
        Text2->clear();
    // Qt does not support exceptions leaving a slot, so the failure is shown here.
    try {
        ShowTrade();
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
    }
}

QString TradeInfo::text(int column, int row) const
{
    // Callers count from 1, column first; the model counts from 0, row first. text(5, 2) reads
    // model row 1, column 4, the symbol of the second line.
    return m_model->text(row - 1, column - 1);
}
