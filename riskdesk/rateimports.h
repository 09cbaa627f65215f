#pragma once
#include "riskdesk/cycleboxes.h"
#include "riskdesk/edition.h"
#include "riskdesk/parameters.h"

#include <QDate>
#include <QList>
#include <QString>

class Con3;

// The refresh cycle's rate step: which rate reader runs, chosen from the
// settings and the window's boxes, and the call of each reader.
namespace rates {

enum class Reader {
    BroadcastMcx,     // RateImport_BR("MCX")
    BroadcastNcdex,   // RateImport_BR("NCDEX")
    McxWorkbook,      // excelimport(WorkDate, McxPriceFile, "MCX")
    McxLiveWorkbook,  // the live-rate workbook saved, then excelimport_MCXNEW(WorkDate, McxPriceFile, "MCX")
    CopyCnewPrices,   // CODAILYPRICE replaced by the copy over the link cnew
    NcdexWorkbook,    // excelimport(WorkDate, NcdexPriceFile, "NCDEX")
    TavroWorkbook,    // excelimport_TAVRO(WorkDate, TavroPriceFile, "TAVRO")
};

struct RateImportCall {
    QString stepNo;   // the step number the reader runs under
    Reader reader;
    QString file;     // the workbook's path, empty for the others
    bool operator==(const RateImportCall&) const = default;
};

struct RateImportPlan {
    QList<RateImportCall> calls;
    QString stepAfter; // the step number in force once the rate step is done
};

// The readers the rate step runs, in order. Reads nothing itself.
RateImportPlan PlanRateImports(const DeskSettings& settings, const Edition& edition, const CycleBoxes& boxes);

// Runs one reader for the working date. The broadcast readers report their own
// failure instead of throwing (the cycle goes on): the text comes back, empty
// when all went well. The other readers throw DbError.
QString RunRateImport(Con3& con, const RateImportCall& call, const QDate& workDate);

// Empties CODAILYPRICE and copies every row of the price table reached over
// the link `cnew`, in one transaction, so that a link that fails leaves the
// prices as they were.
void CopyCnewPrices(Con3& con);

} // namespace rates
