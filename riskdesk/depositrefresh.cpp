#include "riskdesk/depositrefresh.h"

#include "riskdesk/desk.h"

DepositRefreshResult RefreshDepositsFromBackOffice(Con3& /*con*/, const Desk& /*desk*/,
                                                   const std::function<void(const QString&)>& /*showCount*/,
                                                   const std::function<void(const QString&)>& /*onStep*/)
{
    // The back-office deposit import (ImportDeposits from the back office:
    // no file, no layout, no margin or adjustment accounts, nothing ignored,
    // ledger replaced) is called here once the deposits land; until then the
    // ledger stays as it is.
    return {};
}
