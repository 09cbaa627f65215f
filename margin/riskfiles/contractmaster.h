#pragma once
#include "margin/riskfiles/paramrow.h"

#include <QStringList>
#include <QVariantList>
#include <vector>

class Con3;

namespace riskfiles {

// One record of the NCDEX contract-master file as staged in NCDEX_BMS_RPF:
// its values in the order of stagingColumns(), NULL where the record has no
// such element or the column belongs to the other kind of record.
struct StagedRecord {
    enum class Kind { ContractMaster, LegPriority };
    Kind kind = Kind::ContractMaster;
    QVariantList values;
    qint64 line = 0;
};

// The columns of NCDEX_BMS_RPF the import writes, TAG_NAME first.
const QStringList& stagingColumns();

// Reads every OPM_CNTR_MSTR and OPM_LEG_PRIO record of the file, in order;
// other elements are passed over. A file that is not well-formed XML, an
// element given twice in a record, or a text that is no number or date where
// the column wants one, throws DbError naming the line. A missing element
// stages NULL.
std::vector<StagedRecord> readContractMaster(const QString& path);

// Refuses values that do not fit NCDEX_BMS_RPF's columns (texts, numbers
// and dates), naming the file `path` and the record's line.
void checkStagedValues(Con3& con, const std::vector<StagedRecord>& records, const QString& path);

// The parameter rows the staged records give, in the order they are stored:
// leg spread rows, contract price rows (last price converted by the price
// multipliers), contract risk rows. A price to convert with a numerator of 0
// throws DbError naming the file `path` and the record's line.
std::vector<ParamRow> deriveParamRows(const std::vector<StagedRecord>& records, const QString& path);

// Adds the columns the import writes and widens those it needs wider, where
// the tables are not so already.
void prepareContractMasterTables(Con3& con);

} // namespace riskfiles
