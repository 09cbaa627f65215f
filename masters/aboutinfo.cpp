/*
 * Reads the company name from the database and describes the running system as lines of text.
 */
#include "masters/aboutinfo.h"

#include "foundation/con3.h"

#include <QStringList>
#include <QSysInfo>

namespace masters {

QString InstallationCompany(Con3& con)
{
    // The query has no ORDER BY, so with several rows the database decides which comes first.
    return con.scalar("SELECT COMPANY FROM PARA LIMIT 1").toString();
}

QString SystemInformation(Con3& con)
{
    // qVersion gives the Qt version loaded at run time, not the one compiled against.
    return QStringList{QStringLiteral("System: %1").arg(QSysInfo::prettyProductName()),
                       QStringLiteral("Kernel: %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion()),
                       QStringLiteral("Architecture: %1").arg(QSysInfo::currentCpuArchitecture()),
                       QStringLiteral("Qt: %1").arg(QString::fromLatin1(qVersion())),
                       QStringLiteral("Database: %1").arg(con.serverDescription())}
        .join(QLatin1Char('\n'));
}

} // namespace masters
