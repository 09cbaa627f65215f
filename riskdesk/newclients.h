#pragma once
#include <QString>

class Con3;

// Every client code met in the trades that the client master lacks gets a
// PARTYMST row: its code as its name, group 'Sundry Debtors/Creditors', the
// rest empty (an empty status counts as active). Returns how many were added.
// Safe when two desks add the same client at once.
int AddNewClients(Con3& con);

// PARTYMST.BRANCHIND := the branch of the same client code in the back
// office's client master (owner `linkSchema`), reached through the
// back-office link `comLink`; codes the back office lacks keep theirs. The
// back office is read first, then the branches are set in one transaction.
// An unknown or unreachable link throws DbError and changes nothing.
void CopyBranchCodes(Con3& con, const QString& comLink, const QString& linkSchema);
