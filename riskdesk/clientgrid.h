#pragma once
#include "foundation/gridrows.h"
#include "riskdesk/startup.h"

#include <QString>
#include <vector>

class Con3;

// How the client grid's fill reads CLIENT_SUMM: the fields CUSTOM_VIEW shows,
// the branch column, and the order chosen in the two order boxes.
struct ClientGridQuery {
    bool includeBranch = false; // "Include Branch Code"
    QString orderField;         // "Order by" box; empty for no order
    QString orderDirection;     // "Asc" or "Desc"; anything else for no order
};

// The heading of the branch column and its text for a client without one.
inline constexpr const char* kBranchHeading = "Branch Code";

// The client grid's SELECT over the shown fields, in place order: the field
// of place 0 first, the branch second when asked (clients without a PARTYMST
// row then drop out), ordered only when both order boxes hold a choice.
// Every field name must be a column of CLIENT_SUMM; throws DbError naming
// the one that is not, or when no field stands at place 0.
QString ClientGridSql(Con3& con, const std::vector<ClientGridColumn>& fields, const ClientGridQuery& query);

// Reads CUSTOM_VIEW's shown fields afresh and the rows of CLIENT_SUMM they
// name: the first `columns` values of each row. Throws DbError.
GridRows ReadClientGrid(Con3& con, const ClientGridQuery& query, int columns);

// A client-grid total: rupees in lakhs to 2 decimals, a half going to the
// even digit (12,345,678 gives 123.46).
double LakhsTotal(double rupees);
