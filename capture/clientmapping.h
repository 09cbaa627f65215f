#pragma once
#include "capture/traderows.h"

#include <QString>

class Con3;

// Client codes of trade rows not yet copied. With "UserID wise Import"
// ticked a reader runs a chain of these rules; each sets CLIENTCODE only on
// rows that have none yet, so the first rule that finds a code wins. A look-up
// that finds two candidate rows for one trade fails the run with a message
// naming them, on both engines.
namespace capture {

enum class TradeKind { Client, Own };

// The rows a chain maps (a day's table or a run's new rows) and their
// own-account marker: a row is an own trade when its ORGCLIENTID equals the
// marker, a client trade when it has another client id. An empty marker
// makes neither.
struct MappingScope {
    const TradeRows& rows;
    QString marker;
};

// User-id rows of COBRANCHFILE (record type empty) of the exchange.
QString userIdRowsSql(const QString& alias, Exchange exchange);
QString nonEmptySql(const QString& expr);

// Box unticked: every row not yet copied takes its file's client id.
void fileClientIdsAsCodes(Con3& con, const TradeRows& rows);

void SubIdRule(Con3& con, const MappingScope& scope);
void CtclPartRule(Con3& con, const MappingScope& scope, TradeKind kind, int first, int length);
void NoCtclRule(Con3& con, const MappingScope& scope, TradeKind kind);
void WholeCtclRule(Con3& con, const MappingScope& scope, TradeKind kind);
void UserIdRule(Con3& con, const MappingScope& scope, TradeKind kind);
void OwnDefaultRule(Con3& con, const MappingScope& scope, const QString& proCode);
void FileClientRule(Con3& con, const MappingScope& scope);

} // namespace capture
