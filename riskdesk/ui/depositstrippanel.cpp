/*
 * Runs a strip of two rows, MCX and NCDEX, whose grid cells are the only place the amounts are
 * held. load() fills deposit and margin, and later refreshes write margin and payin but leave the
 * deposit alone. Typed amounts pass through AmountDelegate into the cells. A change to deposit or
 * margin, typed or set by code, recomputes the row's percentage, and the row's Save button writes
 * both amounts to the database as the cells then show them.
 */
#include "riskdesk/ui/depositstrippanel.h"

#include "foundation/dberror.h"
#include "foundation/rounding.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/refreshhold.h"
#include "foundation/context/parameters.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

using deskgrid::CellKind;

namespace {

// These count from 1, as the deskgrid calls do; Qt's own calls take one less. Column 3 holds the
// Save buttons.
constexpr int kDepositColumn = 2;
constexpr int kMarginColumn = 4;
constexpr int kUsedColumn = 5;
constexpr int kPayinColumn = 6;
// Bounds what can be typed; amounts set by load() or a refresh do not pass through the validator.
constexpr double kLimit = 9999999.99;

// A typed amount: two decimals within the strip's range, or nothing.
class AmountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        auto* validator = new QDoubleValidator(-kLimit, kLimit, 2, editor);
        // The validator's default notation would also let exponents such as 1e5 through.
        validator->setNotation(QDoubleValidator::StandardNotation);
        // Makes the point the decimal mark whatever the locale of the desk.
        validator->setLocale(QLocale::c());
        editor->setValidator(validator);
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString typed = static_cast<QLineEdit*>(editor)->text().trimmed();
        // 12.5 is stored as 12.50. A cleared cell or one of spaces alone is stored as empty text,
        // not as 0.00.
        model->setData(index, typed.isEmpty() ? QString() : QString::number(leadingNumber(typed), 'f', 2));
    }
};

} // namespace

DepositStripPanel::DepositStripPanel(Con3& con, QWidget* parent)
    : QWidget(parent)
    , m_con(con)
{
    Grid9 = deskgrid::make(this, QStringLiteral("Grid9"), 6, 2,
                           {QString(), "Deposit (Lacs)", QString(), "Margin (Lacs)", "Used %", "Payin/Payout (Rs)"});
    deskgrid::setColumnKind(Grid9, 1, CellKind::Text);
    deskgrid::setColumnKind(Grid9, kDepositColumn, CellKind::TwoDecimals);
    for (int c = kMarginColumn; c <= kPayinColumn; ++c)
        deskgrid::setColumnKind(Grid9, c, CellKind::TwoDecimals);
    // Row 1 is MCX and row 2 NCDEX throughout; load(), showFigures() and save() rely on it.
    deskgrid::setCell(Grid9, 1, 1, QStringLiteral("MCX"));
    deskgrid::setCell(Grid9, 1, 2, QStringLiteral("NCDEX"));
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 6; ++c) {
            if (c == 3)
                continue;
            // Writes each cell once so that it has an item to carry the flags set next; the
            // exchange name is written back unchanged.
            deskgrid::setCell(Grid9, c, r, c == 1 ? deskgrid::cell(Grid9, 1, r) : QVariant());
            QTableWidgetItem* item = Grid9->item(r - 1, c - 1);
            // Only deposit and margin can be typed into; the other cells lose the editable flag.
            const bool typed = c == kDepositColumn || c == kMarginColumn;
            item->setFlags(typed ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
        }
        auto* button = new QPushButton(QStringLiteral("Save"), Grid9);
        button->setObjectName(QStringLiteral("Grid9Save%1").arg(r));
        button->setAutoDefault(false);
        Grid9->setCellWidget(r - 1, 2, button);
        m_save[r - 1] = button;
        // The row is captured by value, so each button keeps its own after the loop moves on.
        connect(button, &QPushButton::clicked, this, [this, r] { save(r); });
    }
    // Setting a delegate for a column does not hand over ownership, so the grid is made its
    // parent. One delegate serves both columns.
    auto* amounts = new AmountDelegate(Grid9);
    Grid9->setItemDelegateForColumn(kDepositColumn - 1, amounts);
    Grid9->setItemDelegateForColumn(kMarginColumn - 1, amounts);
    Grid9->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // "Used %" follows the deposit and the margin of its row.
    connect(Grid9, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Writing the percentage changes an item as well and comes back here; the column test
        // stops it from going round again. The connection is made after the blank cells are
        // written, so those do not set it off.
        const int c = item->column() + 1;
        if (c == kDepositColumn || c == kMarginColumn)
            showUsedPercent(item->row() + 1);
    });
    const int widths[] = {7, 14, 6, 14, 8, 17};
    for (int c = 1; c <= 6; ++c)
        deskgrid::setColumnWidthChars(Grid9, c, widths[c - 1]);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid9);
}

void DepositStripPanel::load(const StartupParameters& p)
{
    // The percentage is not set here: it is worked out as these cells change, and after the margin
    // is in, it rests on both new amounts.
    deskgrid::setCell(Grid9, kDepositColumn, 1, p.McxDeposit);
    deskgrid::setCell(Grid9, kDepositColumn, 2, p.NcdexDeposit);
    deskgrid::setCell(Grid9, kMarginColumn, 1, p.McxUsedDeposit);
    deskgrid::setCell(Grid9, kMarginColumn, 2, p.NcdexUsedDeposit);
}

void DepositStripPanel::refresh(const Edition& edition)
{
    // Both exchanges' figures are read before any cell changes, so an error leaves the strip as it
    // was.
    showFigures(ReadDepositStrip(m_con, edition));
}

void DepositStripPanel::showFigures(const DepositStripFigures& f)
{
    // Replaces a margin typed in but not yet saved.
    deskgrid::setCell(Grid9, kMarginColumn, 1, f.mcxMargin);
    deskgrid::setCell(Grid9, kMarginColumn, 2, f.ncdexMargin);
    deskgrid::setCell(Grid9, kPayinColumn, 1, f.mcxPayin);
    deskgrid::setCell(Grid9, kPayinColumn, 2, f.ncdexPayin);
}

void DepositStripPanel::showUsedPercent(int row)
{
    const double deposit = leadingNumber(deskgrid::cell(Grid9, kDepositColumn, row));
    const double margin = leadingNumber(deskgrid::cell(Grid9, kMarginColumn, row));
    const std::optional<double> used = UsedPercent(margin, deposit);
    // Where UsedPercent() gives no value the cell is blanked, so that an earlier percentage does
    // not stay beside new amounts.
    deskgrid::setCell(Grid9, kUsedColumn, row, used ? QVariant(*used) : QVariant());
}

void DepositStripPanel::save(int row)
{
    // The hold stays in scope until save() returns, through the write and its message. Without
    // one, nothing is written.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the deposit"));
    if (!hold)
        return;
    // The amounts are read after the hold is obtained, so they are the cells' contents at the time
    // of writing.
    const double deposit = leadingNumber(deskgrid::cell(Grid9, kDepositColumn, row));
    const double used = leadingNumber(deskgrid::cell(Grid9, kMarginColumn, row));
    try {
        SaveDeposit(m_con, row == 1 ? StripExchange::Mcx : StripExchange::Ncdex, deposit, used);
    } catch (const std::exception& e) {
        // Leaves before the success message. The cells keep their amounts, so Save can be pressed
        // again.
        ShowErrMsg(errorText(e), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Deposit Updated"));
}
