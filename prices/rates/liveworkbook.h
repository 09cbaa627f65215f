#pragma once
#include "prices/rates/ratemessage.h"

#include <QDate>
#include <QSet>
#include <QString>

class Con3;

// The live-rate workbook: a workbook the dealers keep open and that a feed
// outside the desk keeps filling, with the day's MCX and NCDEX rates. There
// is no spreadsheet program to talk to: the desk reads the file as it was
// last saved.
namespace prices::rates {

// Stands for the attached workbook of the main window. Attaching means the
// file is there and readable; saving it is nothing, the program that keeps
// it open saves it. It also remembers which unreadable contract texts were
// reported already, so that each is reported once.
class LiveRateWorkbook {
public:
    // Attaches to the workbook at `path`; returns what to report when it is
    // missing or unreadable (then it stays unattached), empty when all is well.
    QString InitRateExcel(const QString& path);
    bool attached() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }
    // The workbook's current values are in its file already.
    void save() const {}

    // The texts of `texts` not reported before; they count as reported now.
    QStringList firstReports(const QStringList& texts);

private:
    QString m_path;
    QSet<QString> m_reported;
};

// Reads the live-rate workbook's first sheet into CODAILYPRICE for
// `closDate`: per row of exchange "MCX" or "NCDEX" the chosen price of its
// contract (new contracts inserted, also at 0; stored ones raised to a
// non-zero price), then the expiry of every price of that date re-derived
// from its contract name and the prices of that date left without one
// removed. Rows whose contract text does not end in an expiry date, and
// stored prices whose name does not, are skipped and reported once through
// `workbookState`. `onStep` gets "3.1" to "3.7" as the read goes. A missing
// or unreadable file comes back as a message, nothing written; a cell that
// cannot be read throws DbError and nothing is written.
RateMessages excelimport_MCXNEW(Con3& con, const QDate& closDate, const QString& fileName, const QString& exchange,
                                LiveRateWorkbook& workbookState, const StepHook& onStep = {});

// The contract name of a live-workbook row: the text without blanks, whole
// for "FUTCOM" and "FUTIDX"; an option's loses its option type and strike as
// written one after the other, and three characters more.
QString liveContractName(const QString& contractText, const QString& optionType, const QString& strikeText);

// The price a live-workbook row gives, by the columns that are filled:
// columns 4 or 6 when 12 is empty, else 11 or 17; 11 or 17 when 4 and 6
// are both empty. NULL when the chosen column is empty too.
QVariant chosenPriceCell(const QVariantList& cells);

} // namespace prices::rates
