#pragma once
#include "margin/riskfiles/paramrow.h"

#include <QString>
#include <vector>

namespace riskfiles {

// The three files in the clearing houses' SPAN risk-parameter XML layout:
//   McxOld: physical prices, futures and the combined commodities' spread rates;
//   McxNew: the same with options on futures and short-option-minimum rates
//           in place of the spread rates;
//   Ncdex:  as McxOld, the futures dated by their settlement date.
enum class SpanLayout { McxOld, McxNew, Ncdex };

// Reads the whole file into the rows the layout gives, in file order; reads
// nothing into the database. A file that is not well-formed XML, or whose
// elements do not fit the layout, throws DbError naming the line.
std::vector<ParamRow> readSpanFile(const QString& path, SpanLayout layout);

} // namespace riskfiles
