// The platform's trade file: a heading line, then one trade per line, read
// line by line with one key look-up and at most one insert per line.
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

constexpr int kTradeFields = 23;
const QString kOwn = QStringLiteral("OWN");

struct TavroLine {
    QString tradeNo;        // field 20 from its 10th character
    QString orderNo;        // field 7 from its 10th character
    QString tradeNoKey;
    QString orderNoKey;
    QString clientId;
    QString userId;
    QString expiryText;
    QDate expiry;
    QString instrument;
    QString symbol;
    QString securityName;
    QString tradeTime;
    QString tmid;
    double price = 0;
    qint64 quantity = 0;
    bool buy = false;
};

// The user id: up to five characters after the field's last ".".
QString userIdOf(const QString& field)
{
    const qsizetype dot = field.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : field.mid(dot + 1, 5);
}

// Nothing when the line has no expiry date and is passed over.
std::optional<TavroLine> readLine(const QString& file, qint64 number, const QStringList& f)
{
    if (f.size() < kTradeFields)
        tooFewFields(file, number, f.size(), kTradeFields);
    TavroLine t;
    t.expiryText = f[4].trimmed();
    if (t.expiryText.isEmpty())
        return std::nullopt;
    const std::optional<QDate> expiry = dates::parse(t.expiryText, "DDMONYYYY");
    if (!expiry)
        badField(file, number, QStringLiteral("the expiry date"), f[4]);
    t.expiry = *expiry;
    t.tradeNo = f[20].mid(9);
    t.orderNo = f[7].mid(9);
    t.tradeNoKey = requireNumberKey(file, number, QStringLiteral("the trade number"), t.tradeNo);
    t.orderNoKey = requireNumberKey(file, number, QStringLiteral("the order number"), t.orderNo);
    t.clientId = f[2].trimmed();
    t.userId = userIdOf(f[21]);
    t.price = leadingNumber(f[11].trimmed());
    t.buy = f[14].trimmed().toUpper() == QLatin1String("BUY");
    const qint64 contracts = wholeQuantity(f[15]);
    t.quantity = t.buy ? contracts : -contracts;
    t.instrument = f[16].trimmed() == QLatin1String("F") ? QStringLiteral("FUTCOM") : QStringLiteral("OTHER");
    t.symbol = f[17];
    t.securityName = t.instrument + f[17].trimmed() + t.expiryText;
    t.tradeTime = f[19].mid(11).trimmed();
    t.tmid = f[22].trimmed();
    return t;
}

QSet<QString> heldKeys(Con3& con, const QString& table)
{
    QSet<QString> keys;
    QSqlQuery q = con.exec(QStringLiteral("SELECT TRADENO, ORDERNO FROM %1").arg(table));
    while (q.next()) {
        const auto trade = numberKey(q.value(0).toString());
        const auto order = numberKey(q.value(1).toString());
        if (trade && order)
            keys.insert(*trade + QLatin1Char('/') + *order);
    }
    return keys;
}

void mapClientCodes(Con3& con, const QString& table, const CaptureSettings& s)
{
    // The sub-id rule runs whatever the box, telling own trades by the MCX
    // member id; with the box unticked it finds nothing left to map.
    SubIdRule(con, {table, Exchange::Tavro, s.McxMemberId});
    if (!s.userIdImport)
        return;
    const MappingScope scope{table, Exchange::Tavro, kOwn};
    UserIdRule(con, scope, TradeKind::Own);
    UserIdRule(con, scope, TradeKind::Client);
    OwnDefaultRule(con, scope, s.ProCode);
    FileClientRule(con, scope);
}

} // namespace

CaptureResult TAVROImport(Con3& con, const CaptureSettings& s)
{
    CaptureResult result;
    result.exchange = QStringLiteral("TAVRO");
    const QString& path = s.TavroTradeFile;
    if (path.isEmpty()) {
        result.message = CaptureMessage{QStringLiteral("Trade File Path is Missing or Invalid!"),
                                        QStringLiteral("Information"), CaptureMessage::Icon::Information};
        return result;
    }
    LineReader reader(path);
    QByteArrayView line;
    const auto dateOf = [](const QString& field) { return dates::parse(field.left(10), "DD/MM/YYYY"); };
    if ((result.message = openAtFirstTradeLine(reader, true, kTradeFields, 19, dateOf, s.WorkDate, line)))
        return result;

    const QString table = DayTableName(Exchange::Tavro, s.WorkDate);
    Transaction tx(con);
    EnsureDayTable(con, table, {"TRADENO", "ORDERNO", "TRADE_TIME", "TRN_QTY"});
    const AcceptedIds accepted = AcceptedIdLists(con, Exchange::Tavro);
    QSet<QString> held = heldKeys(con, table);
    QSqlQuery insert = con.prepare(
        QStringLiteral("INSERT INTO %1 (TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, "
                       "OPTIONTYPE, TRADEPRICE, NETPRICE, TRADE_TIME, TRN_QTY, USERID, ORDERNO, ORGCLIENTID, "
                       "SECURITYNAME, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, OPENCLOSFLAG, EXCHANGE, TRADESTATUS, "
                       "BROKFLAG, TMID, TRN_BROK, BUYSELLIND) VALUES (?, ?, ?, ?, ?, 0, 'FF', ?, ?, ?, ?, ?, ?, ?, "
                       "?, 'RL', 'RL', '01', 'OPEN', 'TAVRO', '11', 'NN', ?, 0, ?)")
            .arg(table));
    for (;;) {
        if (!isBlankLine(line)) {
            const std::optional<TavroLine> t = readLine(path, reader.lineNumber(), lineFields(line));
            if (t) {
                const QString key = t->tradeNoKey + QLatin1Char('/') + t->orderNoKey;
                if (!held.contains(key) && accepted.accepts(t->userId, t->clientId)) {
                    Con3::execPrepared(insert, {t->tradeNo, s.WorkDate, t->instrument, t->symbol, t->expiry, t->price,
                                                t->price, t->tradeTime, t->quantity, t->userId, t->orderNo,
                                                t->clientId, t->securityName, t->tmid,
                                                t->buy ? QStringLiteral("1") : QStringLiteral("2")});
                    held.insert(key);
                }
            }
        }
        if (!reader.next(line))
            break;
    }

    if (!s.userIdImport)
        fileClientIdsAsCodes(con, table);
    applyContractValues(con, Exchange::Tavro, table, Condition{},
                        Condition{QStringLiteral("d.TRADE_DATE = ?"), {s.WorkDate}});
    mapClientCodes(con, table, s);
    result.missingContracts = copyCompletedTrades(con, Exchange::Tavro, table, s.WorkDate,
                                                  lineReaderCopiedColumns(Exchange::Tavro), result.copiedTrades);
    EnsureImpFlagIndex(con, table);
    tx.commit();
    if (!result.missingContracts.isEmpty())
        result.message = contractsMissingMessage();
    return result;
}

} // namespace capture
