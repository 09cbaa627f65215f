#pragma once
#include "bench/support/benchsupport.h"

#include <functional>

namespace benchsupport {
class TimesReporter;
}

// A prepared desk and a back office beside it that the link BOFFICE of the
// desk's own settings file names: an attached file on SQLite, a schema of
// the same database on PostgreSQL. `fill` fills the back office.
class BackOfficeDesk : public benchsupport::TempDesk {
public:
    BackOfficeDesk(const QString& name, benchsupport::Engine engine, const std::function<void(Con3&)>& fill);
    ~BackOfficeDesk() override;

    QString iniPath() const { return path(QStringLiteral("kelvora.ini")); }
    // The back office's table as the desk's own connection names it.
    QString backOfficeTable(const QString& table) const { return m_prefix + table; }

protected:
    Con3 m_backOffice;

private:
    QString m_prefix;
};

// The day-start benchmarks, registered by the program's one main.
void registerDepositBenchmarks();
void registerPositionCopyBenchmarks();
void printPositionCopyRatios(const benchsupport::TimesReporter& reporter);
void registerDataRefreshBenchmarks();
void printDataRefreshRatios(const benchsupport::TimesReporter& reporter);
