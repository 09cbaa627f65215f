/*
 * Exports the BRANCH table, when there is one, and then the whole database, each into its own dump
 * with its own log. start() fills a queue and runNext() works through it, one export at a time. An
 * export either completes inside the call or runs as an external program, whose end signal resumes
 * the queue. Each dump is written under a temporary name and takes its final name on success, and
 * a failed export does not keep the next from running. One finished signal reports the combined
 * outcome.
 */
#include "masters/databasebackup.h"

#include "foundation/con3.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>

namespace masters {
namespace {

const QString kBranchTable = QStringLiteral("BRANCH");

QString partName(const QString& dump)
{
    // The temporary file lies in the dump's own folder, so the later rename stays within one
    // directory.
    return dump + QStringLiteral(".part");
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

// Adds lines to a log; a log that cannot be written is no reason to stop.
void writeLog(const QString& log, const QStringList& lines, bool fresh = false)
{
    QFile file(log);
    if (!file.open(fresh ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append))
        return;
    for (const QString& line : lines)
        file.write((line + QLatin1Char('\n')).toUtf8());
}

bool replaceWith(const QString& part, const QString& dump)
{
    std::error_code error;
    // This rename replaces an existing dump, where QFile::rename would refuse. The error code
    // overload reports failure without throwing.
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(dump).toStdString(), error);
    return !error;
}

} // namespace

BackupFiles BackupFiles::of(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    return {dir.filePath(name + QStringLiteral("_1.dat")), dir.filePath(name + QStringLiteral("_1.log")),
            dir.filePath(name + QStringLiteral(".dat")), dir.filePath(name + QStringLiteral(".log"))};
}

DatabaseBackup::DatabaseBackup(Con3& con, QObject* parent)
    : QObject(parent), m_con(con)
{
}

DatabaseBackup::~DatabaseBackup()
{
    // Disconnecting comes first: the wait below can deliver the process's end signal, which would
    // otherwise start the next export on an object being destroyed. The unfinished dump is removed
    // after the program has had up to five seconds to go.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
        QFile::remove(partName(m_current.dump));
    }
}

void DatabaseBackup::start(const QString& folder, const QString& name)
{
    // A call during a running backup is ignored and gives no signal of its own.
    if (m_running)
        return;
    const BackupFiles files = BackupFiles::of(folder, name);
    m_failures.clear();
    m_done.clear();
    m_pending.clear();
    m_running = true;
    bool hasBranch = false;
    try {
        hasBranch = m_con.tableExists(kBranchTable);
    } catch (const DbError& e) {
        // A failed look-up is noted but the full export is still tried. The backup then ends as
        // failed even if that export succeeds.
        m_failures << e.message();
    }
    if (hasBranch)
        m_pending.append({kBranchTable, files.tableDump, files.tableLog});
    else if (m_failures.isEmpty())
        writeLog(files.tableLog,
                 {QStringLiteral("Export of table %1, %2").arg(kBranchTable, now()),
                  QStringLiteral("The database has no table %1: nothing exported.").arg(kBranchTable)},
                 true);
    // An empty table name stands for the whole database.
    m_pending.append({QString(), files.schemaDump, files.schemaLog});
    runNext();
}

void DatabaseBackup::runNext()
{
    // Exports that end within the call go round the loop. One that needs a program leaves it, and
    // the process handlers call runNext() again for the rest of the queue.
    while (!m_pending.isEmpty()) {
        m_current = m_pending.takeFirst();
        const QString what = m_current.table.isEmpty() ? QStringLiteral("the database")
                                                       : QStringLiteral("table %1").arg(m_current.table);
        writeLog(m_current.log, {QStringLiteral("Export of %1 into %2, started %3").arg(what, m_current.dump, now())},
                 true);
        const QString part = partName(m_current.dump);
        // Clears what an interrupted earlier run may have left under the temporary name.
        QFile::remove(part);
        std::optional<EngineProgram> program;
        try {
            program = m_con.exportSchema(part, m_current.table);
        } catch (const DbError& e) {
            exportEnded(false, e.message());
            continue;
        }
        if (!program) {
            exportEnded(true, QString());
            continue;
        }
        runProgram(program->program, program->arguments);
        return; // the program's end goes on
    }
    // Cleared before the signal goes out, so a slot connected to it can start another backup at
    // once.
    m_running = false;
    if (m_failures.isEmpty())
        Q_EMIT finished(true, QStringLiteral("Backup Completed\n%1").arg(m_done));
    else
        Q_EMIT finished(false, QStringLiteral("Backup Failed\n%1").arg(m_failures.join(QLatin1Char('\n'))));
}

void DatabaseBackup::runProgram(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        exportEnded(false, QStringLiteral("%1 was not found on the PATH").arg(program));
        runNext();
        return;
    }
    m_process = new QProcess(this);
    m_process->setProgram(path);
    m_process->setArguments(arguments);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the start line already in the log and puts the program's own messages
    // beneath it.
    m_process->setStandardErrorFile(m_current.log, QIODevice::Append);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // The process is still emitting this signal, so it is deleted later. The pointer must be
        // cleared before runNext(), which may put the next process into it.
        m_process->deleteLater();
        m_process = nullptr;
        if (status != QProcess::NormalExit)
            exportEnded(false, QStringLiteral("the export stopped abnormally"));
        else
            exportEnded(code == 0, QStringLiteral("the export ended with exit status %1").arg(code));
        runNext();
    });
    connect(m_process, &QProcess::errorOccurred, this, [this, path](QProcess::ProcessError error) {
        // A program that fails to start sends no finished signal, so it is handled here. A crash
        // sends both signals and is left to the handler above, or the export would be ended twice.
        if (error != QProcess::FailedToStart)
            return;
        m_process->deleteLater();
        m_process = nullptr;
        exportEnded(false, QStringLiteral("%1 could not be started").arg(path));
        runNext();
    });
    m_process->start();
}

void DatabaseBackup::exportEnded(bool ok, const QString& detail)
{
    const QString part = partName(m_current.dump);
    if (ok && !replaceWith(part, m_current.dump)) {
        ok = false;
        writeLog(m_current.log, {QStringLiteral("%1 could not be renamed to %2").arg(part, m_current.dump)});
    }
    if (ok) {
        writeLog(m_current.log, {QStringLiteral("Export terminated successfully, %1").arg(now())});
        m_done += m_current.dump + QLatin1Char('\n');
        return;
    }
    // Only the temporary file goes; a dump from an earlier backup stays under its final name.
    QFile::remove(part);
    writeLog(m_current.log, {QStringLiteral("Export failed: %1, %2").arg(detail, now())});
    m_failures << QStringLiteral("%1: %2. See %3").arg(m_current.dump, detail, m_current.log);
}

} // namespace masters
