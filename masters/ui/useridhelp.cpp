/*
 * Lists user ids from masters::userIdListRows in a grid and exports that grid to a workbook. The
 * constructor takes the exchange and type, then loads the list with both filters empty; Show runs
 * the query again with the text typed. The export takes its rows from the grid model, so it
 * follows the last query and not text typed since.
 */
#include "masters/ui/useridhelp.h"

#include "foundation/con3.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/messages.h"
#include "foundation/workbook/sheetexport.h"
#include "masters/ui/formparts.h"
#include "masters/userids.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using masters::ui::named;

namespace {

// Serves as the grid's headings and the export's, so its order must be that of the columns
// userIdListRows selects: user id, client id, record type, pro client, name, CTCL id.
const QStringList kHeadings = {QStringLiteral("UserID"),    QStringLiteral("A/C Code"), QStringLiteral("Type"),
                               QStringLiteral("ProClient"), QStringLiteral("IDName"),   QStringLiteral("CTCL ID")};

} // namespace

useridhelp::useridhelp(Con3& con, QString exchange, QString type, QWidget* parent)
    : QDialog(parent)
    , v_ex(std::move(exchange))
    , v_type(std::move(type))
    , m_con(con)
{
    setObjectName(QStringLiteral("useridhelp"));
    setWindowTitle(QStringLiteral("Branch UserId List"));
    Text1 = named(new QLineEdit(this), "Text1");
    Text2 = named(new QLineEdit(this), "Text2");
    Command1 = masters::ui::formButton(QStringLiteral("Command1"), QStringLiteral("Show"), QString(), this);
    Picture1 = named(new QToolButton(this), "Picture1");
    Picture1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    Picture1->setToolTip(QStringLiteral("Export to Excel"));
    list = new GridModel(this);
    QList<GridModel::Column> columns;
    for (const QString& h : kHeadings)
        columns.append({h});
    list->setColumns(columns);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), list);

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("UserID"), this), 0, 0);
    filters->addWidget(Text1, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("Pro Client"), this), 0, 2);
    filters->addWidget(Text2, 0, 3);
    filters->addWidget(Command1, 0, 4);
    filters->addWidget(Picture1, 0, 5);
    filters->setColumnStretch(6, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Grid1, 1);
    resize(720, 480);

    chooseExportFile = WorkbookExportChooser(QString(), QStringLiteral("UserIdList.xlsx"));
    connect(Command1, &QPushButton::clicked, this, &useridhelp::Command1_Click);
    connect(Picture1, &QToolButton::clicked, this, &useridhelp::Picture1_Click);
    // Runs once the model and the filter boxes exist, since it uses both.
    showlist();
}

void useridhelp::showlist()
{
    // Cleared first, so that after a failed query the grid is empty and does not show rows for
    // other filters.
    list->clearRows();
    try {
        // An empty box sets no condition. A filled one is upper-cased and matched whole: ab1 finds
        // AB1 but not AB12.
        list->setRows(masters::userIdListRows(m_con, v_ex, v_type, Text1->text(), Text2->text()));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

void useridhelp::Command1_Click()
{
    showlist();
}

void useridhelp::Picture1_Click()
{
    const std::optional<QString> file = chooseExportFile(this);
    // A cancelled dialog and an empty name both end here, without a message.
    if (!file || file->isEmpty())
        return;
    try {
        workbook::exportSheet(*file, QStringLiteral("Data"), kHeadings, rowLists(list->rows()));
    } catch (const DbError& e) {
        messages::show(this, QMessageBox::NoIcon, QString(), QStringLiteral("Error On File Export.\n") + e.message());
        return;
    }
    messages::show(this, QMessageBox::NoIcon, QString(), QStringLiteral("File Exported Successfully."));
}
