#include "capture/bulkreader.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cctype>
#include <cmath>

namespace capture {

LoaderVerdict readLoaderVerdict(const QString& logFile)
{
    LoaderVerdict verdict;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return verdict;
    static const QRegularExpression error(QRegularExpression::wildcardToRegularExpression(
        QStringLiteral("*Loader-*: Error*"), QRegularExpression::UnanchoredWildcardConversion));
    static const QRegularExpression summary(QRegularExpression::wildcardToRegularExpression(
        QStringLiteral("*Total logical records rejected:*"), QRegularExpression::UnanchoredWildcardConversion));
    while (!log.atEnd()) {
        QString line = QString::fromUtf8(log.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (error.match(line).hasMatch()) {
            verdict.kind = LoaderVerdict::Kind::Error;
            verdict.line = line;
            return verdict;
        }
        if (summary.match(line).hasMatch()) {
            bool counted = false;
            verdict.line = line.trimmed();
            verdict.rejected = verdict.line.section(QLatin1Char(':'), 1).trimmed().toLongLong(&counted);
            // A count that cannot be read is no verdict.
            verdict.kind = counted ? LoaderVerdict::Kind::Summary : LoaderVerdict::Kind::None;
            return verdict;
        }
    }
    return verdict;
}

std::optional<CaptureMessage> missingTradeFile(const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return std::nullopt;
    return CaptureMessage{QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"),
                          CaptureMessage::Icon::Information};
}

std::optional<CaptureMessage> loadTradeFile(Con3& con, const QString& folder, const LoaderFiles& files,
                                            const ControlWriter& writeControl, const SkipRule& skip)
{
    if (folder.isEmpty() || !QDir(folder).exists())
        throw DbError(QStringLiteral("The loader's folder \"%1\" does not exist").arg(folder));
    const QString control = QDir(folder).filePath(files.control);
    const QString log = QDir(folder).filePath(files.log);
    writeControl(control);
    runBulkLoad(con, control, log, skip);

    const LoaderVerdict verdict = readLoaderVerdict(log);
    switch (verdict.kind) {
    case LoaderVerdict::Kind::Error:
        return CaptureMessage{verdict.line + QStringLiteral(" Import Aborted"), QStringLiteral("Error"),
                              CaptureMessage::Icon::Exclamation};
    case LoaderVerdict::Kind::None:
        throw DbError(QStringLiteral("The loader's log %1 holds no verdict; the trade file was not imported").arg(log));
    case LoaderVerdict::Kind::Summary:
        break;
    }
    QFile::remove(control);
    if (verdict.rejected != 0)
        return CaptureMessage{QStringLiteral("import Aborted"), QString(), CaptureMessage::Icon::None};
    return std::nullopt;
}

namespace {

std::optional<qint64> wholeNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        return d == std::floor(d) ? std::optional<qint64>(qint64(d)) : std::nullopt;
    }
    default:
        break;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || d != std::floor(d))
        return std::nullopt;
    return qint64(d);
}

std::optional<qint64> wholeNumber(const LoadedValue& v)
{
    switch (v.kind) {
    case LoadedValue::Kind::Integer: return v.integer;
    case LoadedValue::Kind::Real:
        return v.real == std::floor(v.real) ? std::optional<qint64>(qint64(v.real)) : std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace

namespace {

size_t slotHash(qint64 tradeNo, qint64 orderNo, QByteArrayView time)
{
    size_t h = size_t(tradeNo) * 0x9E3779B97F4A7C15ULL;
    h ^= size_t(orderNo) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    for (char c : time)
        h = (h ^ uchar(c)) * 0x100000001B3ULL;
    return h ^ (h >> 29);
}

} // namespace

bool TradeKeys::insert(qint64 tradeNo, std::optional<qint64> orderNo, QByteArrayView time)
{
    if (time.size() > qsizetype(sizeof(Slot::time))) {
        std::string k(reinterpret_cast<const char*>(&tradeNo), sizeof tradeNo);
        const qint64 order = orderNo.value_or(0);
        k.append(reinterpret_cast<const char*>(&order), sizeof order);
        k.push_back(orderNo ? '1' : '0');
        k.append(time.data(), size_t(time.size()));
        return m_long.insert(std::move(k)).second;
    }
    if ((m_used + 1) * 10 > m_slots.size() * 7)
        grow();
    const qint64 order = orderNo.value_or(0);
    const quint8 state = quint8(1 | (orderNo ? 2 : 0));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = slotHash(tradeNo, order, time) & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.state == 0) {
            slot.tradeNo = tradeNo;
            slot.orderNo = order;
            slot.state = state;
            slot.timeLength = quint8(time.size());
            std::copy(time.begin(), time.end(), slot.time);
            ++m_used;
            return true;
        }
        if (slot.tradeNo == tradeNo && slot.orderNo == order && slot.state == state
            && QByteArrayView(slot.time, slot.timeLength) == time)
            return false;
    }
}

void TradeKeys::grow()
{
    std::vector<Slot> old(std::max<size_t>(1024, m_slots.size() * 2));
    old.swap(m_slots);
    m_used = 0;
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.state == 0)
            continue;
        size_t i = slotHash(s.tradeNo, s.orderNo, QByteArrayView(s.time, s.timeLength)) & mask;
        while (m_slots[i].state != 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
        ++m_used;
    }
}

TradeKeys TradeKeys::ofDayTable(Con3& con, const QString& table)
{
    TradeKeys keys;
    if (!con.tableExists(table))
        return keys;
    QSqlQuery q = con.exec(QStringLiteral("SELECT TRADENO, ORDERNO, TRADE_TIME FROM %1").arg(table));
    while (q.next()) {
        const std::optional<qint64> tradeNo = wholeNumber(q.value(0));
        if (!tradeNo)
            continue; // no staged line can equal it
        const QVariant order = q.value(1);
        const std::optional<qint64> orderNo = wholeNumber(order);
        if (!order.isNull() && !orderNo)
            continue;
        keys.insert(*tradeNo, orderNo, q.value(2).toString().toUtf8());
    }
    return keys;
}

bool TradeKeys::seenBefore(const LoadedValue& tradeNo, const LoadedValue& orderNo, QByteArrayView tradeTime)
{
    const std::optional<qint64> trade = wholeNumber(tradeNo);
    if (!trade)
        return false;
    return !insert(*trade, wholeNumber(orderNo), tradeTime);
}

bool isPlainNumber(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return plain.match(text).hasMatch();
}

QString stagedContractName(const BulkLayout& layout)
{
    return QStringLiteral("NULLIF(COALESCE(t.INSTRUMENT_TYPE, '') || COALESCE(t.SYMBOL, '') || COALESCE(%1, ''), '')")
        .arg(layout.upperCaseExpiryInName ? QStringLiteral("upper(t.EXPIRYDATE)") : QStringLiteral("t.EXPIRYDATE"));
}

namespace {

// Characters 13 to 20 of a staged trade date-time: the trade time.
QByteArrayView tradeTimeOf(const LoadedValue& tradeDate)
{
    if (tradeDate.kind != LoadedValue::Kind::Text || tradeDate.text.size() <= 12)
        return {};
    return tradeDate.text.sliced(12, std::min<qsizetype>(8, tradeDate.text.size() - 12));
}

void remember(NewTrades::Texts& set, QByteArrayView text)
{
    const std::string_view v(text.data(), size_t(text.size()));
    if (!v.empty() && set.find(v) == set.end())
        set.emplace(v);
}

} // namespace

std::optional<CaptureMessage> loadNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& tradeFile,
                                                const QString& loaderFolder, const QString& table,
                                                const AcceptedIds& accepted, NewTrades& seen)
{
    TradeKeys held = TradeKeys::ofDayTable(con, table);
    const bool filtered = accepted.hasUserIds || accepted.hasClientIds;
    QStringList columns = {"TRADENO", "ORDERNO", "TRADEDATE", "ORGCLIENTID", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE"};
    const int strike = int(columns.size());
    if (!layout.strikeColumn.isEmpty())
        columns << layout.strikeColumn;
    const int userIds = int(columns.size());
    columns += layout.userIdColumns;
    std::string name;
    // Lines the day's table holds never reach the staging table: the
    // comparison with the day's keys happens while loading.
    const SkipRule skip{columns, [&](const LoadedValue* v) {
        if (v[0].isNull())
            return false; // loaded, never taken
        if (filtered && !accepted.accepts(layout.userIdOf(v + userIds), v[3].toVariant().toString()))
            return false;
        if (held.seenBefore(v[0], v[1], tradeTimeOf(v[2])))
            return true;
        remember(seen.tradeDates, v[2].text.first(std::min<qsizetype>(11, v[2].text.size())));
        remember(seen.expiries, v[6].text);
        if (!layout.strikeColumn.isEmpty())
            remember(seen.strikes, v[strike].text);
        name.assign(v[4].text.data(), size_t(v[4].text.size()));
        name.append(v[5].text.data(), size_t(v[5].text.size()));
        const size_t expiryAt = name.size();
        name.append(v[6].text.data(), size_t(v[6].text.size()));
        if (layout.upperCaseExpiryInName)
            for (size_t i = expiryAt; i < name.size(); ++i)
                name[i] = char(std::toupper(uchar(name[i])));
        remember(seen.contracts, QByteArrayView(name.data(), qsizetype(name.size())));
        return false;
    }};
    return loadTradeFile(con, loaderFolder, layout.files,
                         [&](const QString& control) { layout.writeControl(control, tradeFile); }, skip);
}

void requireStorableTrades(Con3& con, const BulkLayout& layout, const NewTrades& seen)
{
    auto require = [](const NewTrades::Texts& values, const std::function<bool(const QString&)>& valid,
                      const char* what) {
        for (const std::string& v : values) {
            const QString text = QString::fromUtf8(v.data(), qsizetype(v.size()));
            if (!valid(text))
                throw DbError(QStringLiteral("The trade file holds %1 \"%2\"; its new trades were not imported")
                                  .arg(QLatin1String(what), text));
        }
    };
    require(seen.tradeDates, [](const QString& v) { return dates::parse(v, "dd MON yyyy").has_value(); },
            "a trade date that is not a date in the form dd MON yyyy");
    require(seen.expiries, [](const QString& v) { return dates::parse(v, "DDMONYYYY").has_value(); },
            "an expiry date that is not a date in the form ddMONyyyy");
    require(seen.strikes, isPlainNumber, "a strike price that is not a number");

    QSqlQuery twice = con.exec("SELECT CONTNAME FROM COCONTRACTS WHERE EXCHANGE = ? GROUP BY CONTNAME HAVING COUNT(*) > 1",
                               {exchangeCode(layout.exchange)});
    while (twice.next())
        if (seen.contracts.count(twice.value(0).toString().toStdString()) > 0)
            throw DbError(QStringLiteral("The contract master holds contract %1 of %2 more than once")
                              .arg(twice.value(0).toString(), exchangeCode(layout.exchange)));
}

CopiedColumn stagedDate(const Con3& con, const QString& column, const QString& expr, const NewTrades::Texts& texts,
                        const char* mask)
{
    // A handful of distinct texts: comparing whole texts is much cheaper
    // than taking every row's text apart.
    CopiedColumn c{column, QStringLiteral("NULL")};
    if (texts.empty())
        return c;
    c.expression = QStringLiteral("CASE %1").arg(expr);
    for (const std::string& t : texts) {
        const QString text = QString::fromUtf8(t.data(), qsizetype(t.size()));
        c.expression += QStringLiteral(" WHEN ? THEN %1").arg(dateParameter(con));
        c.params << text << *dates::parse(text, mask);
    }
    c.expression += QStringLiteral(" END");
    return c;
}

CopiedColumn stagedTradeDateIs(const NewTrades& seen, const QDate& date)
{
    CopiedColumn c{QString(), QStringLiteral("1 = 0")};
    QStringList marks;
    for (const std::string& t : seen.tradeDates) {
        const QString text = QString::fromUtf8(t.data(), qsizetype(t.size()));
        if (dates::parse(text, "dd MON yyyy") == date) {
            marks << QStringLiteral("?");
            c.params << text;
        }
    }
    if (!marks.isEmpty())
        c.expression = QStringLiteral("substr(t.TRADEDATE, 1, 11) IN (%1)").arg(marks.join(", "));
    return c;
}

void addNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& table, const AcceptedIds& accepted,
                      const QList<CopiedColumn>& dayRow)
{
    QStringList names;
    QStringList values;
    QVariantList dayRowParams;
    for (const CopiedColumn& c : dayRow) {
        names << c.column;
        values << c.expression;
        dayRowParams += c.params;
    }
    con.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 t LEFT JOIN COCONTRACTS c ON c.EXCHANGE = '%5' "
                            "AND c.CONTNAME = %6 WHERE t.TRADENO IS NOT NULL%7")
                 .arg(table, names.join(", "), values.join(", "), layout.staging, exchangeCode(layout.exchange),
                      stagedContractName(layout),
                      acceptedIdsSql(accepted, layout.exchange, layout.userIdExpr, QStringLiteral("t.ORGCLIENTID"))),
             dayRowParams);
}

} // namespace capture
