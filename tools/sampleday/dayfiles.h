#pragma once
#include "tools/sampleday/sampleday.h"

#include <QString>
#include <vector>

class Con3;

// The sample day's files, each in the layout the desk's import for it reads,
// and the local settings and desk database that point a desk at them.
namespace sampleday {

enum class DayFile {
    McxContracts, NcdexContracts, TavroContracts,         // Contract Master Import
    McxClosingBefore, NcdexClosingBefore, TavroClosingBefore, // Closing Price Import, the day before
    McxClosing, NcdexClosing, TavroClosing,                 // Closing Price Import, the day
    McxSpan, NcdexSpan,                                     // Risk Parameters Import
    McxMg13, NcdexMg13,
    McxDailyMargin, NcdexDailyMargin, TavroDailyMargin,     // DLYMGN Import
    McxExposure,                                            // Exposure Margin % Import
    McxPositions, NcdexPositions, TavroPositions,           // Position File Import
    Deposits,                                               // Financial Import
    McxTrades, NcdexTrades, TavroTrades,                    // read by every refresh
    McxRates, NcdexRates, TavroRates,                       // rate workbooks
};

// Every file, in the order the README's sample day imports them.
const std::vector<DayFile>& allDayFiles();

// The file's name in the day's folder, and what it is.
QString fileName(const SampleDay& day, DayFile file);
QString description(const SampleDay& day, DayFile file);

// Writes one file; throws std::runtime_error (or DbError from the workbook
// writer) naming the file when it cannot be written.
void writeDayFile(const SampleDay& day, DayFile file, const QString& path);

// The local settings file of a desk on `databasePath` (SQLite).
void writeDeskSettings(const QString& iniPath, const QString& databasePath);

// Makes `con`'s database ready for the day: the schema, the client master
// (clients already there are kept) and the parameters that point the desk at
// the files in `folder`: trade and rate files, member ids, exposure margins
// from the exposure files, prices from the files only. The exchanges are
// left inactive, so that no refresh reads a trade before its contracts are
// in; the README's last step makes them active. Throws DbError.
void prepareDesk(Con3& con, const SampleDay& day, const QString& folder);

} // namespace sampleday
