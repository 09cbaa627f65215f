// The MCX trade file in its alternative layout: no heading line, futures lines
// only, read line by line into the MCX day's table the bulk reader uses too.
#include "capture/bulkreader.h"
#include "capture/capture.h"
#include "capture/clientmapping.h"
#include "capture/daytable.h"
#include "foundation/linereader.h"
#include "capture/linetrades.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/rounding.h"

#include <QSet>

namespace capture {
namespace {

constexpr int kLineFields = 16;
constexpr int kFuturesFields = 25;
constexpr int kFirstLineFields = 24;

QSet<QString> heldTradeNumbers(Con3& con, const QString& table)
{
    QSet<QString> keys;
    QSqlQuery q = con.exec(QStringLiteral("SELECT TRADENO FROM %1").arg(table));
    while (q.next())
        if (const auto key = numberKey(q.value(0).toString()))
            keys.insert(*key);
    return keys;
}

std::optional<QDate> tradeDateOf(const QString& field)
{
    return dates::parse(field.trimmed().left(11), "MON DD YYYY");
}

// Client codes: unlike the chain of the other readers each step replaces
// whatever code the row holds.
void completeClientCodes(Con3& con, const QString& table, const QString& proCode)
{
    // User ids that have a user-id row (with a client code), as one list.
    const QString userIds = QStringLiteral("COALESCE(d.USERID IN (SELECT u.BRANCHCODE FROM COBRANCHFILE u WHERE %1%2), 1 = 0)");
    const QString withClientCode = userIds.arg(userIdRowsSql("u", Exchange::Mcx), QStringLiteral(" AND ") + nonEmptySql("u.CLIENTID"));
    const QString withAnyRow = userIds.arg(userIdRowsSql("u", Exchange::Mcx), QString());

    KeyedUpdate byUserId;
    byUserId.rows = QStringLiteral("d.IMP_FLAG IS NULL");
    byUserId.dayKeys = {QStringLiteral("d.USERID")};
    byUserId.keyNames = {QStringLiteral("user id")};
    byUserId.lookup = QStringLiteral("COBRANCHFILE l");
    byUserId.match = userIdRowsSql("l", Exchange::Mcx) + QStringLiteral(" AND l.BRANCHCODE = %1 AND ") + nonEmptySql("l.CLIENTID");
    byUserId.values = {QStringLiteral("l.CLIENTID")};
    byUserId.assignments = {QStringLiteral("CLIENTCODE = {V0}")};
    applyKeyedUpdate(con, table, Exchange::Mcx, byUserId);

    con.exec(QStringLiteral("UPDATE %1 AS d SET CLIENTCODE = CASE WHEN d.ORGCLIENTID IN (SELECT p.PAR_CODE FROM PARTYMST p) "
                            "THEN d.ORGCLIENTID END WHERE d.IMP_FLAG IS NULL AND NOT %2")
                 .arg(table, withClientCode));

    KeyedUpdate ownByUserId = byUserId;
    ownByUserId.rows = QStringLiteral("d.IMP_FLAG IS NULL AND d.ORGCLIENTID = d.TMID");
    ownByUserId.match = userIdRowsSql("l", Exchange::Mcx) + QStringLiteral(" AND l.BRANCHCODE = %1");
    ownByUserId.values = {QStringLiteral("l.PROCLIENT")};
    ownByUserId.assignments = {QStringLiteral("CLIENTCODE = NULLIF({V0}, '')")};
    applyKeyedUpdate(con, table, Exchange::Mcx, ownByUserId);

    con.exec(QStringLiteral("UPDATE %1 AS d SET CLIENTCODE = ? WHERE d.IMP_FLAG IS NULL AND d.ORGCLIENTID = d.TMID "
                            "AND NOT %2")
                 .arg(table, withAnyRow),
             {proCode});
}

} // namespace

CaptureResult mcximportTXT_other(Con3& con, const CaptureSettings& s)
{
    CaptureResult result;
    result.exchange = QStringLiteral("MCX");
    const QString& path = s.McxTradeFile;
    if ((result.message = missingTradeFile(path)))
        return result;
    LineReader reader(path);
    QByteArrayView line;
    if ((result.message = openAtFirstTradeLine(reader, false, kFirstLineFields, 23, tradeDateOf, s.WorkDate, line)))
        return result;

    const QString table = DayTableName(Exchange::Mcx, s.WorkDate);
    Transaction tx(con);
    EnsureDayTable(con, table, {"TRADENO", "ORDERNO", "TRADE_TIME", "TRN_QTY"});
    const AcceptedIds accepted = AcceptedIdLists(con, Exchange::Mcx);
    QSet<QString> held = heldTradeNumbers(con, table);
    QSqlQuery insert = con.prepare(
        QStringLiteral("INSERT INTO %1 (TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, "
                       "OPTIONTYPE, TRADEPRICE, NETPRICE, TRADE_TIME, TRN_QTY, USERID, ORGCLIENTID, CLIENTCODE, "
                       "ORDERNO, SECURITYNAME, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, OPENCLOSFLAG, EXCHANGE, TRADESTATUS, "
                       "BROKFLAG, TMID, BUYSELLIND) VALUES (?, ?, ?, ?, ?, 0, 'FF', ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "'RL', 'RL', '01', 'OPEN', 'MCX', '11', 'NN', '1', ?)")
            .arg(table));
    for (;;) {
        if (!isBlankLine(line)) {
            const qint64 number = reader.lineNumber();
            const QStringList fields = lineFields(line);
            if (fields.size() < kLineFields)
                tooFewFields(path, number, fields.size(), kLineFields);
            const QString side = fields[14].trimmed();
            const qint64 contracts = wholeQuantity(fields[15]);
            const QString instrument = fields[3].trimmed();
            if (instrument == QLatin1String("FUTCOM")) {
                if (fields.size() < kFuturesFields)
                    tooFewFields(path, number, fields.size(), kFuturesFields);
                const QString key = requireNumberKey(path, number, QStringLiteral("the trade number"), fields[0]);
                const QString client = fields[13].trimmed();
                if (!held.contains(key) && !client.isEmpty() && accepted.accepts(client, client)) {
                    const QString expiryText = fields[5].trimmed();
                    const std::optional<QDate> expiry = dates::parse(expiryText, "DDMONYYYY");
                    if (!expiry)
                        badField(path, number, QStringLiteral("the expiry date"), fields[5]);
                    const QString priceText = fields[16].trimmed();
                    if (!isPlainNumber(priceText))
                        badField(path, number, QStringLiteral("the trade price"), fields[16]);
                    const std::optional<QDate> tradeDate = tradeDateOf(fields[23]);
                    if (!tradeDate)
                        badField(path, number, QStringLiteral("the trade date"), fields[23]);
                    const QString symbol = fields[8].trimmed();
                    const QString upper = client.toUpper();
                    const double price = priceText.toDouble();
                    Con3::execPrepared(insert, {fields[0], *tradeDate, instrument, symbol, *expiry, price, price,
                                                fields[23].mid(12).trimmed(),
                                                side == QLatin1String("1") ? contracts : -contracts, upper, upper,
                                                upper, leadingNumberText(fields[24]),
                                                instrument + symbol + expiryText, side});
                    held.insert(key);
                }
            }
        }
        if (!reader.next(line))
            break;
    }

    completeClientCodes(con, table, s.ProCode);
    const Condition ofWorkDate{QStringLiteral("d.TRADE_DATE = ?"), {s.WorkDate}};
    applyContractValues(con, Exchange::Mcx, table, ofWorkDate, Condition{});
    result.missingContracts = copyCompletedTrades(con, Exchange::Mcx, table, s.WorkDate,
                                                  lineReaderCopiedColumns(Exchange::Mcx), result.copiedTrades);
    EnsureImpFlagIndex(con, table);
    tx.commit();
    if (!result.missingContracts.isEmpty())
        result.message = contractsMissingMessage();
    return result;
}

} // namespace capture
