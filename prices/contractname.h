#pragma once
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>

// The desk's contract name (instrument type of six characters, symbol, expiry
// as DDMONYYYY, upper case) and the date forms of the exchanges' files.
namespace prices {

QString contractName(const QString& instrument, const QString& symbol, const QDate& expiry);
// The symbol inside a contract name: the name less its first 6 and last 9 characters.
QString symbolOf(const QString& contractName);
// A future's contract name begins with "FUT"; its price is found without its option type.
bool isFuturesName(const QString& contractName);

// Day, three-letter month and year, as the exchanges' contract and closing
// files write them and the database's default date format reads them:
// "05-FEB-2024", "5-Feb-24", "05FEB2024", "05 FEB 2024". Two-digit years are
// of this century.
std::optional<QDate> readDayMonthYear(QByteArrayView text);
// "dd/mm/yyyy" (the platform's contract file).
std::optional<QDate> readSlashDate(QByteArrayView text);
// Eight digits ddmmyyyy (the platform's closing file).
std::optional<QDate> readDigitDate(QByteArrayView text);

// Broadcast security and scrip files count expiries in whole seconds from an
// exchange's own epoch, without a time-zone shift; only the date part counts.
QDate mcxEpochDate(qint64 seconds);   // from 1970-01-01 00:00
QDate ncdexEpochDate(qint64 seconds); // from 1980-01-01 00:00
// Seconds beyond this (some 9,500 years) are no expiry of either epoch.
constexpr double kMaxEpochSeconds = 3e11;

} // namespace prices
