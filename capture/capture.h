#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Con3;

// Trade-file capture: each exchange's trade file is read whole at every
// refresh and only the trades not seen before are stored, once each, in
// COTRNMAST, mapped to client codes. A day's table per exchange and working
// date remembers every trade read (daytable.h).
//
// The readers show nothing themselves: what the desk must show (a message
// box, the "Missing Contracts" list) comes back in the result. A failing file
// or database step throws DbError, which ends the refresh cycle's run.

// The program-wide settings the readers read; text settings keep their text
// values ("Y"/"N"), as the settings loader holds them.
struct CaptureSettings {
    QString McxTradeFile;
    QString NcdexTradeFile;
    QString TavroTradeFile;
    QString McxEnabled = QStringLiteral("Y");
    QString NcdexEnabled = QStringLiteral("N");
    QString TavroEnabled = QStringLiteral("N");
    QString McxOtherFormat = QStringLiteral("N"); // anything but "N": the alternative MCX layout
    QString McxMemberId;
    QString NcdexMemberId;
    QString ProCode;
    QString CtclIdFlag = QStringLiteral("N");
    QString CompanyName;
    QDate WorkDate;
    bool userIdImport = false;  // the main window's "UserID wise Import" box
    QString loaderFolder;       // writable folder for the loader's control file and log
    // Runs once a reader has read its file, before it stores how far it read
    // (tests change the file there, as a writer may during a run).
    std::function<void()> fileReadHook;
};

struct CaptureMessage {
    enum class Icon { None, Information, Exclamation };
    QString text;
    QString title;              // empty: the application's title
    Icon icon = Icon::None;
};

struct CaptureResult {
    QString exchange;                       // "MCX", "NCDEX", "TAVRO"
    std::optional<CaptureMessage> message;  // a box to show, then the cycle goes on
    QStringList missingContracts;           // shown in the form "Missing Contracts"
    qint64 copiedTrades = 0;                // trades this run added to COTRNMAST
};

namespace capture {

// The MCX trade file in the exchange's comma layout, through the bulk loader.
CaptureResult mcximportCSV(Con3& con, const CaptureSettings& settings);
// The MCX trade file in the alternative layout, read line by line.
CaptureResult mcximportTXT_other(Con3& con, const CaptureSettings& settings);
// The NCDEX trade file, through the bulk loader.
CaptureResult NCDEXCSVIMPORT(Con3& con, const CaptureSettings& settings);
// The platform's trade file, read line by line.
CaptureResult TAVROImport(Con3& con, const CaptureSettings& settings);

// MCX in the layout McxOtherFormat chooses.
CaptureResult captureMcx(Con3& con, const CaptureSettings& settings);

// The trade-file step of the refresh cycle: MCX, then NCDEX, then the
// platform, each when enabled. `onStep` gets the step number before each
// reader runs ("1" for MCX, "2" for the others), so that an error can be
// reported with it; `onResult` gets each reader's result as soon as it is
// known, so that its boxes show in the cycle's order.
QList<CaptureResult> ImportTradeFiles(Con3& con, const CaptureSettings& settings,
                                      const std::function<void(const QString& stepNo)>& onStep = {},
                                      const std::function<void(const CaptureResult&)>& onResult = {});

} // namespace capture
