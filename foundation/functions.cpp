/*
 * Small helpers around the shared connection, dates and numbers. The existence checks and the
 * server date leave the engine's differences to Con3 and its dialect, while the client lookups
 * bind the code as a parameter; the remaining helpers work without the database.
 */
#include "foundation/functions.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/rounding.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

bool ColumnExists(Con3& con, const QString& table, const QString& column)
{
    return con.columnExists(table, column);
}

bool TableExists(Con3& con, const QString& table)
{
    return con.tableExists(table);
}

bool PackageExists(Con3& con, const QString& name)
{
    // A package is kept as routines named PACKAGE_ROUTINE: PL/pgSQL functions on
    // the server, views with INSTEAD OF triggers in the embedded database.
    return con.dialect().packageExists(con, name);
}

bool ClientExists(Con3& con, const QString& code)
{
    return con.exists("SELECT 1 FROM PARTYMST WHERE PAR_CODE = ?", {code});
}

QString GetClientName(Con3& con, const QString& code)
{
    return con.scalar("SELECT PAR_NAME FROM PARTYMST WHERE PAR_CODE = ?", {code}).toString();
}

QDate GetOraDate(const QString& ddmmyyyy)
{
    // Like the database's dd-mm-yyyy conversion: one- or two-digit day and
    // month, any of - / . as separator, a four-digit year.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{4})\\s*$"));
    const auto m = form.match(ddmmyyyy);
    if (m.hasMatch()) {
        // The pattern admits impossible dates such as 31-02-2024; QDate finds them invalid and
        // they reach the same error as text of the wrong form.
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid())
            return d;
    }
    throw DbError(QStringLiteral("Invalid date: %1").arg(ddmmyyyy));
}

QDate GetServerDate(Con3& con)
{
    return Con3::toDate(con.scalar("SELECT " + con.currentDateExpr()));
}

double DbRound(double x, int places)
{
    return rounding::halfAwayFromZero(x, places);
}

qint32 DbTrunc(double x)
{
    const double t = std::trunc(x);
    // Tested before the cast, which is undefined for a double outside the range. The truncated
    // value is what counts, so 2147483647.9 still passes.
    if (!std::isfinite(t) || t > std::numeric_limits<qint32>::max() || t < std::numeric_limits<qint32>::min())
        throw DbError(QStringLiteral("Overflow: %1 does not fit a whole number").arg(x));
    return static_cast<qint32>(t);
}

QString SecsToDate(qint64 seconds)
{
    // Rounds down to whole days on both sides of the epoch: 86399 seconds is day 0 and 86400 is
    // day 1, while -1 gives -(86400 / 86400) = -1, the day before, where plain division would give
    // 0.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return dates::format(QDate(1980, 1, 1).addDays(days), "ddMONyyyy");
}

QVariant NullToVal(const QVariant& value, const QVariant& fallback)
{
    return value.isNull() ? fallback : value;
}
