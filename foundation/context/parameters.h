#pragma once
#include <QString>
#include <optional>

class Con3;

// The program-wide settings taken from the one PARAMETER row. Texts as stored;
// a NULL column gets the value its load rule gives.
struct DeskSettings {
    QString McxTradeFile;
    QString NcdexTradeFile;
    QString ComLink;
    QString McxPriceFile;
    QString NcdexPriceFile;
    QString ProCode;
    QString McxMemberId;
    QString NcdexMemberId;
    bool UserIdWiseImport = false; // the main window's hidden box Check1
    QString PrevCloseDate;
    QString NcdexEnabled;
    QString McxEnabled;
    QString ExpoMarginMode;
    QString CtclIdFlag;
    QString OldExpiry;
    QString NewExpiry;
    QString McxPriceMode;
    QString TavroPriceFile;
    QString TavroTradeFile;
    QString TavroEnabled;
    QString AddMarginOnNet;
    QString McxOtherFormat;
    QString BroadcastRates;
    // The values an empty setting reads as.
    QString DivideBy = QStringLiteral("1");
    QString MultiplyBy = QStringLiteral("N");
    QString NcdexSpread = QStringLiteral("N");
};

// What only the start-up takes from the row.
struct StartupParameters {
    double RefTime = 0;              // refresh interval in minutes
    double McxDeposit = 0;           // deposit strip, NULL as 0
    double NcdexDeposit = 0;
    double McxUsedDeposit = 0;
    double NcdexUsedDeposit = 0;
    std::optional<int> Grid1Width;   // twips; none keeps the designed width
    QString RealtimeFinancial;
};

// Reads the first PARAMETER row into `settings`, column by column. With
// `startup`, also the start-up values. Throws DbError when there is no row or
// a required column is NULL; settings stored before that column keep their
// new values.
void LoadParameters(Con3& con, DeskSettings& settings, StartupParameters* startup = nullptr);

// The refresh interval (minutes) as stored now; throws DbError when it cannot
// be read (no row, NULL).
double ReadRefTime(Con3& con);
