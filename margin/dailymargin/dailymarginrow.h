#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace dailymargin {

// One DLYMGN row as a daily-margin file gives it. Rates are percentages of
// the position's value; a rate the file leaves empty stays empty (NULL).
struct DailyMarginRow {
    qint64 source = 0;  // the file line or sheet row it came from, for messages
    QString exchange;   // "MCX", "NCDEX" or "TAVRO"
    QDate marginDate;   // MDATE
    QString instrumentType;
    QString symbol;
    QDate expiry;
    std::optional<double> initMargin;   // INITMARGIN
    std::optional<double> expMargin;    // EXPMARGIN
    std::optional<double> preExpiry;    // PREEXP
    std::optional<double> totalMargin;  // TOTMARGIN
    std::optional<double> addLong;      // ADDMARGL
    std::optional<double> addShort;     // ADDMARGS
    std::optional<double> cashLong;     // CASHMGNLNG
    std::optional<double> cashShort;    // CASHMGNSHORT
    std::optional<double> dailyMargin;  // DLYMARGIN
    std::optional<double> tenderMargin; // TENMGN
    std::optional<double> elmLong;      // ELM_LONG
    std::optional<double> elmShort;     // ELM_SHORT
};

} // namespace dailymargin
