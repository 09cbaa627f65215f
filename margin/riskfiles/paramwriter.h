#pragma once
#include "margin/riskfiles/paramrow.h"

#include <vector>

class Con3;

namespace riskfiles {

// Refuses rows whose values do not fit the table's columns, naming the file
// `path` and the line.
void checkParamRows(Con3& con, ParamTable table, const std::vector<ParamRow>& rows, const QString& path);

// Writes the rows, in order, inside the caller's transaction. `wdate` is the
// WDATE of every row; `withMultipliers` also writes MF_NMR and MF_DMR (NCDEX
// table only).
void insertParamRows(Con3& con, ParamTable table, const std::vector<ParamRow>& rows, const QDate& wdate,
                     bool withMultipliers, const Progress& progress);

} // namespace riskfiles
