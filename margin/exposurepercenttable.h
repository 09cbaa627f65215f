#pragma once
#include "margin/exposurepercent.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

class Con3;

// The exposure-margin percentages as the entry screen reads and writes them.
namespace margin {

// One line of the entry grid.
struct ExposurePercentLine {
    std::optional<qint64> id;  // the row it was loaded from; none for a line added on the screen
    QString instrument;        // an empty instrument is not saved
    double lotSize = 0;
    double percent = 0;
};

// The rows whose INSTRUMENT begins with `prefix` (every row for an empty one).
std::vector<ExposurePercent> ReadExposurePercents(Con3& con, const QString& prefix);

// In one transaction: every line with an instrument updates its own row, or
// is added when it has none, its numbers rounded to their columns' scale
// (ColumnScale); then the rows of `removed` are deleted. Returns
// each line's row id after the save (none for a line left out). Throws
// DbError, and then nothing is saved.
std::vector<std::optional<qint64>> SaveExposurePercents(Con3& con, const std::vector<ExposurePercentLine>& lines,
                                                        const QList<qint64>& removed);

// A number typed into a grid cell: the number at its start, blanks ignored
// ("12 5" is 125); 0 when it does not begin with one.
double cellNumber(const QString& text);

} // namespace margin
