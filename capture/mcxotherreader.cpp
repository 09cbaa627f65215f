// The MCX trade file in its alternative layout: no heading line, futures lines
// only, read line by line into the MCX day's table the bulk reader uses too.
#include "capture/acceptedids.h"
#include "capture/bulkreader.h"
#include "capture/capture.h"
#include "capture/clientmapping.h"
#include "capture/daysteps.h"
#include "capture/keyedupdate.h"
#include "capture/tradefilemark.h"
#include "capture/linereader.h"
#include "capture/linetrades.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/rounding.h"

#include <QHash>
#include <QSet>

namespace capture {
namespace {

constexpr int kLineFields = 16;
constexpr int kFuturesFields = 25;
constexpr int kFirstLineFields = 24;

std::optional<QDate> tradeDateOf(const QString& field)
{
    return dates::parse(field.trimmed().left(11), "MON DD YYYY");
}

// Date texts read as dates, each distinct text once.
class DateTexts {
public:
    explicit DateTexts(QString mask) : m_mask(std::move(mask)) {}
    std::optional<QDate> of(const QString& text)
    {
        const auto it = m_read.constFind(text);
        if (it != m_read.cend())
            return *it;
        return *m_read.insert(text, dates::parse(text, m_mask));
    }

private:
    QString m_mask;
    QHash<QString, std::optional<QDate>> m_read;
};

// Client codes: unlike the chain of the other readers each step replaces
// whatever code the row holds.
void completeClientCodes(Con3& con, const TradeRows& day, const QString& proCode)
{
    // User ids that have a user-id row (with a client code), as one list.
    const QString userIds = QStringLiteral("COALESCE(d.USERID IN (SELECT u.BRANCHCODE FROM COBRANCHFILE u WHERE ")
                            + userIdRowsSql("u", Exchange::Mcx);
    const QString withClientCode = userIds + QStringLiteral(" AND ") + nonEmptySql("u.CLIENTID") + QStringLiteral("), 1 = 0)");
    const QString withAnyRow = userIds + QStringLiteral("), 1 = 0)");

    KeyedUpdate byUserId;
    byUserId.rows = QStringLiteral("d.IMP_FLAG IS NULL");
    byUserId.dayKeys = {QStringLiteral("d.USERID")};
    byUserId.keyNames = {QStringLiteral("user id")};
    byUserId.lookup = QStringLiteral("COBRANCHFILE l");
    byUserId.match = userIdRowsSql("l", Exchange::Mcx) + QStringLiteral(" AND l.BRANCHCODE = {K0} AND ") + nonEmptySql("l.CLIENTID");
    byUserId.values = {QStringLiteral("l.CLIENTID")};
    byUserId.assignments = {QStringLiteral("CLIENTCODE = {V0}")};
    applyKeyedUpdate(con, day, byUserId);

    con.exec(day.sql(QStringLiteral("UPDATE {day} AS d SET CLIENTCODE = CASE WHEN d.ORGCLIENTID IN (SELECT p.PAR_CODE "
                                    "FROM PARTYMST p) THEN d.ORGCLIENTID END WHERE d.IMP_FLAG IS NULL AND NOT ")
                     + withClientCode));

    KeyedUpdate ownByUserId = byUserId;
    ownByUserId.rows = QStringLiteral("d.IMP_FLAG IS NULL AND d.ORGCLIENTID = d.TMID");
    ownByUserId.match = userIdRowsSql("l", Exchange::Mcx) + QStringLiteral(" AND l.BRANCHCODE = {K0}");
    ownByUserId.values = {QStringLiteral("l.PROCLIENT")};
    ownByUserId.assignments = {QStringLiteral("CLIENTCODE = NULLIF({V0}, '')")};
    applyKeyedUpdate(con, day, ownByUserId);

    con.exec(day.sql(QStringLiteral("UPDATE {day} AS d SET CLIENTCODE = ? WHERE d.IMP_FLAG IS NULL "
                                    "AND d.ORGCLIENTID = d.TMID AND NOT ")
                     + withAnyRow),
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
    const DayTable day(Exchange::Mcx, s.WorkDate);
    // One transaction holding the day's lock, shared with the MCX bulk reader.
    Transaction tx(con);
    lockDay(con, day);
    const AcceptedIds accepted = AcceptedIdLists(con, Exchange::Mcx);
    TradeFileMark mark = TradeFileMark::resume(con, day, QStringLiteral("MCX OTHER"), path, accepted.fingerprint());
    mark.setBeforeSave(s.fileReadHook);
    LineReader reader(path);
    reader.setCompleteLinesOnly(true);
    reader.setConsumer(mark.consumer());
    QByteArrayView line;
    bool haveLine = true;
    if (mark.wholeFile()) {
        if ((result.message = openAtFirstTradeLine(reader, false, kFirstLineFields, 23, tradeDateOf, s.WorkDate, line)))
            return result;
    } else {
        // Line 1 was read and its date checked before.
        if (!reader.open(mark.from(), mark.linesBefore()))
            throw DbError(QStringLiteral("Cannot open the trade file %1: %2").arg(path, reader.error()));
        haveLine = reader.next(line);
    }
    if (!haveLine && !hasUncopiedRows(con, day)) {
        mark.save(con, reader.endOfLastLine(), reader.lineNumber());
        tx.commit();
        return result;
    }

    EnsureDayTable(con, day, {"TRADENO", "ORDERNO", "TRADE_TIME", "TRN_QTY"});
    QSet<QString> held = heldNumberKeys(con, day, {"TRADENO"});
    // The new lines, with the rows an earlier run left uncopied, are
    // completed and copied in a private table, then stored in the day's
    // table marked copied, as the comma readers' rows are. They go in by the
    // connection's bulk insert: a statement per line costs many times more.
    const TradeRows rows = privateRowsForNewTrades(con, day, nullptr);
    // Numbered after the rows taken over, so that the day's table keeps the
    // file's order.
    qint64 rowId = con.scalar(QStringLiteral("SELECT COALESCE(MAX(ROW_ID), 0) FROM ") + rows.name()).toLongLong();
    const auto insert = con.bulkInsert(
        rows.name(), {"ROW_ID", "TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE", "OPTIONTYPE",
                     "TRADEPRICE", "NETPRICE", "TRADE_TIME", "TRN_QTY", "USERID", "ORGCLIENTID", "CLIENTCODE",
                     "ORDERNO", "SECURITYNAME", "BOOKTYPE", "BOOKTYPENAME", "MKT_TYPE", "OPENCLOSFLAG", "EXCHANGE",
                     "TRADESTATUS", "BROKFLAG", "TMID", "BUYSELLIND"});
    // A day's file repeats a few dates on every line: each is read once.
    DateTexts expiries(QStringLiteral("DDMONYYYY"));
    DateTexts tradeDates(QStringLiteral("MON DD YYYY"));
    while (haveLine) {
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
                    const std::optional<QDate> expiry = expiries.of(expiryText);
                    if (!expiry)
                        badField(path, number, QStringLiteral("the expiry date"), fields[5]);
                    const QString priceText = fields[16].trimmed();
                    if (!isPlainNumber(priceText))
                        badField(path, number, QStringLiteral("the trade price"), fields[16]);
                    const std::optional<QDate> tradeDate = tradeDates.of(fields[23].trimmed().left(11));
                    if (!tradeDate)
                        badField(path, number, QStringLiteral("the trade date"), fields[23]);
                    const QString symbol = fields[8].trimmed();
                    const QString upper = client.toUpper();
                    const double price = priceText.toDouble();
                    insert->addRow({++rowId, fields[0], *tradeDate, instrument, symbol, *expiry, 0, QStringLiteral("FF"), price,
                                    price, fields[23].mid(12).trimmed(),
                                    side == QLatin1String("1") ? contracts : -contracts, upper, upper, upper,
                                    leadingNumberText(fields[24]), instrument + symbol + expiryText,
                                    QStringLiteral("RL"), QStringLiteral("RL"), QStringLiteral("01"),
                                    QStringLiteral("OPEN"), QStringLiteral("MCX"), QStringLiteral("11"),
                                    QStringLiteral("NN"), QStringLiteral("1"), side});
                    held.insert(key);
                }
            }
        }
        haveLine = reader.next(line);
    }
    insert->finish();
    // Statistics of the rows just loaded: the server would otherwise plan the
    // steps below for an empty table (a join over every row, per row).
    con.exec(QStringLiteral("ANALYZE ") + rows.name());

    completeClientCodes(con, rows, s.ProCode);
    // A trade whose contract the master lacks is copied with an empty
    // multiplier and quantity.
    const Condition ofWorkDate{QStringLiteral("d.TRADE_DATE = ?"), {s.WorkDate}};
    applyContractValues(con, rows, ofWorkDate, Condition{}, true);
    result.copiedTrades = CopyNewTrades(con, rows, lineReaderCopiedColumns(Exchange::Mcx));
    storeCopiedRows(con, day, rows, true);
    mark.save(con, reader.endOfLastLine(), reader.lineNumber());
    tx.commit();
    return result;
}

} // namespace capture
