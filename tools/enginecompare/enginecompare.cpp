/*
 * Puts one generated day into a database, runs the desk's refresh cycle on it without a window,
 * and compares the tables of two databases as sorted lists of text rows. A caller runs fillDay and
 * then runCycle on each connection, and tableDifferences on the pair after that, since the cycle
 * works on what the fill stored. Nothing is kept here between calls: the databases carry
 * everything from one step to the next.
 */
#include "tools/enginecompare/enginecompare.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "foundation/context/desk.h"
#include "foundation/readhelpers.h"
#include "riskdesk/refreshcycle.h"
#include "tools/riskgen/riskparameters.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

namespace enginecompare {
namespace {

// A window that asks nothing: the boxes the cycle would show are kept.
class QuietHost : public RefreshHost {
public:
    bool showSavedDataOnly() const override { return false; }
    CycleBoxes cycleBoxes() const override
    {
        CycleBoxes b;
        b.activeClientsOnly = false;
        return b;
    }
    void stopRefreshTimer() override {}
    void displayStoredData(const DisplayData&) override {}
    void showCaptureResult(const CaptureResult&) override {}
    // Kept in the order shown, so two runs compare equal only when they said the same things in
    // the same order.
    void showCycleMessage(const CycleMessage& m) override { messages << m.title + QStringLiteral(": ") + m.text; }
    bool showClosingRateEntry() override { return false; }

    QStringList messages;
};

// A value as the database holds it, the same text on both engines.
QString valueText(const QVariant& v, bool number)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // Seventeen significant digits tell any two different doubles apart: 0.1 becomes
    // 0.10000000000000001. Going through the double also gives an integer 5 and a real 5.0 the
    // same text, whichever type the driver returns.
    if (number)
        return QString::number(v.toDouble(), 'g', 17);
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return Con3::toDate(v).toString(Qt::ISODate);
    return v.toString();
}

QStringList rowsOf(Con3& con, const QString& table, const QStringList& columns)
{
    // The declared kind of a column, not the type of the value returned, decides what is compared
    // as a number.
    const QHash<QString, ColumnLimits> limits = declaredLimits(con, table);
    QVector<bool> numbers;
    for (const QString& c : columns) {
        const ColumnLimits l = limits.value(c);
        numbers << (l.kind == ColumnLimits::Kind::Number);
    }
    QSqlQuery q = con.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i) {
            // A date column reads as text on SQLite.
            const bool date = columns[i].endsWith(QLatin1String("DATE"));
            values << (date ? valueText(Con3::toDate(q.value(i)), false) : valueText(q.value(i), numbers[i]));
        }
        rows << values.join(QLatin1Char('|'));
    }
    // The query has no ORDER BY, so the rows arrive in whatever order the engine picks. Sorting
    // makes the lists comparable, and missingFrom needs both its arguments sorted.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows of `from` that `other` lacks (as many times as they are missing).
QStringList missingFrom(const QStringList& from, const QStringList& other)
{
    QStringList out;
    // Duplicates count: a row held three times in `from` and once in `other` comes out twice.
    std::set_difference(from.cbegin(), from.cend(), other.cbegin(), other.cend(), std::back_inserter(out));
    return out;
}

} // namespace

void fillDay(Con3& con, const brokerday::BrokerDay& day)
{
    if (!IsDatabasePrepared(con))
        PrepareDatabase(con);
    brokerday::fill(con, day);
    riskgen::RiskDay risk;
    risk.workDate = day.tradeDate;
    risk.seed = day.seed;
    riskgen::insertRiskParameters(con, risk);
}

QStringList runCycle(Con3& con, const brokerday::BrokerDay& day, const CycleOptions& options)
{
    Desk desk;
    desk.WorkDate = day.tradeDate.toString(QStringLiteral("dd-MM-yyyy"));
    desk.RealtimeFinancial = QStringLiteral("N");
    DeskSettings& s = desk.settings;
    s.McxEnabled = s.NcdexEnabled = s.TavroEnabled = QStringLiteral("N");
    s.McxPriceMode = QStringLiteral("I"); // no rate workbook to read
    s.ExpoMarginMode = options.expoMarginMode;
    s.NcdexSpread = options.ncdexSpread;
    s.AddMarginOnNet = options.addMarginOnNet;
    s.DivideBy = QStringLiteral("1");
    s.MultiplyBy = QStringLiteral("N");
    // Declared before the cycle so that it outlives it: the folder is deleted with this object
    // when the function returns.
    QTemporaryDir loader;
    RefreshCycle cycle(con, desk);
    cycle.setLoaderFolder(loader.path());
    // Helpers and a side reader, as the desk's worker gives them.
    ReadHelpers helpers(4);
    ReadHelpers side(1);
    cycle.setReadHelpers(&helpers);
    cycle.setSideReader(&side);
    QuietHost host;
    cycle.run(host);
    return host.messages;
}

QStringList cycleTables()
{
    return {QStringLiteral("NETPOS"), QStringLiteral("SYMBOLMARGIN"), QStringLiteral("LIVEMARGIN"),
            QStringLiteral("CLIENT_SUMM")};
}

QStringList tableDifferences(Con3& a, Con3& b, const QString& table, int maxRows)
{
    QStringList columns = a.columnNames(table);
    const QStringList other = b.columnNames(table);
    // Only columns that both sides have are compared, matched without regard to case because
    // PostgreSQL folds unquoted names to lower case.
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [&other](const QString& c) { return !other.contains(c, Qt::CaseInsensitive); }),
                  columns.end());
    std::sort(columns.begin(), columns.end());
    const QStringList rowsA = rowsOf(a, table, columns);
    const QStringList rowsB = rowsOf(b, table, columns);
    QStringList out;
    const auto report = [&](const QStringList& rows, const QString& side) {
        // With maxRows at 10 and 25 missing rows, ten are listed and a last line counts 15 more.
        for (int i = 0; i < rows.size() && i < maxRows; ++i)
            out << QStringLiteral("%1 only on %2: %3").arg(table, side, rows[i]);
        if (rows.size() > maxRows)
            out << QStringLiteral("%1: %2 more rows only on %3").arg(table).arg(rows.size() - maxRows).arg(side);
    };
    if (rowsA == rowsB)
        return out;
    out << QStringLiteral("%1 (%2): %3 rows against %4").arg(table, columns.join(QLatin1Char('|'))).arg(rowsA.size()).arg(rowsB.size());
    report(missingFrom(rowsA, rowsB), QStringLiteral("the first"));
    report(missingFrom(rowsB, rowsA), QStringLiteral("the second"));
    return out;
}

qint64 rowCount(Con3& con, const QString& table)
{
    // A table name cannot be bound as a parameter, so it goes into the text through
    // checkedIdentifier.
    return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Con3::checkedIdentifier(table))).toLongLong();
}

} // namespace enginecompare
