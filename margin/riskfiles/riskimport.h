#pragma once
#include "margin/riskfiles/paramrow.h"
#include "margin/riskfiles/spanreader.h"

class Con3;

// The imports of the exchanges' risk-parameter files. Each reads and checks
// the whole file first and only then replaces its table's rows, in one
// transaction: a file that is not well-formed XML, does not fit its layout or
// cannot be written leaves the parameters in use as they were, and the
// DbError thrown says which line or element failed.
namespace riskfiles {

// What the import screen makes sure of when it opens: the NCDEX staging table
// (created when it has no column) and the NCDEX multiplier columns.
void prepareRiskFileTables(Con3& con);

// A SPAN risk-parameter file into REPCAT$_PARAM_FILE (the MCX layouts) or
// REPCAT$_PARAM_FILE_NCDEX (Ncdex), every row dated `workDate`. Returns the
// number of rows written.
qint64 importSpanFile(Con3& con, const QString& path, SpanLayout layout, const QDate& workDate,
                      const Progress& progress = {});

// The NCDEX contract-master file: its records staged in NCDEX_BMS_RPF and the
// parameter rows derived from them into REPCAT$_PARAM_FILE_NCDEX, dated the
// server's date. Returns the number of records staged.
qint64 importNcdexContractMaster(Con3& con, const QString& path, const Progress& progress = {});

// NCDEX's COPPER contracts expire a day before the date the files give.
void moveCopperExpiries(std::vector<ParamRow>& rows);

} // namespace riskfiles
