#pragma once
#include "capture/columntypes.h"

#include <QDate>
#include <QHash>
#include <optional>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Con3;

// The day's tables and the steps every trade reader shares. A day's table
// (exchange code and the working date, MCX05012024) is an empty copy of
// COTRNMAST holding every trade read for that exchange and day; IMP_FLAG is
// empty until the row is copied into COTRNMAST and "Y" afterwards.
namespace capture {

enum class Exchange { Mcx, Ncdex, Tavro };

QString exchangeCode(Exchange exchange);

// A condition on the day's table (alias d) with its bound values.
struct Condition {
    QString sql = QStringLiteral("1 = 1");
    QVariantList params;
};

// "MCX" + ddmmyyyy of the working date, checked against its pattern.
QString DayTableName(Exchange exchange, const QDate& workDate);
// Creates the day's table with its key index when it is missing.
void EnsureDayTable(Con3& con, const QString& table, const QStringList& keyColumns);
// The index on IMP_FLAG that the steps picking rows not yet copied use. The
// readers make it at the end of their run: on a new table it is then built
// in one pass instead of being kept up row by row while every row changes.
void EnsureImpFlagIndex(Con3& con, const QString& table);

// Accepted user ids ("A" rows) and client ids ("V" rows) of COBRANCHFILE.
struct AcceptedIds {
    bool hasUserIds = false;
    bool hasClientIds = false;
    QSet<QString> userIds;
    QSet<QString> clientIds;
    bool accepts(const QString& userId, const QString& clientId) const
    {
        return (!hasUserIds || userIds.contains(userId)) && (!hasClientIds || clientIds.contains(clientId));
    }
};
AcceptedIds AcceptedIdLists(Con3& con, Exchange exchange);
// SQL condition of the same filters, on a user id and a client id expression.
QString acceptedIdsSql(const AcceptedIds& ids, Exchange exchange, const QString& userIdExpr,
                       const QString& clientIdExpr);

// Contract names of the day's rows, copied or not, that the contract master
// lacks; when there are any, the rows not yet copied are deleted and a table
// left empty is dropped, so that the next run reads those trades again.
QStringList CheckMissingContracts(Con3& con, Exchange exchange, const QString& table);

// MULTIPLIER := the contract's multiplier on the rows not yet copied in
// `scope`; with `unitsScope`, also TRN_QTY := TRN_QTY x the contract's size
// on those of them that it selects. Rows whose contract is missing
// keep their values. Two contract-master rows for one contract fail the run.
void applyContractValues(Con3& con, Exchange exchange, const QString& table, const Condition& scope,
                         const std::optional<Condition>& unitsScope);

// Rows of the working date not yet copied whose contract is missing: they keep
// their quantity and wait, uncopied, for the contract master.
Condition awaitingContract(Exchange exchange, const QDate& workDate);
QStringList awaitingContractNames(Con3& con, Exchange exchange, const QString& table, const QDate& workDate);

// One copied column: its COTRNMAST name and the expression over the day's
// table (alias d) that fills it.
struct CopiedColumn {
    QString column;
    QString expression;
    QVariantList params = {};   // values the expression binds, in order
};
// Copies the rows not yet copied (and not left out by `except`) into
// COTRNMAST, each with the next SYSDBSEQUENCE value as TRN_SLNO; returns how
// many. Run inside a transaction.
qint64 CopyNewTrades(Con3& con, const QString& table, const QList<CopiedColumn>& columns,
                     const std::optional<Condition>& except = {});
void MarkCopied(Con3& con, const QString& table, const std::optional<Condition>& except = {});

// Column list helper: columns copied under their own name.
QList<CopiedColumn> sameNamed(const QStringList& columns);

// A bound date value as an expression: PostgreSQL must be told its type.
QString dateParameter(const Con3& con);
// A text expression made fit for `column`: cast to a number for a numeric
// column (PostgreSQL converts no text implicitly), left as it is otherwise.
QString textForColumn(const QHash<QString, ColumnType>& types, const QString& column, const QString& expr);

} // namespace capture
