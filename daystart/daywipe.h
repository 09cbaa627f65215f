#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class Con3;

// The wipe of the working data, so that a day can be loaded again from the
// exchanges' files and the back office. Engine code: it asks and shows
// nothing itself; the caller holds the refresh while it runs.
namespace daystart {

enum class WipeScope {
    // Trades and opening positions, prices, net positions, the ledger,
    // margins, margin-file rows and risk parameters.
    Everything,
    // The trades alone: opening positions ('13') and rows without a status stay.
    TodaysTrades,
};

// The tables the full wipe empties, in its order.
const QStringList& wipedTables();

// Empties what `scope` names and drops the per-exchange day tables (MCX,
// NCDEX, TAVRO) of the working date and of the clock's date, so that the
// next capture stores every trade of the day's files again; the day tables
// of other dates stay. One transaction, holding each day's capture lock: a
// failure leaves every table as it was. Throws DbError.
void WipeDayData(Con3& con, WipeScope scope, const QDate& workDate, const QDate& clockDate);

// The day-start step's question, trailing blank and all.
inline const QString kClearDayDataQuestion = QStringLiteral("Are You Sure to Refresh Data ");

struct ClearDayDataResult {
    bool ok = false; // the wipe ran to its end
    QString error;   // what the shared error box shows; empty when the user declined
};

// The day-start step "Data Refresh": asks `confirm` kClearDayDataQuestion
// (true for Yes), then runs the full wipe. Never throws.
ClearDayDataResult ClearDayData(Con3& con, const QDate& workDate, const QDate& clockDate,
                                const std::function<bool(const QString& question)>& confirm);

} // namespace daystart
