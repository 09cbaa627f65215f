/*
 * Moves clients between PARTYMST and a comma-separated text file. One list of column names fixes
 * the field order for both directions, so an exported file can be read back by the import. The
 * export streams query rows into a temporary file that takes the target's place at the end. The
 * import collects and checks all rows in memory first, and opens its transaction after that. Both
 * report their line counts through the same small progress helper.
 */
#include "masters/clientfile.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/delimitedfile.h"
#include "masters/clientmaster.h"

#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>

namespace masters {

namespace {

constexpr qint64 kProgressEvery = 1000;

// Each line's count goes to the caller now and then, and the last one always.
class Progress {
public:
    explicit Progress(const LineCount& report) : m_report(report) {}
    void line(qint64 done)
    {
        m_done = done;
        if (m_report && done % kProgressEvery == 0)
            m_report(done);
    }
    void finish()
    {
        // Reports the remainder that line() left out. With 2500 lines, line() reports 1000 and
        // 2000 and this reports 2500; with exactly 2000 it stays silent, since that count has gone
        // out already. No lines at all gives no report.
        if (m_report && m_done % kProgressEvery != 0)
            m_report(m_done);
    }

private:
    // Held by reference, so the caller's function must outlive this object; both users pass their
    // own parameter.
    const LineCount& m_report;
    qint64 m_done = 0;
};

// A value as a field: nothing in it can end the field or the line.
QByteArray fieldOf(const QVariant& value)
{
    // The characters are dropped, not replaced: A,B'C becomes ABC. The file has no quoting, so a
    // comma left in would shift the fields after it.
    QString text = value.toString();
    text.remove(QLatin1Char('\''));
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.toUtf8();
}

} // namespace

const QStringList& clientFileColumns()
{
    static const QStringList columns = {"PAR_CODE", "PAR_NAME", "PAR_ADD1", "PAR_ADD2", "PAR_ADD3", "PAR_ADD4",
                                        "PHNOS", "GROUPCLIENT", "BRANCHIND", "GROUPLEVEL1", "GROUPCODE"};
    return columns;
}

QString exportFileName(const QString& typed)
{
    return typed.endsWith(QLatin1String(".txt"), Qt::CaseSensitive) ? typed : typed + QStringLiteral(".txt");
}

qint64 exportClients(Con3& source, const QString& partymst, const QString& path, const LineCount& progress)
{
    const QStringList& columns = clientFileColumns();
    QSqlQuery q = source.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), partymst));
    // QSaveFile writes beside the target and renames on commit(). A throw before that discards the
    // temporary file and leaves an existing file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    Progress shown(progress);
    qint64 lines = 0;
    QByteArray line;
    while (q.next()) {
        line.clear();
        for (int c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += ',';
            line += fieldOf(q.value(c));
        }
        line += '\n';
        if (file.write(line) != line.size())
            throw DbError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
        shown.line(++lines);
    }
    if (!file.commit())
        throw DbError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    shown.finish();
    return lines;
}

ClientImport importClients(Con3& con, const QString& path, const LineCount& progress)
{
    const QStringList& columns = clientFileColumns();
    const qsizetype fields = columns.size();
    // The limits are matched to values by position, so each row must be built in the order of
    // `columns`.
    const RowFit fit(changedLimits(con, QStringLiteral("PARTYMST")), columns);

    DelimitedFile file(path, ',');
    file.open();
    std::vector<QVariantList> rows;
    QHash<QString, qint64> lineOfCode;
    Progress shown(progress);
    qint64 read = 0;
    while (file.next()) {
        shown.line(++read);
        if (file.isBlank())
            continue;
        file.need(fields);
        QVariantList row;
        row.reserve(fields);
        for (qsizetype i = 0; i < fields; ++i)
            row << file.text(i);
        const QString code = row.front().toString();
        if (code.isEmpty())
            file.fail(QStringLiteral("the client code (field 1) is empty"));
        if (const auto seen = lineOfCode.constFind(code); seen != lineOfCode.cend())
            file.fail(QStringLiteral("the client code %1 is on line %2 already").arg(code).arg(*seen));
        lineOfCode.insert(code, file.lineNumber());
        if (const auto problem = fit.problem(row))
            file.fail(*problem);
        rows.push_back(std::move(row));
    }
    // Progress covers the reading alone; the inserts below are not reported.
    shown.finish();
    if (rows.empty())
        throw DbError(QStringLiteral("The file %1 holds no client line: nothing was imported").arg(path));

    ClientImport result;
    result.lines = qint64(rows.size());
    Transaction tx(con);
    // The refresh cycle and the client master add codes under the same lock.
    con.lockExclusive(kNewClientsLock);
    // Read after the lock is taken, so codes that another desk added under it are seen here and
    // not inserted a second time.
    QSet<QString> stored;
    QSqlQuery q = con.exec(QStringLiteral("SELECT PAR_CODE FROM PARTYMST WHERE PAR_CODE IS NOT NULL"));
    while (q.next())
        stored.insert(q.value(0).toString());
    q.finish();
    const std::unique_ptr<BulkInserter> out = con.bulkInsert(QStringLiteral("PARTYMST"), columns);
    for (const QVariantList& row : rows) {
        if (stored.contains(row.front().toString()))
            continue;
        out->addRow(row);
        ++result.added;
    }
    out->finish();
    tx.commit();
    // With 10 client lines of which 3 had new codes, 7 are kept.
    result.kept = result.lines - result.added;
    return result;
}

} // namespace masters
