#pragma once
#include "positions/openingpositions.h"
#include "positions/positionrecords.h"

#include <QDate>
#include <QList>
#include <functional>
#include <optional>

class Con3;

// The NCDEX exchange position file goes through the staging table POSITION:
// every line is kept as one row of its staging date, and the opening
// positions are the staged lines netted per client and contract.
namespace positions {

// The staging rule: one POSITION row per record, dated `stagingDate`.
// `progress` hears the count staged so far now and then. Call inside a
// transaction; throws DbError naming the line when a text is too wide.
void stageNcdexPositionLines(Con3& con, const QList<NcdexPositionRecord>& records, const QDate& stagingDate,
                             const QString& file, const std::function<void(qint64)>& progress = {});

// Deletes the staged NCDEX lines of one staging date, or of every date.
void deleteStagedNcdexLines(Con3& con, const std::optional<QDate>& stagingDate);
bool stagedNcdexLinesExist(Con3& con, const QDate& stagingDate);

// The netting rule: the records grouped by client, symbol, expiry, settlement
// price, instrument type, strike and option type (empty with empty), one
// opening position per group whose net quantity is not 0, priced at its
// settlement price, TMID the NCDEX member id. No market lot applies; the
// multiplier is left for the caller.
QList<OpeningPosition> netNcdexPositions(const QList<NcdexPositionRecord>& records, const QString& memberId);

} // namespace positions
