#pragma once
#include <QString>
#include <functional>

class Con3;
struct Desk;

// The refresh cycle's real-time deposit step: the clients' balances read from
// the back office over the link named by ComLink replace the ledger rows of
// PARTYTRN. The cycle runs it when ComLink is set and RealtimeFinancial is
// "Y"; a failure is reported, never thrown, and the cycle goes on.
struct DepositRefreshResult {
    bool ok = true;
    QString error; // the shared error box's text when !ok
};

// `showCount` is the "Margin Status" label's running count; `onStep` gets the
// stage numbers "2", "3" and "4" as the refresh goes.
DepositRefreshResult RefreshDepositsFromBackOffice(Con3& con, const Desk& desk,
                                                   const std::function<void(const QString&)>& showCount,
                                                   const std::function<void(const QString&)>& onStep);
