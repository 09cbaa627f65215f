#pragma once
#include "prices/contractfiles.h"

#include <QDate>
#include <QString>

class Con3;

// The files that give the live-rate feed its token rows (the broadcast
// tables SECUMCX and SECUNCDX) and the MCX scrip file that codes the MCX
// contracts. Each run reads the whole file and writes in one transaction;
// the broadcast tables are made first when missing.
namespace prices {

// The NCDEX security file ("|"-separated) into SECUNCDX, replacing its rows.
ImportResult importNcdexSecurities(Con3& con, const QString& path, const ExpiryCleanup& cleanup,
                                   const ImportHooks& hooks = {});
// The MCX contract file's futures and options into SECUMCX, replacing its rows.
ImportResult importMcxSecurities(Con3& con, const QString& path, const ExpiryCleanup& cleanup,
                                 const ImportHooks& hooks = {});
// The MCX scrip file: codes of the MCX futures, then the MCX prices rebuilt
// as one zero price of `workDate` per coded contract.
ImportResult importMcxScrips(Con3& con, const QString& path, const QDate& workDate, const ExpiryCleanup& cleanup,
                             const ImportHooks& hooks = {});

} // namespace prices
