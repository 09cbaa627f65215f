/*
 * Runs the opening-position steps for three exchanges through one path, runStep, and revalues
 * option positions. Each Import function settles what its exchange allows and passes the rest on.
 * runStep either hands a file to the position import, or has readBackOfficePositions collect net
 * positions over the back-office link and then writes them through con. Errors thrown on the way
 * end up in the StepResult, whereas RevalueOpeningOptions stands apart and lets its DbError reach
 * the caller.
 */
#include "daystart/positionsteps.h"

#include "daystart/backoffice.h"
#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/functions.h"
#include "positions/openingpositions.h"
#include "positions/positionimport.h"

#include <QSqlQuery>

namespace daystart {
namespace {

using positions::PositionLayout;

// The back office holds no closing price of the exchange: its positions
// would all be copied at 0.
struct ClosingRatesMissing {};

// With "?" and 3 this gives "?, ?, ?". With 0 it gives an empty string, which would make an
// invalid IN list, so the caller leaves the clause out when there are no codes.
QString pieces(const QString& mark, qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << mark;
    return marks.join(QStringLiteral(", "));
}

// The firm's own clearing-member code at the exchange, which the copy leaves
// out. Without one the copy could not tell the firm's own positions from the
// clients' (and would copy none, leaving the desk without positions).
QString clearingMemberCode(Con3& bo, const QString& para, const QString& exchange)
{
    QSqlQuery q = bo.exec(QStringLiteral("SELECT COMCMID FROM %1 WHERE EXCHANGE = ?").arg(para), {exchange});
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    // Two rows could name two different codes, and picking one might let the firm's own positions
    // through as a client's.
    if (codes.size() > 1)
        throw DbError(QStringLiteral("The back office's PARA has %1 rows for %2; one is expected")
                          .arg(codes.size())
                          .arg(exchange));
    // A null COMCMID reads as an empty string through toString(), so it is refused in the same way
    // as a missing row.
    if (codes.isEmpty() || codes.first().isEmpty())
        throw DbError(QStringLiteral("The back office's PARA gives no clearing-member code (COMCMID) for %1; "
                                     "its positions cannot be copied")
                          .arg(exchange));
    return codes.first();
}

// The back office's net open positions of the exchange, one per client and
// contract, summed by the database. MCX prices meet their contract, strike
// and option type; NCDEX prices their contract alone. Throws DbError, or
// ClosingRatesMissing before anything else is read.
QList<positions::OpeningPosition> readBackOfficePositions(Con3& con, const PositionStepDesk& desk,
                                                          const QString& exchange, const QString& ignoreCodes)
{
    if (!desk.WorkDate.isValid())
        throw DbError(QStringLiteral("The working date is not set"));
    BackOfficeLink link(con, desk.ComLink,
                        desk.iniPath.isEmpty() ? ConnectionSettings::defaultIniPath() : desk.iniPath);
    Con3& bo = link.reader();
    const QString prices = link.table(desk.LinkSchema, QStringLiteral("CODAILYPRICE"));
    // MAX over no rows still returns one row, holding NULL, and that is how an exchange without
    // prices is recognised. The date is the latest on file for the exchange, independent of the
    // working date.
    const QVariant latest =
        bo.scalar(QStringLiteral("SELECT MAX(WDATE) FROM %1 WHERE EXCHANGE = ?").arg(prices), {exchange});
    if (latest.isNull())
        throw ClosingRatesMissing{};
    const QDate priceDate = Con3::toDate(latest);
    const QString ownCode = clearingMemberCode(bo, link.table(desk.LinkSchema, QStringLiteral("PARA")), exchange);

    const bool byStrike = exchange == positions::kMcx;
    // Templates for a table alias: "d" gives COALESCE(d.STRIKEPRICE, 0) for the price side, "t"
    // the same for the trade side. Nulls must be replaced alike on both sides, because in SQL a
    // null never equals a null and the price would not be found.
    const QString strike = QStringLiteral("COALESCE(%1.STRIKEPRICE, 0)");
    const QString option = QStringLiteral("COALESCE(%1.OPTIONTYPE, 'FF')");
    // One price per key: a repeated price row must not repeat the trades.
    const QString priceKey = byStrike ? QStringLiteral("CONTNAME, %1, %2").arg(strike.arg("d"), option.arg("d"))
                                      : QStringLiteral("CONTNAME");
    const QString priceJoin =
        byStrike ? QStringLiteral("p.CONTNAME = t.SECURITYNAME AND p.STRIKE = %1 AND p.OPT = %2")
                       .arg(strike.arg("t"), option.arg("t"))
                 : QStringLiteral("p.CONTNAME = t.SECURITYNAME");
    const QString priceColumns =
        byStrike ? QStringLiteral("d.CONTNAME, %1 AS STRIKE, %2 AS OPT").arg(strike.arg("d"), option.arg("d"))
                 : QStringLiteral("d.CONTNAME");

    // In the order of the question marks in the finished SQL: exchange and date of the price
    // subquery, exchange of the trades, the two working-date bounds, exchange of the party list,
    // the firm's own code. The ignored codes follow, as their clause comes last. A placeholder
    // moved in the text must be moved here too.
    QVariantList params{exchange, priceDate, exchange, desk.WorkDate, desk.WorkDate, exchange, ownCode};
    QString ignore;
    const QStringList ignored = IgnoredCodes(ignoreCodes);
    if (!ignored.isEmpty()) {
        ignore = QStringLiteral(" AND t.CLIENTCODE NOT IN (%1)").arg(pieces(QStringLiteral("?"), ignored.size()));
        for (const QString& code : ignored)
            params << code;
    }
    const QString net = bo.decimalSum({QStringLiteral("t.TRN_QTY")});
    // A LEFT JOIN, so a position without a closing price is still copied, at 0. Trades up to and
    // including the working date count, and so do contracts expiring on that day. HAVING drops
    // flat positions: quantities 5 and -5 sum to 0 and give no row. The first arg() fills %1 to
    // %9, the second the two markers left, %10 and %11.
    const QString sql =
        QStringLiteral(
            "SELECT t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, %1, %2, "
            "COALESCE(p.CLOSPRICE, 0), %3 "
            "FROM %4 t LEFT JOIN (SELECT %5, MAX(d.CLOSPRICE) AS CLOSPRICE FROM %6 d "
            "                     WHERE d.EXCHANGE = ? AND d.WDATE = %7 GROUP BY %8) p ON %9 "
            "WHERE t.EXCHANGE = ? AND t.TRADE_DATE <= %7 AND t.EXPIRYDATE >= %7 "
            "AND COALESCE(t.TRADESTATUS, '') NOT IN ('', 'BF', 'CF') "
            "AND t.CLIENTCODE IN (SELECT f.PARTY_CD FROM %10 f WHERE f.EXCHANGE = ?) "
            "AND t.CLIENTCODE <> ?%11 "
            "GROUP BY t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, %1, %2, "
            "COALESCE(p.CLOSPRICE, 0) "
            "HAVING %3 <> 0 "
            "ORDER BY t.CLIENTCODE, t.SECURITYNAME")
            .arg(strike.arg("t"), option.arg("t"), net, link.table(desk.LinkSchema, QStringLiteral("COTRNMAST")),
                 priceColumns, prices, bo.dateParameter(), priceKey, priceJoin)
            .arg(link.table(desk.LinkSchema, QStringLiteral("PARTYMST_FIXES")), ignore);
    QList<positions::OpeningPosition> rows;
    QSqlQuery q = bo.exec(sql, params);
    // The column numbers follow the SELECT list above; a column added there shifts the ones after
    // it.
    while (q.next()) {
        positions::OpeningPosition p;
        p.exchange = exchange;
        p.clientCode = q.value(0).toString();
        p.instrumentType = q.value(1).toString();
        p.symbol = q.value(2).toString();
        p.expiry = Con3::toDate(q.value(3));
        p.securityName = q.value(4).toString();
        p.strike = q.value(5).toDouble();
        p.optionType = q.value(6).toString();
        p.price = q.value(7).toDouble();
        p.quantity = q.value(8).toDouble();
        // The side comes from the sign of the net sum: 10 and -4 give 6 and "1", while -10 and 4
        // give -6 and "2". The quantity keeps its sign, and zero cannot occur because of the
        // HAVING clause.
        p.buySell = p.quantity < 0 ? QStringLiteral("2") : QStringLiteral("1");
        rows.append(std::move(p));
    }
    return rows;
}

// Carries out one import and reports its outcome. result.ok is set only after the write has
// returned, so an early return or an exception leaves a result with an error text instead.
StepResult runStep(Con3& con, const PositionStepDesk& desk, const PositionStepArgs& args, const QString& exchange,
                   positions::DayStartReading reading, const StepCounter& counter)
{
    StepResult result;
    try {
        positions::PositionImportRequest request;
        request.exchange = exchange;
        request.layout = args.Layout;
        request.ncdexMemberId = desk.NcdexMemberId;
        // Only the exact text "N" replaces; an empty string or "n" would append.
        reading.appendOnly = args.AppendOnly != QLatin1String("N");
        request.dayStart = reading;
        if (args.FromBO) {
            // The whole read finishes before the write begins, so a failure of the link or the
            // query reaches the catch blocks with the opening positions untouched.
            QList<positions::OpeningPosition> rows = readBackOfficePositions(con, desk, exchange, args.IgnoreCodes);
            request.positionDate = desk.WorkDate;
            // There is no file here, so the request carries a description of the source in place
            // of a path.
            request.filePath = QStringLiteral("The back office's %1 positions").arg(exchange);
            result.count = positions::writeOpeningPositions(con, request, std::move(rows), counter);
        } else {
            request.positionDate = GetServerDate(con);
            request.filePath = args.FileName;
            const positions::PositionImportResult r = positions::importPositions(con, request, counter);
            if (r.outcome != positions::PositionImportResult::Outcome::Imported) {
                // The screen's refusals say what; the row says which file.
                result.error = QStringLiteral("%1\n\n%2 position file: %3")
                                   .arg(r.message.isEmpty() ? QStringLiteral("Nothing was read") : r.message,
                                        exchange, args.FileName);
                return result;
            }
            result.count = r.records;
        }
        // The counter defaults to {} in the public functions, so it is tested before the call.
        // This last call reports the final count.
        if (counter)
            counter(result.count);
        result.ok = true;
    } catch (const ClosingRatesMissing&) {
        // ClosingRatesMissing does not derive from DbError, so it needs its own handler. The
        // critical flag makes the day-start screen show a critical box.
        result.error = QStringLiteral("Closing Rates not Found");
        result.critical = true;
    } catch (const DbError& e) {
        result.error = e.message();
    }
    return result;
}

} // namespace

StepResult ImportMcxPositions(Con3& con, const PositionStepDesk& desk, const PositionStepArgs& args,
                              const StepCounter& Counter)
{
    // The house layout reads the strike by its leading number, as the screen does.
    return runStep(con, desk, args, positions::kMcx, {}, Counter);
}

StepResult ImportNcdexPositions(Con3& con, const PositionStepDesk& desk, const PositionStepArgs& args,
                                const StepCounter& Counter)
{
    positions::DayStartReading reading;
    reading.emptyStrikeKept = true;
    // The caller's arguments are const, so the codes are cleared in a copy.
    PositionStepArgs ncdex = args;
    ncdex.IgnoreCodes.clear(); // the NCDEX row has no such box
    return runStep(con, desk, ncdex, positions::kNcdex, reading, Counter);
}

// Overrides the layout, the source and the ignore codes whatever the caller passed; of the
// arguments only the file name and the append choice still count.
StepResult ImportTavroPositions(Con3& con, const PositionStepDesk& desk, const PositionStepArgs& args,
                                const StepCounter& Counter)
{
    positions::DayStartReading reading;
    reading.asFutures = true;
    PositionStepArgs tavro = args;
    tavro.Layout = PositionLayout::Dovrel;
    tavro.FromBO = false;
    tavro.IgnoreCodes.clear();
    return runStep(con, desk, tavro, positions::kTavro, reading, Counter);
}

// Works on con's own tables with a correlated subquery. The price text goes in three times with
// one date marker each, hence the same date three times in the parameters. The EXISTS test keeps
// rows without a price out of the update, which would otherwise set their prices to NULL, and MAX
// yields a single value when price rows repeat.
qint64 RevalueOpeningOptions(Con3& con, const QDate& previousWorkDay)
{
    const QString price = QStringLiteral(
        "FROM CODAILYPRICE p WHERE p.WDATE = %1 AND p.CONTNAME = COTRNMAST.SECURITYNAME "
        "AND p.STRIKEPRICE = COTRNMAST.STRIKEPRICE AND p.OPTIONTYPE = COTRNMAST.OPTIONTYPE "
        "AND p.EXCHANGE = COTRNMAST.EXCHANGE AND p.CLOSPRICE IS NOT NULL")
                              .arg(con.dateParameter());
    // One statement: every option row or none.
    return con.execCounted(QStringLiteral("UPDATE COTRNMAST SET TRADEPRICE = (SELECT MAX(p.CLOSPRICE) %1), "
                                          "NETPRICE = (SELECT MAX(p.CLOSPRICE) %1) "
                                          "WHERE TRADESTATUS = '13' AND %2 AND EXISTS (SELECT 1 %1)")
                               .arg(price, con.likeExpr(QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("'OPT%'"))),
                           {previousWorkDay, previousWorkDay, previousWorkDay});
}

} // namespace daystart
