#pragma once
#include <QtGlobal>
#include <string>
#include <string_view>
#include <unordered_set>

namespace capture {

// What the new staged trades hold, gathered while loading, so that values
// the day's table could not take are found before anything is written.
struct NewTrades {
    // Distinct texts, looked up without copying the text first.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>()(v); }
    };
    using Texts = std::unordered_set<std::string, Hash, std::equal_to<>>;
    Texts tradeDates;   // characters 1 to 11 of the trade date-time
    Texts expiries;
    Texts strikes;
    Texts contracts;
    qint64 staged = 0;  // lines in the staging table
    qint64 readEnd = 0; // byte offset after the last line read
    qint64 linesEnd = 0;
};

} // namespace capture
