/*
 * Prepares the database and fills the desk from it, with small readers for the company row, the
 * grid's columns and the earliest expiry. The order in StartDesk matters: the tables must exist
 * before PARA is read, the company name decides the edition, and the edition then feeds the
 * countdown and the link schema. When a step throws, the fields set before it stay set.
 */
#include "riskdesk/startup.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/schema/schema.h"
#include "riskdesk/countdown.h"

#include <QSqlQuery>

QString ReadCompanyName(Con3& con)
{
    QSqlQuery q = con.exec("SELECT COMPANY FROM PARA WHERE EXCHANGE = 'NCDEX'");
    if (!q.next())
        throw DbError("PARA has no company row for the exchange NCDEX.");
    // NULL alone is refused here; a text that is empty but not NULL is returned as it stands.
    if (q.value(0).isNull())
        throw DbError("PARA.COMPANY of the NCDEX row is empty.");
    return q.value(0).toString();
}

std::vector<ClientGridColumn> ReadClientGridColumns(Con3& con)
{
    QSqlQuery q = con.exec("SELECT FIELDINDEX, FIELDNAME, FIELDNARR, FIELDWIDTH, FIELDTYPE "
                           "FROM CUSTOM_VIEW WHERE FIELDREQ = 'Y' ORDER BY FIELDINDEX");
    std::vector<ClientGridColumn> columns;
    while (q.next()) {
        ClientGridColumn c;
        c.FieldIndex = q.value(0).toInt();
        c.FieldName = q.value(1).toString();
        c.FieldNarr = q.value(2).toString();
        // A NULL would read as 0 through toInt, a width like another; skipping it leaves the
        // optional empty.
        if (!q.value(3).isNull())
            c.FieldWidth = q.value(3).toInt();
        c.FieldType = q.value(4).toString();
        columns.push_back(c);
    }
    return columns;
}

QString EarliestExpiry(Con3& con, const QString& exchange)
{
    // MIN over no trades still gives a row, holding NULL, which ends as an invalid date and so an
    // empty text.
    const QDate d = Con3::toDate(con.scalar("SELECT MIN(EXPIRYDATE) FROM COTRNMAST WHERE EXCHANGE = ?",
                                            {exchange}));
    return d.isValid() ? dates::toDmy(d) : QString();
}

DeskStart StartDesk(Con3& con, Desk& desk, const QDate& today)
{
    // A new database, or one whose first preparation was stopped halfway.
    if (!IsDatabasePrepared(con))
        PrepareDatabase(con);

    desk.CompanyName = ReadCompanyName(con);
    desk.edition = Edition::fromCompanyName(desk.CompanyName);

    desk.WorkDate = dates::toDmy(today);
    StartupColumnUpgrades(con);
    StartupIndexUpgrades(con);

    DeskStart start;
    LoadParameters(con, desk.settings, &start.parameters);
    desk.RealtimeFinancial = start.parameters.RealtimeFinancial;
    start.firstCountdown = CountdownSeconds(start.parameters.RefTime, desk.edition.ydk, CountdownMoment::Startup);

    start.columns = ReadClientGridColumns(con);
    desk.ViewColCount = static_cast<qint16>(start.columns.size());

    desk.LinkSchema = desk.edition.zerv ? QStringLiteral("COMM") : QStringLiteral("SYSADM");
    desk.SchemaOwner = QStringLiteral("SYSADM");
    return start;
}
