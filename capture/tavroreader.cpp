// The platform's trade file: a heading line, then one trade per line, read
// line by line with one key look-up and at most one insert per line.
#include "capture/acceptedids.h"
#include "capture/capture.h"
#include "capture/clientmapping.h"
#include "capture/daysteps.h"
#include "capture/tradefilemark.h"
#include "capture/linereader.h"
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

void mapClientCodes(Con3& con, const DayTable& day, const CaptureSettings& s)
{
    // The sub-id rule runs whatever the box, telling own trades by the MCX
    // member id; with the box unticked it finds nothing left to map.
    SubIdRule(con, {day, s.McxMemberId});
    if (!s.userIdImport)
        return;
    const MappingScope scope{day, kOwn};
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
    const DayTable day(Exchange::Tavro, s.WorkDate);
    // One transaction holding the day's lock, from reading what the day holds
    // to the copy: a second desk waits, then finds every trade held.
    Transaction tx(con);
    lockDay(con, day);
    const AcceptedIds accepted = AcceptedIdLists(con, Exchange::Tavro);
    TradeFileMark mark = TradeFileMark::resume(con, day, QStringLiteral("TAVRO"), path, accepted.fingerprint());
    mark.setBeforeSave(s.fileReadHook);
    LineReader reader(path);
    reader.setCompleteLinesOnly(true);
    reader.setConsumer(mark.consumer());
    QByteArrayView line;
    bool haveLine = true;
    if (mark.wholeFile()) {
        const auto dateOf = [](const QString& field) { return dates::parse(field.left(10), "DD/MM/YYYY"); };
        if ((result.message = openAtFirstTradeLine(reader, true, kTradeFields, 19, dateOf, s.WorkDate, line)))
            return result;
    } else {
        // The heading and the first trade line were read and checked before.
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
    QSet<QString> held = heldNumberKeys(con, day, {"TRADENO", "ORDERNO"});
    QSqlQuery insert = con.prepare(day.sql(
        u"INSERT INTO {day} (TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, "
        u"OPTIONTYPE, TRADEPRICE, NETPRICE, TRADE_TIME, TRN_QTY, USERID, ORDERNO, ORGCLIENTID, "
        u"SECURITYNAME, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, OPENCLOSFLAG, EXCHANGE, TRADESTATUS, "
        u"BROKFLAG, TMID, TRN_BROK, BUYSELLIND) VALUES (?, ?, ?, ?, ?, 0, 'FF', ?, ?, ?, ?, ?, ?, ?, "
        u"?, 'RL', 'RL', '01', 'OPEN', 'TAVRO', '11', 'NN', ?, 0, ?)"));
    while (haveLine) {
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
        haveLine = reader.next(line);
    }

    if (!s.userIdImport)
        fileClientIdsAsCodes(con, day);
    // A trade whose contract the master lacks (every "OTHER" one, as a rule)
    // is copied with an empty multiplier and quantity.
    applyContractValues(con, day, Condition{}, Condition{QStringLiteral("d.TRADE_DATE = ?"), {s.WorkDate}}, true);
    mapClientCodes(con, day, s);
    result.copiedTrades = CopyNewTrades(con, day, lineReaderCopiedColumns(Exchange::Tavro));
    MarkCopied(con, day);
    EnsureImpFlagIndex(con, day);
    EnsureTradeKeyIndex(con, day);
    mark.save(con, reader.endOfLastLine(), reader.lineNumber());
    tx.commit();
    return result;
}

} // namespace capture
