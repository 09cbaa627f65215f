#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Con3;

// The clients' deposits in the client ledger PARTYTRN: TRN_TYPE 'O' rows, a
// positive balance as CREDIT, a negative one as DEBIT. The refresh cycle sums
// CREDIT less DEBIT per client and exchange.
namespace daystart {

struct DepositRow {
    QString exchange;
    QString client;
    double balance = 0;
};

// Which rows of PARTYTRN a run removes before it writes its own.
struct LedgerScope {
    enum class Kind { Everything, OneExchange, Nothing } kind = Kind::Everything;
    QString exchange; // OneExchange

    static LedgerScope everything() { return {}; }
    static LedgerScope exchangeOnly(const QString& code) { return {Kind::OneExchange, code}; }
    static LedgerScope nothing() { return {Kind::Nothing, {}}; }
};

// A client's short code on an exchange, from the back office's PARTYMST_FIXES.
struct ShortCode {
    QString client;
    QString exchange;
    QString shortCode; // empty: the client code stays
};

struct DepositWrite {
    LedgerScope replaces;
    QDate date; // WDATE and VALUE_DATE
    std::vector<DepositRow> rows;
    // "Short Basis": after the writing, every ledger row whose client and
    // exchange have a short code takes it as its client code.
    std::optional<std::vector<ShortCode>> shortCodes;
};

// Removes what `replaces` covers and writes the rows, in one transaction
// under the ledger's lock, so that a failure anywhere leaves the ledger as it
// was and two desks replacing it at once do not mix their rows. Returns the
// rows written; `onRow` hears each row's count and client as it is written.
// Throws DbError; a client with two short codes on one exchange is one.
int WriteDeposits(Con3& con, const DepositWrite& write,
                  const std::function<void(int count, const QString& client)>& onRow = {});

// Throws DbError, naming `where`, unless the codes and the balance fit the
// ledger's columns (both engines then refuse the same rows).
void CheckFitsLedger(const QString& exchange, const QString& client, double balance, const QString& where);

} // namespace daystart
