/*
 * Reads and rewrites the client grid's column list, and stores the widths of its fields and of the
 * grid itself. A save validates the whole list against CLIENT_SUMM first, then replaces all rows
 * in one transaction. Widths and kinds are not part of the edited rows, so they are carried over
 * from the old rows by field name.
 */
#include "masters/customview.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <utility>

namespace masters {
namespace {

constexpr int kHeadingLength = 20; // FIELDNARR VARCHAR(20)

// Returns the message for the first problem found in the row, or an empty text when it can be
// stored. Index and field name are judged without surrounding blanks, as the save stores them: " 7
// " passes, while "100" and "-1" do not.
QString checkedRow(const CustomViewRow& row, int number, const QSet<QString>& summaryColumns)
{
    static const QRegularExpression twoDigits(QStringLiteral("^[0-9]{1,2}$"));
    if (!twoDigits.match(row.index.trimmed()).hasMatch())
        return QStringLiteral("Row %1: the column index \"%2\" must be a number from 0 to 99").arg(number).arg(row.index);
    if (!summaryColumns.contains(row.name.trimmed().toUpper()))
        return QStringLiteral("Row %1: \"%2\" is no column of CLIENT_SUMM").arg(number).arg(row.name);
    if (row.shown != QLatin1String("Y") && row.shown != QLatin1String("N"))
        return QStringLiteral("Row %1: the shown flag \"%2\" must be Y or N").arg(number).arg(row.shown);
    if (row.heading.size() > kHeadingLength)
        return QStringLiteral("Row %1: the heading \"%2\" is longer than %3 characters")
            .arg(number)
            .arg(row.heading)
            .arg(kHeadingLength);
    return {};
}

} // namespace

std::vector<CustomViewRow> ReadCustomView(Con3& con)
{
    QSqlQuery q = con.exec("SELECT FIELDINDEX, FIELDNAME, FIELDNARR, FIELDREQ FROM CUSTOM_VIEW ORDER BY FIELDINDEX");
    std::vector<CustomViewRow> rows;
    while (q.next()) {
        CustomViewRow row;
        // A NULL index is shown as an empty text, since converting it to a number would make it 0,
        // a valid index.
        row.index = q.value(0).isNull() ? QString() : QString::number(q.value(0).toLongLong());
        row.name = q.value(1).toString();
        row.heading = q.value(2).toString();
        row.shown = q.value(3).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

void StoreFieldWidth(Con3& con, const QString& fieldName, double width)
{
    // Halves go away from zero: a width of 12.5 is stored as 13.
    con.exec("UPDATE CUSTOM_VIEW SET FIELDWIDTH = ? WHERE FIELDNAME = ?",
             {qint64(rounding::halfAwayFromZero(width, 0)), fieldName});
}

void StoreGridWidth(Con3& con, int twips)
{
    // There is no WHERE clause, so the width is set on every row PARAMETER holds.
    con.exec("UPDATE PARAMETER SET GRID1_WIDTH = ?", {twips});
}

void SaveCustomView(Con3& con, const std::vector<CustomViewRow>& rows)
{
    QSet<QString> summaryColumns;
    for (const QString& column : con.columnNames(QStringLiteral("CLIENT_SUMM")))
        summaryColumns.insert(column.toUpper());
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString problem = checkedRow(rows[i], int(i) + 1, summaryColumns);
        if (!problem.isEmpty())
            throw DbError(problem);
    }

    Transaction tx(con);
    // Another desk saving at the same moment waits; the widths read are then its.
    con.lockExclusive(QStringLiteral("CUSTOM_VIEW"));
    // Must be filled before the DELETE below, which removes the only source of these values. Names
    // are upper-cased so that a change of letter case does not lose a width.
    QHash<QString, std::pair<QVariant, QVariant>> kept; // field name -> width, kind
    QSqlQuery old = con.exec("SELECT FIELDNAME, FIELDWIDTH, FIELDTYPE FROM CUSTOM_VIEW ORDER BY FIELDINDEX");
    while (old.next()) {
        const QString name = old.value(0).toString().toUpper();
        // When a field name occurs twice, the row with the lower FIELDINDEX supplies the width and
        // kind.
        if (!kept.contains(name))
            kept.insert(name, {old.value(1), old.value(2)});
    }
    con.exec("DELETE FROM CUSTOM_VIEW");
    QSqlQuery insert = con.prepare("INSERT INTO CUSTOM_VIEW (FIELDINDEX, FIELDNAME, FIELDNARR, FIELDREQ, FIELDWIDTH, "
                                   "FIELDTYPE) VALUES (?, ?, ?, ?, ?, ?)");
    for (const CustomViewRow& row : rows) {
        const QString name = row.name.trimmed().toUpper();
        // A field that was not in the old list gets a pair of empty variants, so its width and
        // kind are stored as NULL.
        const auto stored = kept.value(name);
        Con3::execPrepared(insert, {row.index.trimmed().toInt(), name, row.heading, row.shown, stored.first,
                                    stored.second});
    }
    tx.commit();
}

} // namespace masters
