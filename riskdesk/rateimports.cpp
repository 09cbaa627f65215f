/*
 * Separates deciding on the rate readers from running them. PlanRateImports turns settings,
 * edition and boxes into an ordered list of calls without touching the database, and RunRateImport
 * carries out one call of that list. The calls are meant to run in list order, since
 * CopyCnewPrices empties the whole price table and is planned ahead of the step 4 readers.
 */
#include "riskdesk/rateimports.h"

#include "foundation/con3.h"

namespace rates {
namespace {

// Exact match: "y", "Yes" and an empty setting all count as no.
bool yes(const QString& setting)
{
    return setting == QLatin1String("Y");
}

// The rate readers themselves come with the rate workbooks and broadcast
// tables; until then each of these does nothing.
QString RateImport_BR(Con3&, const QString& /*exchange*/)
{
    return {};
}

void excelimport(Con3&, const QDate& /*closDate*/, const QString& /*file*/, const QString& /*exchange*/) {}

void saveRateWorkbook() {}

void excelimport_MCXNEW(Con3&, const QDate& /*closDate*/, const QString& /*file*/, const QString& /*exchange*/) {}

void excelimport_TAVRO(Con3&, const QDate& /*closDate*/, const QString& /*file*/, const QString& /*exchange*/) {}

} // namespace

RateImportPlan PlanRateImports(const DeskSettings& s, const Edition& edition, const CycleBoxes& boxes)
{
    RateImportPlan plan;
    auto call = [&plan](const char* step, Reader reader, const QString& file = {}) {
        plan.calls.push_back({QString::fromLatin1(step), reader, file});
    };
    // Returns early, so no step 4 reader is planned and the step number stays at 3.
    if (boxes.ignoreImports) {
        // Only one firm keeps its MCX broadcast rates while imports are ignored.
        if (edition.keldan && yes(s.McxEnabled) && yes(s.BroadcastRates))
            call("3", Reader::BroadcastMcx);
        plan.stepAfter = QStringLiteral("3");
        return plan;
    }
    if (yes(s.McxEnabled)) {
        if (yes(s.BroadcastRates)) {
            call("3", Reader::BroadcastMcx);
        } else if (!boxes.broadcastReading) {
            if (s.McxPriceMode == QLatin1String("Y"))
                call("3", Reader::McxLiveWorkbook, s.McxPriceFile);
            else if (s.McxPriceMode == QLatin1String("N"))
                call("3", Reader::McxWorkbook, s.McxPriceFile);
            else if (s.McxPriceMode == QLatin1String("I") && boxes.copyCnew)
                call("3", Reader::CopyCnewPrices);
        }
    }
    // Here the workbook is tested before the broadcast, the reverse of MCX. With both exchanges
    // enabled, mode "N" and broadcast "Y", MCX is read from the broadcast under step 3 and NCDEX
    // from its workbook under step 4.
    if (yes(s.NcdexEnabled) && s.McxPriceMode == QLatin1String("N"))
        call("4", Reader::NcdexWorkbook, s.NcdexPriceFile);
    else if (yes(s.BroadcastRates))
        call("4", Reader::BroadcastNcdex);
    // Independent of the choice above, so step 4 can hold two calls.
    if (yes(s.TavroEnabled))
        call("4", Reader::TavroWorkbook, s.TavroPriceFile);
    plan.stepAfter = QStringLiteral("4");
    return plan;
}

QString RunRateImport(Con3& con, const RateImportCall& call, const QDate& workDate)
{
    // Without a default label, compilers can warn when a new Reader has no case; the return after
    // the switch serves only values outside the enumeration.
    switch (call.reader) {
    case Reader::BroadcastMcx:
        return RateImport_BR(con, QStringLiteral("MCX"));
    case Reader::BroadcastNcdex:
        return RateImport_BR(con, QStringLiteral("NCDEX"));
    case Reader::McxWorkbook:
        excelimport(con, workDate, call.file, QStringLiteral("MCX"));
        return {};
    case Reader::McxLiveWorkbook:
        saveRateWorkbook();
        excelimport_MCXNEW(con, workDate, call.file, QStringLiteral("MCX"));
        return {};
    case Reader::CopyCnewPrices:
        // The working date plays no part: rows of every date are replaced.
        CopyCnewPrices(con);
        return {};
    case Reader::NcdexWorkbook:
        excelimport(con, workDate, call.file, QStringLiteral("NCDEX"));
        return {};
    case Reader::TavroWorkbook:
        excelimport_TAVRO(con, workDate, call.file, QStringLiteral("TAVRO"));
        return {};
    }
    return {};
}

void CopyCnewPrices(Con3& con)
{
    // The local table's columns are named on both sides of the copy, so values meet by name and
    // not by position. A column the linked table lacks makes the statement fail, and an extra one
    // there is ignored.
    QStringList columns;
    for (const QString& c : con.columnNames(QStringLiteral("CODAILYPRICE")))
        columns << Con3::checkedIdentifier(c);
    const QString list = columns.join(QStringLiteral(", "));
    Transaction tx(con);
    con.truncateTable(QStringLiteral("CODAILYPRICE"));
    // The link prefix stands directly before the table name, so it must bring its own separator.
    con.exec(QStringLiteral("INSERT INTO CODAILYPRICE (%1) SELECT %1 FROM %2CODAILYPRICE")
                 .arg(list, con.linkPrefix(QStringLiteral("cnew"))));
    tx.commit();
}

} // namespace rates
