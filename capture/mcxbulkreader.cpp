// The MCX trade file in the exchange's comma layout.
#include "capture/bulkreader.h"
#include "capture/capture.h"
#include "capture/clientmapping.h"
#include "capture/controlfile.h"
#include "capture/daysteps.h"
#include "foundation/con3.h"

namespace capture {
namespace {

// The user id a staged row is booked under: field 14, or with CTCL ids in
// use the first five characters of field 29 when it is given.
QString userIdExpr(const CaptureSettings& s)
{
    if (s.CtclIdFlag == QLatin1String("N"))
        return QStringLiteral("t.USERID");
    return QStringLiteral("CASE WHEN t.TEMP13 IS NULL THEN t.USERID ELSE substr(t.TEMP13, 1, 5) END");
}

BulkLayout layout(const CaptureSettings& s)
{
    BulkLayout b;
    b.exchange = Exchange::Mcx;
    b.staging = QStringLiteral("TRCOM");
    b.reader = QStringLiteral("MCX CSV");
    b.filters = QByteArrayLiteral("CtclIdFlag=") + s.CtclIdFlag.toUtf8();
    b.files = {QStringLiteral("imp.sql"), QStringLiteral("imp.log")};
    b.writeControl = sqlfile;
    b.userIdColumns = {QStringLiteral("USERID"), QStringLiteral("TEMP13")};
    const bool ctcl = s.CtclIdFlag != QLatin1String("N");
    b.userIdOf = [ctcl](const LoadedValue* v) {
        if (ctcl && !v[1].isNull())
            return QString::fromUtf8(v[1].text).left(5);
        return v[0].toVariant().toString();
    };
    b.userIdExpr = userIdExpr(s);
    b.strikeColumn = QStringLiteral("TEMP2");
    return b;
}

// A new trade as the day's table takes it. Its client code, multiplier and
// units are set here as the later steps would set them, so that each new row
// is written once; the trade's contract is c.
QList<CopiedColumn> dayRow(Con3& con, const CaptureSettings& s, const NewTrades& seen)
{
    const QString quantity = QStringLiteral("CASE t.BUYSELLIND WHEN '1' THEN t.TRN_QTY WHEN '2' THEN -t.TRN_QTY END");
    // The day's table is an empty copy of the trade table.
    const QHash<QString, ColumnLimits> types = declaredLimits(con, QStringLiteral("COTRNMAST"));
    const CopiedColumn ofWorkDate = stagedTradeDateIs(seen, s.WorkDate);
    return {
        stagedDate(con, "TRADE_DATE", "substr(t.TRADEDATE, 1, 11)", seen.tradeDates, "dd MON yyyy"),
        {"TRADENO", "t.TRADENO"},
        {"TRADESTATUS", "t.TRADESTATUS"},
        {"INSTRUMENT_TYPE", "t.INSTRUMENT_TYPE"},
        {"SYMBOL", "t.SYMBOL"},
        stagedDate(con, "EXPIRYDATE", "t.EXPIRYDATE", seen.expiries, "DDMONYYYY"),
        {"STRIKEPRICE", textForColumn(types, "STRIKEPRICE", "COALESCE(t.TEMP2, '0')")},
        {"OPTIONTYPE", "COALESCE(t.TEMP3, 'FF')"},
        {"SECURITYNAME", stagedContractName(layout(s))},
        {"BOOKTYPE", "'RL'"},
        {"BOOKTYPENAME", "'RL'"},
        {"MKT_TYPE", "'01'"},
        {"USERID", userIdExpr(s)},
        {"TRADEPRICE", "t.TRADEPRICE"},
        {"NETPRICE", "t.TRADEPRICE"},
        {"OPENCLOSFLAG", "'OPEN'"},
        {"TRADE_TIME", "NULLIF(substr(t.TRADEDATE, 13, 8), '')"},
        {"ORDERNO", "t.ORDERNO"},
        {"ORGCLIENTID", "t.ORGCLIENTID"},
        {"CLIENTCODE", s.userIdImport ? "NULL" : "t.ORGCLIENTID"},
        {"TMID", "t.TMID"},
        {"EXCHANGE", "'MCX'"},
        {"BROKFLAG", "'NN'"},
        {"CTCLID", "t.CTCL"},
        // Trades of the working date only.
        {"MULTIPLIER", QStringLiteral("CASE WHEN %1 THEN c.COMULTIPLIER END").arg(ofWorkDate.expression), ofWorkDate.params},
        {"TRN_QTY", QStringLiteral("CASE WHEN %1 THEN %2 * c.MKTLOT ELSE %2 END").arg(ofWorkDate.expression, quantity),
         ofWorkDate.params},
    };
}

const QStringList kCopied = {"TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE",
                             "OPTIONTYPE", "TRADEPRICE", "TRADE_TIME", "TRN_QTY", "BRANCHID", "USERID", "ORDERNO",
                             "ORGCLIENTID", "CLIENTCODE", "SECURITYNAME", "BOOKTYPE", "BOOKTYPENAME", "MKT_TYPE",
                             "OPENCLOSFLAG", "EXCHANGE", "NETPRICE", "TRADESTATUS", "MULTIPLIER",
                             "TRN_BROK", "BROKROUND", "CTCLID"};

// Client codes and contract values of the rows an earlier run left uncopied.
void completeUncopiedRows(Con3& con, const TradeRows& rows, const CaptureSettings& s)
{
    if (!s.userIdImport)
        fileClientIdsAsCodes(con, rows);
    applyContractValues(con, rows, Condition{QStringLiteral("d.TRADE_DATE = ?"), {s.WorkDate}}, Condition{});
}

void mapClientCodes(Con3& con, const TradeRows& rows, const CaptureSettings& s)
{
    const MappingScope scope{rows, s.McxMemberId};
    SubIdRule(con, scope);
    CtclPartRule(con, scope, TradeKind::Client, 1, 12);
    NoCtclRule(con, scope, TradeKind::Client);
    CtclPartRule(con, scope, TradeKind::Own, 1, 12);
    NoCtclRule(con, scope, TradeKind::Own);
    OwnDefaultRule(con, scope, s.ProCode);
    FileClientRule(con, scope);
}

// With CTCL ids in use the new rows show the user ids' display names.
void showUserIdNames(Con3& con, const TradeRows& rows)
{
    QSqlQuery pairs = con.exec("SELECT DISTINCT b.BRANCHCODE, b.IDNAME FROM COBRANCHFILE b WHERE b.EXCHANGE = 'MCX' "
                               "AND COALESCE(b.RECORDTYPE, '') = '' AND COALESCE(b.IDNAME, '') <> '' "
                               "ORDER BY b.BRANCHCODE, b.IDNAME");
    QList<QVariantList> names;
    while (pairs.next())
        names.push_back({pairs.value(1), pairs.value(0)});
    QSqlQuery rename = con.prepare(rows.sql(u"UPDATE {day} AS d SET USERID = ? WHERE d.USERID = ? AND {uncopied}"));
    for (const QVariantList& pair : names)
        Con3::execPrepared(rename, pair);
}

} // namespace

CaptureResult mcximportCSV(Con3& con, const CaptureSettings& s)
{
    CaptureResult result;
    result.exchange = QStringLiteral("MCX");
    if ((result.message = missingTradeFile(s.McxTradeFile)))
        return result;

    const DayTable day(Exchange::Mcx, s.WorkDate);
    const BulkLayout mcx = layout(s);
    // One transaction holding the day's lock, from reading what the day holds
    // to the copy: a second desk waits, then finds every trade held; a run
    // stopped halfway leaves nothing half done.
    Transaction tx(con);
    lockDay(con, day);
    const AcceptedIds accepted = AcceptedIdLists(con, Exchange::Mcx);
    TradeFileMark mark = TradeFileMark::resume(con, day, mcx.reader, s.McxTradeFile, accepted.fingerprint() + mcx.filters);
    mark.setBeforeSave(s.fileReadHook);
    NewTrades seen;
    if ((result.message = loadNewBulkTrades(con, mcx, s.McxTradeFile, s.loaderFolder, day, accepted, mark, seen)))
        return result;
    if (seen.staged == 0 && con.tableExists(day.name()) && !hasUncopiedRows(con, day)) {
        mark.save(con, seen.readEnd, seen.linesEnd);
        tx.commit();
        return result;
    }
    requireStorableTrades(con, mcx, seen);

    // Rows an earlier run left uncopied first, completed, then the new rows,
    // complete as they are added.
    qint64 uncopied = 0;
    const TradeRows rows = rowsForNewTrades(con, day, &uncopied);
    if (uncopied > 0)
        completeUncopiedRows(con, rows, s);
    const qint64 added = addNewBulkTrades(con, mcx, rows, accepted, dayRow(con, s, seen));

    // The mark stays where it was: the trades taken out are read again.
    result.missingContracts = CheckMissingContracts(con, day, rows);
    if (!result.missingContracts.isEmpty()) {
        tx.commit();
        result.message = CaptureMessage{QStringLiteral("Trade Import is Cancelled,Some Contracts are Missing. "
                                                       "Import Contract Master then Import Trade File Again"),
                                        QStringLiteral("Message"), CaptureMessage::Icon::Information};
        return result;
    }

    if (s.userIdImport)
        mapClientCodes(con, rows, s);
    if (s.CtclIdFlag == QLatin1String("Y"))
        showUserIdNames(con, rows);
    result.copiedTrades = CopyNewRows(con, rows, uncopied + added, copiedAsCaptured(kCopied));
    storeCopiedRows(con, day, rows);
    mark.save(con, seen.readEnd, seen.linesEnd);
    tx.commit();
    return result;
}

} // namespace capture
