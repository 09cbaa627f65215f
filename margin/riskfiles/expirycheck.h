#pragma once
#include <QDate>
#include <QList>
#include <QString>

class Con3;

// Symbols whose parameters carry two expiries in one month: one of them does
// not belong to the contracts traded, and the user deletes it.
namespace riskfiles {

struct SymbolExpiry {
    QString symbol;
    QDate expiry;
    bool operator==(const SymbolExpiry&) const = default;
};

// The symbol and expiry pairs of the exchange's parameter table ("MCX", or
// anything else for NCDEX) that share symbol, instrument type and month with
// another priced row (for NCDEX also strike and option type), ordered by
// symbol and expiry. Rows without expiry or with price 0 take no part.
QList<SymbolExpiry> findDoubleExpiries(Con3& con, const QString& exchange);

struct ExpiryDeletion {
    QString exchange;
    QString symbol;
    QDate expiry;
};

// Deletes every row of each symbol and expiry from its exchange's table, all
// or none.
void deleteExpiries(Con3& con, const QList<ExpiryDeletion>& deletions);

} // namespace riskfiles
