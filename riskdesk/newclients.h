#pragma once
#include <QString>

class Con3;

// Every client code met in the trades that the client master lacks gets a
// PARTYMST row: its code as its name, group 'Sundry Debtors/Creditors', the
// rest empty (an empty status counts as active). Returns how many were added.
// Safe when two desks add the same client at once.
int AddNewClients(Con3& con);

// PARTYMST.BRANCHIND := the back office's branch of the same client code;
// codes the back office lacks keep theirs. The back office's client master is
// read first over its own connection, the back-office link `comLink` of the
// local settings; the branches are then set in one transaction. An unknown
// link, or one that cannot be read, throws DbError and changes nothing.
void CopyBranchCodes(Con3& con, const QString& comLink);
