/*
 * Puts rows straight into the tables the display reads and takes texts back out of its views.
 * addSummary() and addClient() complete a map of columns and leave the statement to insertRow().
 */
#include "tests/riskdesk/displayfixture.h"

#include "foundation/ui/gridmodel.h"

#include <QTableView>

void DisplayTest::insertRow(const QString& table, const QVariantMap& values)
{
    QStringList columns;
    QStringList marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << Con3::checkedIdentifier(it.key());
        // Dates take the connection's own date marker; other values, NULL included, take a plain
        // question mark.
        marks << (it.value().typeId() == QMetaType::QDate ? con.dateParameter() : QStringLiteral("?"));
        params << it.value();
    }
    con.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(Con3::checkedIdentifier(table), columns.join(", "), marks.join(", ")),
             params);
}

void DisplayTest::addSummary(const QString& code, const QVariantMap& figures)
{
    QVariantMap row = figures;
    row["CODE"] = code;
    insertRow("CLIENT_SUMM", row);
}

void DisplayTest::addClient(const QString& code, const QVariantMap& more)
{
    QVariantMap row = more;
    row["PAR_CODE"] = code;
    // PAR_NAME is filled in only when the caller gave none, so an explicit NULL is kept.
    if (!row.contains("PAR_NAME"))
        row["PAR_NAME"] = QStringLiteral("Client ") + code;
    insertRow("PARTYMST", row);
}

std::unique_ptr<Main> DisplayTest::startMain()
{
    auto w = std::make_unique<Main>();
    EXPECT_TRUE(w->Form_Load(settings()));
    return w;
}

QStringList columnTexts(const QTableView* view, int column, int rows)
{
    // The cast is unchecked: the view's model must itself be a GridModel, not a proxy. Columns
    // count from 1 here, so 3 reads model column 2.
    const auto* model = static_cast<const GridModel*>(view->model());
    const int n = rows > 0 ? rows : model->rowCount();
    QStringList texts;
    for (int r = 0; r < n; ++r)
        texts << model->text(r, column - 1);
    return texts;
}

QString viewHeading(const QTableView* view, int column)
{
    return view->model()->headerData(column - 1, Qt::Horizontal).toString();
}
