#include "capture/bulkreader.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
            verdict.kind = LoaderVerdict::Kind::Summary;
            verdict.line = line.trimmed();
            verdict.rejected = verdict.line.section(QLatin1Char(':'), 1).trimmed().toLongLong();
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

void insertStagedTrades(Con3& con, const QString& table, const QString& staging,
                        const QList<CopiedColumn>& columns, const QString& where)
{
    QStringList names;
    QStringList values;
    for (const CopiedColumn& c : columns) {
        names << c.column;
        values << c.expression;
    }
    con.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 t WHERE %5")
                 .arg(table, names.join(", "), values.join(", "), staging, where));
}

void requireStagedValues(Con3& con, const QString& staging, const QString& where, const QString& expr,
                         const std::function<bool(const QString&)>& valid, const QString& what)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 t WHERE %3 AND %1 IS NOT NULL")
                               .arg(expr, staging, where));
    while (q.next()) {
        const QString value = q.value(0).toString();
        if (!valid(value))
            throw DbError(QStringLiteral("The trade file holds %1 \"%2\"; the new trades were not imported")
                              .arg(what, value));
    }
}

std::optional<CaptureMessage> loadNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& tradeFile,
                                                const QString& loaderFolder, const QString& table,
                                                const AcceptedIds& accepted)
{
    TradeKeys held = TradeKeys::ofDayTable(con, table);
    const bool filtered = accepted.hasUserIds || accepted.hasClientIds;
    // Lines the day's table holds never reach the staging table: the
    // comparison with the day's keys happens while loading.
    const SkipRule skip{QStringList{"TRADENO", "ORDERNO", "TRADEDATE", "ORGCLIENTID"} + layout.userIdColumns,
                        [&](const LoadedValue* v) {
                            if (v[0].isNull())
                                return false;
                            if (filtered && !accepted.accepts(layout.userIdOf(v + 4), v[3].toVariant().toString()))
                                return false;
                            return held.seenBefore(v[0], v[1], tradeTimeOf(v[2]));
                        }};
    return loadTradeFile(con, loaderFolder, layout.files,
                         [&](const QString& control) { layout.writeControl(control, tradeFile); }, skip);
}

void addNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& table, const AcceptedIds& accepted,
                      const QList<CopiedColumn>& dayRow)
{
    EnsureDayTable(con, table, {"TRADENO", "ORDERNO", "TRADE_TIME"});
    const QString where = QStringLiteral("t.TRADENO IS NOT NULL")
                          + acceptedIdsSql(accepted, layout.exchange, layout.userIdExpr, QStringLiteral("t.ORGCLIENTID"));
    QList<BulkLayout::Check> checks = {
        {"substr(t.TRADEDATE, 1, 11)", [](const QString& v) { return dates::parse(v, "dd MON yyyy").has_value(); },
         QStringLiteral("a trade date that is not a date in the form dd MON yyyy")},
        {"t.EXPIRYDATE", [](const QString& v) { return dates::parse(v, "DDMONYYYY").has_value(); },
         QStringLiteral("an expiry date that is not a date in the form ddMONyyyy")},
    };
    for (const BulkLayout::Check& c : checks + layout.checks)
        requireStagedValues(con, layout.staging, where, c.expr, c.valid, c.what);
    insertStagedTrades(con, table, layout.staging, dayRow, where);
    EnsureImpFlagIndex(con, table);
}

namespace {

std::optional<qint64> wholeNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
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

QByteArray TradeKeys::key(std::optional<qint64> tradeNo, std::optional<qint64> orderNo, QByteArrayView time)
{
    QByteArray k;
    k.reserve(int(2 * sizeof(qint64) + 2 + time.size()));
    const qint64 t = tradeNo.value_or(0);
    const qint64 o = orderNo.value_or(0);
    k.append(reinterpret_cast<const char*>(&t), sizeof t);
    k.append(orderNo ? '1' : '0');
    k.append(reinterpret_cast<const char*>(&o), sizeof o);
    k.append(time.isEmpty() ? '0' : '1');
    k.append(time);
    return k;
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
        std::optional<qint64> orderNo = wholeNumber(order);
        if (!order.isNull() && !orderNo)
            continue;
        keys.m_keys.insert(key(tradeNo, orderNo, q.value(2).toString().toUtf8()));
    }
    return keys;
}

bool TradeKeys::seenBefore(const LoadedValue& tradeNo, const LoadedValue& orderNo, QByteArrayView tradeTime)
{
    const QByteArray k = key(wholeNumber(tradeNo), wholeNumber(orderNo), tradeTime);
    const qsizetype before = m_keys.size();
    m_keys.insert(k);
    return m_keys.size() == before;
}

bool isPlainNumber(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return plain.match(text).hasMatch();
}

QByteArrayView tradeTimeOf(const LoadedValue& tradeDate)
{
    if (tradeDate.kind != LoadedValue::Kind::Text || tradeDate.text.size() <= 12)
        return {};
    return tradeDate.text.sliced(12, std::min<qsizetype>(8, tradeDate.text.size() - 12));
}

} // namespace capture
