#pragma once
#include "foundation/gridrows.h"

#include <QString>
#include <QStringList>
#include <vector>

class Con3;

// The lists behind the five search-and-pick lookups: clients, contract
// names, instruments, branches and symbols. Each is read once when its form
// opens and narrowed in memory by a case-sensitive prefix of one column.
namespace masters {

enum class LookupKind { Client, Contract, Instrument, Branch, Symbol };

// What the contract lookup's caller limits it to; empty texts limit nothing.
struct LookupInputs {
    QString exchange;
    QString expiryFrom; // dd-mm-yyyy: contracts expiring on or after it
};

class LookupList {
public:
    LookupList() = default;
    LookupList(QStringList headings, GridRows rows, int searchColumn, int searchFrom);

    const QStringList& headings() const { return m_headings; }
    // Every row, as the form shows them first.
    const GridRows& rows() const { return m_rows; }
    int searchColumn() const { return m_searchColumn; }
    // The rows whose search column, from its `searchFrom`th character on,
    // begins with `text` (letter case counts). An empty text keeps the rows
    // whose column is not empty, as the database's match of "%" did.
    GridRows matching(const QString& text) const;

private:
    QStringList m_headings;
    GridRows m_rows;
    int m_searchColumn = 0;
    std::vector<QString> m_keys; // the searched part of each row
    std::vector<bool> m_null;    // the search column is empty
};

// Reads the kind's list: no sort order, the database's own. The client,
// instrument and branch lists begin with a blank column, the one a click
// picks from. Throws DbError, also for an expiry that is not a date.
LookupList readLookup(Con3& con, LookupKind kind, const LookupInputs& inputs = {});

} // namespace masters
