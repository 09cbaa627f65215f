#pragma once
#include "foundation/gridrows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Con3;

// The financial and trade reports: deposits against margins, the debtor and
// creditor list, turnover, obligations, open positions, ledger balances and
// the MTM summary, read from what the refresh and the back office stored.
// Nothing here writes, except the MTM summary's price import.
namespace reports {

// ---- deposit margin ----

enum class DepositMarginMode { Clients, OwnAccounts };
extern const QStringList kDepositMarginHeadings; // Code .. Net
// The margin-file code the own accounts' margin stands under: the local
// setting "OwnMarginCode", "45520" unless set.
QString ownMarginCode();
// Six columns: code, deposit, margin, shortfall (D - M), add margin (25 % of
// M), net (1.25 M - D). Deposits and margins are summed per client before
// they meet, so a client with margin rows of two exchanges shows his deposit
// once. Own accounts: one row, their deposits against `ownCode`'s margin;
// none when that code has no margin row.
GridRows depositMargins(Con3& con, DepositMarginMode mode, const QString& ownCode);
// `rows`, an empty row and the "TOTAL : -" row: sums of the columns from
// `from` (0-based), rounded to 2 places, halves to even.
GridRows withTotalRow(const GridRows& rows, int from);

// ---- debtor/creditor list ----

enum class ListRowKind { Heading, Client, Subtotal };
struct BranchList {
    GridRows rows; // six columns: code, name, deposit, P/L, final debit, final credit
    std::vector<ListRowKind> kinds; // one per row
};
// Clients under their branch ('HO' when empty or unknown), a heading row
// before and a subtotal row after each branch; no grand total. An empty
// summary gives one empty row and a subtotal of zeros.
BranchList debtorCreditorList(Con3& con);

// ---- turnover and obligation ----

// Client, turnover: sum of |qty| x price x multiplier over every stored trade
// but opening positions ('13') and rows without a status.
GridRows turnoverByClient(Con3& con);
struct Obligations {
    // The futures rows' MTM at the working date's close, else the previous
    // close's, else 0, less price and brokerage; opening positions included.
    std::optional<double> futures;
    // Minus quantity x price over the option trades ('11' only).
    std::optional<double> options;
};
// Nothing where there are no such rows.
Obligations obligations(Con3& con, const QDate& workDate, const QDate& prevCloseDate);
// "0.00" for nothing, else two decimals, halves to even.
QString obligationText(std::optional<double> value);

// ---- open positions ----

// The condition that `column` holds no own code of the firm (no PARA.FOCMID),
// each row counted once however many PARA rows there are; an empty code
// passes.
QString notOwnCode(const QString& column);

// Three views of the older trade table's positions on one date, the firm's
// own codes (every PARA.FOCMID) left out, net quantities that are not 0.
// Symbol, Expiry Date, Qty: brought-forward rows.
GridRows openPositionsBySymbol(Con3& con, const QDate& tradeDate);
// client Code, User ID, Symbol, Expiry Date, Qty: brought-forward rows of one
// symbol and expiry.
GridRows openPositionsByClient(Con3& con, const QDate& tradeDate, const QString& symbol, const QDate& expiry);
// User ID, Symbol, Expiry Date, Qty: rows of any status and client of one
// symbol and expiry.
GridRows openPositionsByUserId(Con3& con, const QDate& tradeDate, const QString& symbol, const QDate& expiry);

// ---- ledger balances ----

// Code, Bal: each client's credits less debits, balances of 0 left out;
// `code` empty: every client, else that code as typed.
GridRows ledgerBalances(Con3& con, const QString& code);

} // namespace reports
