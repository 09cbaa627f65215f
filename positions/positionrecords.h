#pragma once
#include "positions/positionfile.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

// The four position-file layouts: where each field stands (counted from 0)
// and one line read into a record. Records keep the fields as the file gives
// them; what the screen or the day start makes of them is their rule's
// business. A field that no use of the layout could take (an expiry that is
// no date, a strike or price that is no number) is refused here, naming the line.
namespace positions {

// The file's date, as DDMONYYYY in field `field` of its first line.
QDate fileDateOf(const PositionLine& line, int field);

// ---- MCX exchange position file: no heading, the first line also dates the file ----
struct McxPositionFields {
    static constexpr int fileDate = 0;
    static constexpr int memberCode = 1;
    static constexpr int client = 4;
    static constexpr int instrumentType = 5;
    static constexpr int symbol = 6;
    static constexpr int expiry = 7; // DDMONYYYY, month letters in any case
    static constexpr int strike = 8;
    static constexpr int optionType = 9;
    static constexpr int longLots = 18;
    static constexpr int shortLots = 20;
    static constexpr int price = 28;
    static constexpr int count = 29;
};

struct McxPositionRecord {
    qint64 line = 0;
    QString memberCode;     // trimmed
    QString client;         // trimmed
    QString instrumentType; // as read
    QString symbol;         // as read
    QString expiryText;     // as read
    QDate expiry;
    QString contractName;   // fields 5, 6 and 7 joined, in capitals
    QString contractNameAsRead; // the same in the file's case
    std::optional<double> strike; // none when the field is empty
    QString optionType;     // as read; "" when empty
    double longLots = 0;    // leading numbers
    double shortLots = 0;
    double price = 0;
};
McxPositionRecord readMcxPositionRecord(const PositionLine& line);

// ---- NCDEX exchange position file: no heading, the first line also dates the file ----
struct NcdexPositionFields {
    static constexpr int fileDate = 0;
    static constexpr int cmCode = 3;
    static constexpr int tmCode = 5;
    static constexpr int acType = 6;
    static constexpr int client = 7;
    static constexpr int instrumentType = 8;
    static constexpr int symbol = 9;
    static constexpr int expiry = 10; // DD-MON-YYYY
    static constexpr int strike = 11;
    static constexpr int optionType = 12;
    static constexpr int openFigures = 14;   // 14..25: brought forward, opened, pre-exercise
    static constexpr int postExercise = 33;  // 33..36
    static constexpr int settlementPrice = 37;
    static constexpr int netPremium = 38;
    static constexpr int mtmSecondAddend = 39;
    static constexpr int futuresFinal = 40;
    static constexpr int delivery = 41;      // 41..45
    static constexpr int count = 46;
};

struct NcdexPositionRecord {
    qint64 line = 0;
    QString cmCode, tmCode, acType, client, instrumentType, symbol, optionType; // verbatim
    QDate expiry;
    std::optional<double> strike;
    // BFLONGQTY, BFLONGVAL, BFSHORTQTY, BFSHORTVAL, BOPEN_QTY, BOPEN_VAL,
    // SOPEN_QTY, SOPEN_VAL, PREEXAS_LONGQTY, PREEXAS_LONGVAL, PREEXAS_SHORTQTY,
    // PREEXAS_SHORTVAL
    std::array<double, 12> openFigures{};
    // POSTEXAS_LONGQTY, POSTEXAS_LONGVAL, POSTEXAS_SHORTQTY, POSTEXAS_SHORTVAL
    std::array<double, 4> postExercise{};
    double settlementPrice = 0;
    double netPremium = 0;
    double mtmSecondAddend = 0;
    double futuresFinal = 0;
    // BUY_DELV_ALL_QTY, SELL_DELV_ALL_QTY, POST_ALL_LONG_QTY, POST_ALL_SHORT_QTY, FINAL_SETTLE_PRICE
    std::array<double, 5> delivery{};

    QString contractName;   // instrument type, symbol and expiry DDMONYYYY, all in capitals
    QString securityName;   // the same with instrument type and symbol as read
    // Brought-forward and opened longs less shorts, in the file's units.
    double netQuantity() const;
};
NcdexPositionRecord readNcdexPositionRecord(const PositionLine& line);

// ---- the house layout: no heading, one exchange per file ----
struct DovrelPositionFields {
    static constexpr int client = 0;
    static constexpr int instrumentType = 1;
    static constexpr int symbol = 2;
    static constexpr int expiry = 3; // D-MON-YY or DD-MON-YYYY
    static constexpr int contract = 4;
    static constexpr int quantity = 5; // signed, in the unit the trade table keeps
    static constexpr int price = 6;
    static constexpr int strike = 7;
    static constexpr int optionType = 8;
    static constexpr int count = 9;
};

struct DovrelPositionRecord {
    qint64 line = 0;
    QString client;         // as read, blanks kept
    QString instrumentType;
    QString symbol;
    QDate expiry;
    QString contract;       // exactly as the contract master names it
    double quantity = 0;    // leading numbers
    double price = 0;
    QString strikeText;     // as read: the screen takes its leading number
    QString optionType;     // as read
};
DovrelPositionRecord readDovrelPositionRecord(const PositionLine& line);

// ---- the back-office layout: a heading line, MCX and NCDEX lines together ----
struct MarvikPositionFields {
    static constexpr int exchange = 0; // "MCX" or "NCDEX", exactly
    static constexpr int client = 1;
    static constexpr int instrumentType = 2;
    static constexpr int symbol = 3;
    static constexpr int expiry = 4;   // DD-MON-YYYY
    static constexpr int buyQuantity = 7;
    static constexpr int buyPrice = 8;
    static constexpr int sellQuantity = 9;
    static constexpr int sellPrice = 10;
    static constexpr int count = 11;
};

struct MarvikPositionRecord {
    qint64 line = 0;
    QString exchange;
    QString client;
    QString instrumentType;
    QString symbol;
    QString expiryText;
    QDate expiry;
    double buyQuantity = 0; // leading numbers
    double buyPrice = 0;
    double sellQuantity = 0;
    double sellPrice = 0;
    QString contractName; // fields 2, 3 and 4 joined, the dashes of the expiry left out, case kept
};
// Nothing for a line of another exchange (field 0 neither "MCX" nor "NCDEX",
// case and blanks counting), the heading among them.
std::optional<MarvikPositionRecord> readMarvikPositionRecord(const PositionLine& line);

} // namespace positions
