#pragma once
#include <QObject>
#include <QString>

class QProcess;

// Starts the live-rate feeder program with the argument "live", from an
// absolute path set on this desk, never through a shell, and never a second
// copy while the one it started still runs. The feeder is the desk's child
// and is stopped when the desk ends.
class FeederLauncher : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Started,        // a new feeder process runs
        AlreadyRunning, // the one started before still runs
        NotConfigured,  // no path, a relative path, or no such program file
        FailedToStart,  // the program is there but would not start (see error())
    };

    explicit FeederLauncher(QObject* parent = nullptr);
    ~FeederLauncher() override;

    Result start(const QString& programPath);
    bool isRunning() const;
    QString error() const { return m_error; }

private:
    QProcess* m_process = nullptr;
    QString m_error;
};
