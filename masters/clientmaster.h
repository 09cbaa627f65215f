#pragma once
#include "foundation/gridrows.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class Con3;

// The client master, PARTYMST: one row per client code. The client master
// screen adds and changes clients here; nothing deletes them.
namespace masters {

// The group every saved client is put under.
inline const QString kSundryDebtors = QStringLiteral("Sundry Debtors/Creditors");
// Held while a desk adds client codes, so that two desks (and the refresh
// cycle's new-client step) never add one code twice.
inline const QString kNewClientsLock = QStringLiteral("PARTYMST new clients");

// The client master screen's boxes, as typed.
struct ClientEntry {
    QString code;
    QString status;
    QString name;
    QString branch;
    QString subBranch;
    QString group;
    QString email;
    QString mobile;
    QString limit;    // margin-exceed limit, percent
    QString exposure; // exposure margin, percent
    QString charge;   // transaction charge, percent
};

// A box whose text cannot be saved, and why ("Validate").
struct ClientRefusal {
    enum class Box { Code, Status, Name, Branch, SubBranch, Group, Email, Mobile, Limit, Exposure, Charge };
    Box box;
    QString message;
};

// The checks of a save, in order: code, name and branch present, the limit
// and the exposure margin numeric when filled, then every value against
// its column (width, or digits once rounded to the column's scale).
std::optional<ClientRefusal> checkClient(Con3& con, const ClientEntry& entry);

struct ClientSaveResult {
    std::optional<ClientRefusal> refusal; // set: nothing was written
    bool added = false;                   // a new code (else an existing one changed)
};

// Checks the entry, then adds the client or overwrites the row of its code
// (in capitals): texts as typed, empty ones NULL, the three percentages as
// numbers or NULL (the charge by the number its text begins with, 0 for
// none), GROUPLEVEL1 the sundry group. Other columns keep their values.
// Throws DbError when the database refuses; nothing is written then.
ClientSaveResult saveClient(Con3& con, const ClientEntry& entry);

// One client's values as the screen shows them; NULLs as empty texts.
struct ClientRecord {
    QString name;
    QString branch;
    QString group;
    QString email;
    QString mobile;
    QString limit;
    QString exposure;
    QString status;
    QString charge;
    QString subBranch;
};
// The client of `code` (compared in capitals), or none. Throws DbError.
std::optional<ClientRecord> loadClient(Con3& con, const QString& code);

// The list's filter modes, as its option buttons name them.
enum class ClientFilter { WithoutBranch, WithoutGroup, WithoutSubBranch, All, Branch, SubBranch, ClientName };

// Every client with a code, in the database's order: code, name, branch,
// group, mobile, e-mail, status, sub-branch. Throws DbError.
GridRows readClientList(Con3& con);

// The list read once and narrowed in memory as the search text changes.
class ClientList {
public:
    enum Column { Code, Name, Branch, Group, Mobile, Email, Status, SubBranch, ColumnCount };

    ClientList() = default;
    explicit ClientList(GridRows rows);

    // The rows the filter keeps. With an empty search every mode keeps all;
    // otherwise "Client Name", "Branch" and "Sub Branch" keep the rows
    // whose column begins with the search text, letter case aside, and the
    // three "Without" modes the rows whose column is empty, whatever the
    // text says.
    GridRows matching(ClientFilter filter, const QString& search) const;
    int size() const { return m_rows.rowCount(); }

private:
    GridRows m_rows;
    // The upper-cased name, branch and sub-branch of each row, for the prefix tests.
    std::vector<QString> m_names, m_branches, m_subBranches;
};

} // namespace masters
