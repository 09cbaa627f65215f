// The NCDEX trade file: captured like the MCX comma file, with its own layout,
// no missing-contract check, no unit conversion and its own mapping chain.
#include "capture/bulkreader.h"
#include "capture/capture.h"
#include "capture/clientmapping.h"
#include "capture/controlfile.h"
#include "capture/daysteps.h"
#include "foundation/con3.h"

namespace capture {
namespace {

// The staged user id is given twice, as userIdOf for values still in memory and as userIdExpr for
// SQL over the staging table. Both must yield the same id, or a line could be judged under one id
// and booked under another. userIdOf indexes its values in the order of userIdColumns, so v[0] is
// USERID.
BulkLayout layout()
{
    BulkLayout b;
    b.exchange = Exchange::Ncdex;
    b.staging = QStringLiteral("TRCOM_NCDEX");
    b.reader = QStringLiteral("NCDEX CSV");
    b.files = {QStringLiteral("imp_NCDEX.sql"), QStringLiteral("imp_NCDEX.log")};
    b.writeControl = sqlfile_NCDEX;
    b.userIdColumns = {QStringLiteral("USERID")};
    b.userIdOf = [](const LoadedValue* v) { return v[0].toVariant().toString(); };
    b.userIdExpr = QStringLiteral("t.USERID");
    b.upperCaseExpiryInName = true;
    return b;
}

// A new trade as the day's table takes it, with its client code and
// multiplier as the later steps would set them; the trade's contract is c.
QList<CopiedColumn> dayRow(Con3& con, const CaptureSettings& s, const NewTrades& seen)
{
    // A date-time such as "05 JAN 2024 10:15:30" is split by position: characters 1 to 11 give the
    // date, 13 to 20 the time, and an empty time becomes NULL. A quantity of 5 is stored as 5 for
    // side '1' and -5 for side '2'; any other side gives NULL, as the CASE has no ELSE. With
    // userIdImport on, the client code starts as NULL for mapClientCodes to fill.
    return {
        stagedDate(con, "TRADE_DATE", "substr(t.TRADEDATE, 1, 11)", seen.tradeDates, "dd MON yyyy"),
        {"TRADENO", "t.TRADENO"},
        {"TRADESTATUS", "t.TRADESTATUS"},
        {"INSTRUMENT_TYPE", "t.INSTRUMENT_TYPE"},
        {"SYMBOL", "t.SYMBOL"},
        stagedDate(con, "EXPIRYDATE", "t.EXPIRYDATE", seen.expiries, "DDMONYYYY"),
        {"STRIKEPRICE", "0"},
        {"OPTIONTYPE", "'FF'"},
        {"SECURITYNAME", stagedContractName(layout())},
        {"BOOKTYPE", "'RL'"},
        {"BOOKTYPENAME", "'RL'"},
        {"MKT_TYPE", "'01'"},
        {"USERID", "t.USERID"},
        {"TRN_QTY", "CASE t.BUYSELLIND WHEN '1' THEN t.TRN_QTY WHEN '2' THEN -t.TRN_QTY END"},
        {"TRADEPRICE", "t.TRADEPRICE"},
        {"NETPRICE", "t.TRADEPRICE"},
        {"OPENCLOSFLAG", "'OPEN'"},
        {"TRADE_TIME", "NULLIF(substr(t.TRADEDATE, 13, 8), '')"},
        {"ORDERNO", "t.ORDERNO"},
        {"ORGCLIENTID", "t.ORGCLIENTID"},
        {"CLIENTCODE", s.userIdImport ? "NULL" : "t.ORGCLIENTID"},
        {"TMID", "t.TMID"},
        {"EXCHANGE", "'NCDEX'"},
        {"BROKFLAG", "'NN'"},
        {"CTCLID", "t.TEMP12"},
        {"BUYSELLIND", "t.BUYSELLIND"},
        {"MULTIPLIER", "c.COMULTIPLIER"},
    };
}

QList<CopiedColumn> copiedColumns()
{
    // EXCHANGE is written as a constant; the other columns carry over what the row holds once
    // client codes and contract values are set.
    QList<CopiedColumn> columns{{"EXCHANGE", "'NCDEX'"}};
    columns += copiedAsCaptured({"TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE",
                          "OPTIONTYPE", "TRADEPRICE", "TRADE_TIME", "TRN_QTY", "BRANCHID", "USERID", "ORDERNO",
                          "ORGCLIENTID", "CLIENTCODE", "SECURITYNAME", "BOOKTYPE", "BOOKTYPENAME", "MKT_TYPE",
                          "OPENCLOSFLAG", "NETPRICE", "TRADESTATUS", "TRN_BROK", "BROKROUND",
                          "MULTIPLIER", "CTCLID", "TMID", "BUYSELLIND"});
    return columns;
}

bool startsWithCaseSensitive(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseSensitive);
}

// The order of the rules is their priority, since a row that already has a code is left alone by
// the later ones. The default for own trades and the file's own client id therefore come last, as
// fallbacks.
void mapClientCodes(Con3& con, const TradeRows& rows, const CaptureSettings& s)
{
    const MappingScope scope{rows, s.NcdexMemberId};
    SubIdRule(con, scope);
    // The match is on case and from the first character, so a differently typed company name takes
    // the other branch.
    if (startsWithCaseSensitive(s.CompanyName, "KELDAN") || startsWithCaseSensitive(s.CompanyName, "MURO")) {
        CtclPartRule(con, scope, TradeKind::Client, 4, 15);
        NoCtclRule(con, scope, TradeKind::Client);
        CtclPartRule(con, scope, TradeKind::Own, 4, 15);
        NoCtclRule(con, scope, TradeKind::Own);
    } else {
        WholeCtclRule(con, scope, TradeKind::Own);
        WholeCtclRule(con, scope, TradeKind::Client);
        UserIdRule(con, scope, TradeKind::Own);
        UserIdRule(con, scope, TradeKind::Client);
    }
    OwnDefaultRule(con, scope, s.ProCode);
    FileClientRule(con, scope);
}

} // namespace

CaptureResult NCDEXCSVIMPORT(Con3& con, const CaptureSettings& s)
{
    CaptureResult result;
    result.exchange = QStringLiteral("NCDEX");
    if ((result.message = missingTradeFile(s.NcdexTradeFile)))
        return result;

    const DayTable day(Exchange::Ncdex, s.WorkDate);
    const BulkLayout ncdex = layout();
    // The lock is taken before the mark and the day's rows are read, so a second run cannot work
    // from the same starting point. Returns before a commit leave the mark unmoved.
    Transaction tx(con);
    lockDay(con, day);
    const AcceptedIds accepted = AcceptedIdLists(con, Exchange::Ncdex);
    TradeFileMark mark = TradeFileMark::resume(con, day, ncdex.reader, s.NcdexTradeFile, accepted.fingerprint());
    mark.setBeforeSave(s.fileReadHook);
    NewTrades seen;
    if ((result.message = loadNewBulkTrades(con, ncdex, s.NcdexTradeFile, s.loaderFolder, day, accepted, mark, seen)))
        return result;
    // A missing day table or rows still uncopied keep the run going even when no line was staged.
    // Otherwise only the mark moves, so the lines just read are not read again.
    if (seen.staged == 0 && con.tableExists(day.name()) && !hasUncopiedRows(con, day)) {
        mark.save(con, seen.readEnd, seen.linesEnd);
        tx.commit();
        return result;
    }
    requireStorableTrades(con, ncdex, seen);

    // Rows an earlier run left uncopied first, completed, then the new rows,
    // complete as they are added.
    qint64 uncopied = 0;
    const TradeRows rows = rowsForNewTrades(con, day, &uncopied);
    if (uncopied > 0) {
        if (!s.userIdImport)
            fileClientIdsAsCodes(con, rows);
        // No date condition and no quantity condition, in step with dayRow, which sets the
        // multiplier whatever the trade date and leaves the quantity unconverted.
        applyContractValues(con, rows, Condition{}, std::nullopt);
    }
    const qint64 added = addNewBulkTrades(con, ncdex, rows, accepted, dayRow(con, s, seen));
    if (s.userIdImport)
        mapClientCodes(con, rows, s);
    // The count covers both groups: 3 rows left over and 40 added make 43.
    result.copiedTrades = CopyNewRows(con, rows, uncopied + added, copiedColumns());
    storeCopiedRows(con, day, rows);
    // Saved in the same transaction as the rows, so the mark can never pass trades that were not
    // stored.
    mark.save(con, seen.readEnd, seen.linesEnd);
    tx.commit();
    return result;
}

} // namespace capture
