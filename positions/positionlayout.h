#pragma once
#include <QString>

// Opening positions: the clients' positions brought forward into the trade
// table as TRADESTATUS "13" rows, read from the exchanges', the house's and
// the back office's position files.
namespace positions {

// The layout of an opening-position file; chosen on the screen, never stored.
enum class PositionLayout {
    Exchange, // the exchange's own file (MCX or NCDEX)
    Dovrel,   // the house layout, one exchange per file
    Marvik,   // the back-office layout: a heading, MCX and NCDEX lines together
};

inline const QString kMcx = QStringLiteral("MCX");
inline const QString kNcdex = QStringLiteral("NCDEX");
inline const QString kTavro = QStringLiteral("TAVRO");

} // namespace positions
