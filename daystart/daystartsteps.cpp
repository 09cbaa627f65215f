/*
 * Runs the day-start loads of contracts and user ids, and reports a DbError as text in the
 * StepResult instead of passing it on. The two contract steps share loadContracts() and differ in
 * the kind of file and the cut-off date. User ids come from a file or from the back office; either
 * way the complete list of rows is gathered first and then handed over to replace the stored ones.
 */
#include "daystart/daystartsteps.h"

#include "daystart/backoffice.h"
#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/functions.h"
#include "masters/useridfile.h"
#include "prices/contractfiles.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <vector>

namespace daystart {
namespace {

// `expiringAfter` is a function and not a date so that it runs inside the try: a DbError while
// asking for the server's date then ends up in the result like any other.
StepResult loadContracts(Con3& con, prices::ContractFile file, const QString& path, const StepCounter& counter,
                         const std::function<QDate()>& expiringAfter)
{
    StepResult result;
    try {
        prices::ContractImport run;
        run.file = file;
        // An empty path is a file that cannot be opened, not "nothing to do".
        run.path = path.isEmpty() ? QStringLiteral(" ") : path;
        run.dayStart = true;
        run.expiringAfter = expiringAfter();
        prices::ImportHooks hooks;
        hooks.progress = counter;
        result.count = prices::importContracts(con, run, hooks).count;
        // Set last, since a throw in any step above jumps past it.
        result.ok = true;
    } catch (const DbError& e) {
        result.error = e.message();
    }
    return result;
}

// The back office's map as the file reader gives its rows, checked the same
// way: values that fit, one client code for each exchange and user id.
std::vector<QVariantList> readBackOfficeUserIds(Con3& con, const BackOfficeSource& source)
{
    // Limits first: on a shared connection another query would drop the read's rows.
    const RowFit fit(changedLimits(con, QStringLiteral("COBRANCHFILE")), masters::userIdFileColumns());
    // Declared before the query, so the query is destroyed first and a connection the link opened
    // itself is closed only after that.
    BackOfficeLink link(con, source.ComLink,
                        source.iniPath.isEmpty() ? ConnectionSettings::defaultIniPath() : source.iniPath);
    // The order of the columns matters: the checks below take exchange, user id and record type
    // from positions 0, 1 and 3.
    QSqlQuery q = link.reader().exec(
        QStringLiteral("SELECT EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT FROM %1")
            .arg(link.table(source.LinkSchema, QStringLiteral("COBRANCHFILE"))));
    std::vector<QVariantList> rows;
    QHash<QString, qsizetype> mapping;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < 6; ++c)
            row << q.value(c);
        // PROCLIENT goes in a second time, so a row has seven values, the last two equal. The fit
        // check and replaceUserIds() get it in that form.
        row << q.value(5);
        const QString where = QStringLiteral("Back-office user-id row of %1 / %2")
                                  .arg(row[0].toString(), row[1].toString());
        if (const auto problem = fit.problem(row))
            throw DbError(QStringLiteral("%1: %2").arg(where, *problem));
        // Only rows with an empty or NULL RECORDTYPE must be unique; rows with a record type may
        // repeat an exchange and user id.
        if (row[3].toString().isEmpty()) {
            // The separator keeps pairs apart that would otherwise join to the same text, such as
            // "AB" with "C" and "A" with "BC".
            const QString key = row[0].toString() + QChar(0x1f) + row[1].toString();
            if (mapping.contains(key))
                throw DbError(QStringLiteral("%1: the user id is mapped twice; the trade readers take one code for it")
                                  .arg(where));
            mapping.insert(key, qsizetype(rows.size()));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

StepResult ImportMcxContracts(Con3& con, const QString& FileName, const StepCounter& Counter)
{
    // Expiring today or later: after the day before the server's date.
    return loadContracts(con, prices::ContractFile::Mcx, FileName, Counter,
                         [&con] { return GetServerDate(con).addDays(-1); });
}

StepResult ImportNcdexContracts(Con3& con, const QString& FileName, const StepCounter& Counter, const QDate& today)
{
    // The caller's date is the cut-off as it stands; unlike the MCX step, this one does not ask
    // the server.
    return loadContracts(con, prices::ContractFile::Ncdex, FileName, Counter, [today] { return today; });
}

StepResult ImportUserIds(Con3& con, const QString& FileName, const StepCounter& Counter, bool FromBO,
                         const BackOfficeSource& source)
{
    StepResult result;
    // A missing file, or a folder in its place, is flagged apart from database errors and before
    // any database work. With `FromBO` the file name is not looked at.
    if (!FromBO && !QFileInfo(FileName).isFile()) {
        result.invalidFile = true;
        result.error = QStringLiteral("Invalid File");
        return result;
    }
    try {
        // Everything is read and checked before replaceUserIds() is called, so a bad row or an
        // unreachable back office leaves the stored user ids as they were.
        const std::vector<QVariantList> rows =
            FromBO ? readBackOfficeUserIds(con, source)
                   : masters::readUserIdFile(con, FileName, masters::UserIdFileLayout{5}, Counter);
        masters::replaceUserIds(con, rows);
        result.count = qint64(rows.size());
        // The counter may be empty, and calling an empty one would throw something other than
        // DbError. The back-office read does not count as it goes, so for it this is the only
        // report.
        if (Counter)
            Counter(result.count);
        result.ok = true;
    } catch (const DbError& e) {
        result.error = e.message();
    }
    return result;
}

} // namespace daystart
