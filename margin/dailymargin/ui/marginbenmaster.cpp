/*
 * Runs the dialog that keeps pairs of symbols with their lot ratios for each exchange. Form_Load
 * and a successful save call showlist, which reads the pairs for the exchange in Combo1 and fills
 * the grid. Saving and deleting both pack the exchange and the four boxes into a PairEntry and
 * pass it to the benefitpairs functions, under a hold on the main window's refresh. A bad entry
 * comes back from a save as a refusal that names the box, while database errors arrive as DbError.
 */
#include "margin/dailymargin/ui/marginbenmaster.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/refreshhold.h"
#include "margin/dailymargin/benefitpairs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The fewest rows the grid shows, also when there are fewer pairs or none.
constexpr int kListRows = 5;

template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Gives the four entry boxes the same behaviour: Enter moves the focus on instead of acting on the
// dialog.
CapsLineEdit* entryBox(QWidget* parent, const char* name)
{
    auto* box = named(new CapsLineEdit(parent), name);
    box->setEnterMovesFocus(true);
    return box;
}

} // namespace

MarginBenMaster::MarginBenMaster(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent), m_con(con), m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("MarginBenMaster"));
    setWindowTitle(QStringLiteral("Margin Benefit Symbol Master"));
    // Builds the controls but reads nothing from the database; the list stays empty until
    // Form_Load runs.
    buildControls();
}

void MarginBenMaster::buildControls()
{
    Combo1 = named(new QComboBox(this), "Combo1");
    Combo1->addItems({QStringLiteral("MCX"), QStringLiteral("NCDEX"), QStringLiteral("TAVRO")});
    Text1 = entryBox(this, "Text1");
    Text2 = entryBox(this, "Text2");
    Text3 = entryBox(this, "Text3");
    Text4 = entryBox(this, "Text4");

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Exchange"), this), 0, 0);
    boxes->addWidget(Combo1, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Symbol1"), this), 1, 0);
    boxes->addWidget(Text1, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Lot Ratio"), this), 1, 2);
    boxes->addWidget(Text2, 1, 3);
    boxes->addWidget(new QLabel(QStringLiteral("Symbol2"), this), 2, 0);
    boxes->addWidget(Text3, 2, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Lot Ratio"), this), 2, 2);
    boxes->addWidget(Text4, 2, 3);

    Grid1 = deskgrid::make(this, QStringLiteral("Grid1"), 5, kListRows,
                           {QStringLiteral("Exchange"), QStringLiteral("Symbol1"), QStringLiteral("Lot Ratio"),
                            QStringLiteral("Symbol2"), QStringLiteral("Lot Ratio")});
    // Columns are counted from 1 here, so 3 and 5 are the two lot ratios, matching the headings
    // above and the setCell calls in showlist.
    deskgrid::setColumnKind(Grid1, 3, deskgrid::CellKind::TwoDecimals);
    deskgrid::setColumnKind(Grid1, 5, deskgrid::CellKind::TwoDecimals);
    for (int c = 1; c <= 5; ++c)
        deskgrid::setColumnWidthChars(Grid1, c, c == 1 ? 9 : 12);

    Command1 = named(new QPushButton(QStringLiteral("Save(F9)"), this), "Command1");
    Command3 = named(new QPushButton(QStringLiteral("Delete"), this), "Command3");
    Command2 = named(new QPushButton(QStringLiteral("Exit(Esc)"), this), "Command2");
    auto* buttons = new QHBoxLayout;
    // The order of this list is the order of the buttons on screen. With auto-default off, Enter
    // cannot trigger a save or a delete from another control.
    for (QPushButton* b : {Command1, Command3, Command2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    layout->addWidget(Grid1, 1);
    resize(560, 380);

    connect(Command1, &QPushButton::clicked, this, &MarginBenMaster::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &MarginBenMaster::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &MarginBenMaster::Command2_Click);
    // Comes last because the captioned buttons must already exist.
    BindCaptionKeys(this);
}

void MarginBenMaster::Form_Load()
{
    Combo1->setCurrentText(QStringLiteral("MCX"));
    // No signal of Combo1 is connected in this class, so choosing an exchange does not reload the
    // grid by itself; showlist has to be called.
    showlist();
}

void MarginBenMaster::keyPressEvent(QKeyEvent* event)
{
    // Esc is the Exit button's key (BindCaptionKeys); the dialog's own Esc
    // would close the form without it.
    if (event->key() == Qt::Key_Escape) {
        Command2_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MarginBenMaster::showlist()
{
    // The pairs are read into a local before the grid is touched, so a failed query leaves the old
    // list on screen.
    std::vector<dailymargin::BenefitPair> pairs;
    try {
        pairs = dailymargin::listBenefitPairs(m_con, Combo1->currentText());
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // Drops the old cells but keeps the headings, so a shorter list leaves nothing of a longer one
    // behind. With the row count below, three pairs give five rows and seven give eight.
    Grid1->clearContents();
    // A filled list always ends with an empty row.
    Grid1->setRowCount(std::max<int>(kListRows, int(pairs.size()) + 1));
    // Rows are passed to setCell counted from 1, like the columns.
    int row = 1;
    for (const dailymargin::BenefitPair& p : pairs) {
        deskgrid::setCell(Grid1, 1, row, p.exchange);
        deskgrid::setCell(Grid1, 2, row, p.symbol1);
        deskgrid::setCell(Grid1, 3, row, p.lotRatio1);
        deskgrid::setCell(Grid1, 4, row, p.symbol2);
        deskgrid::setCell(Grid1, 5, row, p.lotRatio2);
        ++row;
    }
    // Asks for one repaint of the whole cell area after all the cells are set.
    Grid1->viewport()->update();
}

void MarginBenMaster::Command1_Click()
{
    // Taken before the entry is read and kept until the method returns. Without a hold nothing is
    // saved and the boxes keep their text.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the pair"));
    if (!hold)
        return;
    // The ratios are passed as typed text; this form does not check or convert them, and
    // saveBenefitPair decides whether to refuse.
    const dailymargin::PairEntry entry{Combo1->currentText(), Text1->text(), Text2->text(), Text3->text(),
                                       Text4->text()};
    std::optional<dailymargin::PairRefusal> refusal;
    try {
        refusal = dailymargin::saveBenefitPair(m_con, entry);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    if (refusal) {
        using Box = dailymargin::PairRefusal::Box;
        // A refusal clears nothing: the user sees the reason, and the focus lands on the box to
        // correct.
        messages::info(this, QStringLiteral("Validate"), refusal->message);
        // Text4 is the fallback, so a new Box value without a branch of its own would send the
        // focus there.
        CapsLineEdit* box = refusal->box == Box::Symbol1     ? Text1
                            : refusal->box == Box::LotRatio1 ? Text2
                            : refusal->box == Box::Symbol2   ? Text3
                                                             : Text4;
        box->setFocus();
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Details Saved Successfully"));
    // Going back to MCX comes before showlist, so the list is read for MCX whatever exchange the
    // saved pair had.
    Combo1->setCurrentText(QStringLiteral("MCX"));
    for (CapsLineEdit* box : {Text1, Text2, Text3, Text4})
        box->clear();
    showlist();
}

void MarginBenMaster::Command3_Click()
{
    // The hold comes before the question, so it is already in place while the user decides, and
    // answering no ends it with the method.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("delete the pair"));
    if (!hold)
        return;
    if (!messages::ask(this, QString(), QStringLiteral("Are you sure to Delete")))
        return;
    // All five values take part in the deletion, the lot ratios included, not just the two
    // symbols.
    const dailymargin::PairEntry entry{Combo1->currentText(), Text1->text(), Text2->text(), Text3->text(),
                                       Text4->text()};
    qint64 deleted = 0;
    try {
        deleted = dailymargin::deleteBenefitPair(m_con, entry);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // A count of 0 is not an error of the database, so it gets its own message, and the boxes keep
    // their text for another try.
    if (deleted == 0) {
        messages::info(this, QStringLiteral("Information"),
                       QStringLiteral("No stored pair matches the exchange, symbols and lot ratios given: "
                                      "nothing was deleted"));
        return;
    }
    messages::show(this, QMessageBox::NoIcon, QString(), QStringLiteral("Deleted Successfully"));
}

void MarginBenMaster::Command2_Click()
{
    reject();
}
