#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class Con3;
class QProcess;

namespace masters {

// The files of a backup named `name` in `folder`: table BRANCH into
// "<name>_1.dat", the desk's whole schema into "<name>.dat", each export
// with its ".log".
struct BackupFiles {
    QString tableDump;
    QString tableLog;
    QString schemaDump;
    QString schemaLog;

    static BackupFiles of(const QString& folder, const QString& name);
};

// Backs the desk's database up into the files above. A dump is written
// under a temporary name and takes its own only when complete, so a failed
// run leaves an earlier backup of that name whole. An engine that copies in
// process is done before start() returns; one that runs a program (no
// shell, no password among its arguments) ends later. finished() tells the
// end either way, once per start().
class DatabaseBackup : public QObject {
    Q_OBJECT
public:
    explicit DatabaseBackup(Con3& con, QObject* parent = nullptr);
    ~DatabaseBackup() override;

    // Starts both exports, one after the other. Does nothing while a run is
    // under way.
    void start(const QString& folder, const QString& name);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // `message`: what to tell the user, the failures with their logs.
    void finished(bool ok, const QString& message);

private:
    struct Export {
        QString table; // empty: the whole schema
        QString dump;
        QString log;
    };
    void runNext();
    void runProgram(const QString& program, const QStringList& arguments);
    void exportEnded(bool ok, const QString& detail);

    Con3& m_con;
    QList<Export> m_pending;
    Export m_current;
    QProcess* m_process = nullptr;
    QStringList m_failures;
    QString m_done;
    bool m_running = false;
};

} // namespace masters
