#pragma once
#include "margin/dailymargin/fileline.h"

#include <QString>

class Con3;

// The exchange's exposure-margin percentage file for MCX: one line per
// contract (symbol in field 3, expiry in field 4, percentage in field 7)
// after a heading line. The whole file is checked first; then, in one
// transaction, every MCX row of COMTMPER is replaced by the file's, lot size
// 0. Rows of other or no exchange are never touched.
namespace dailymargin {

// Returns the rows written. Throws DbError naming the file and the line;
// then COMTMPER keeps its earlier rows.
qint64 importMcxExposurePercentages(Con3& con, const QString& path, const Progress& progress = {});

} // namespace dailymargin
