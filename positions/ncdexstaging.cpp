#include "positions/ncdexstaging.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/rounding.h"
#include "positions/batchinsert.h"
#include "positions/positionlayout.h"

#include <QHash>
#include <tuple>

namespace positions {

namespace {

QVariant optionalNumber(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

void checkStagedWidths(const ColumnWidths& widths, const NcdexPositionRecord& r, const QString& file)
{
    const std::pair<const char*, QString> texts[] = {
        {"CMCODE", r.cmCode},          {"TMCODE", r.tmCode}, {"ACTYPE", r.acType},
        {"CLIENTCD", r.client},        {"INSTRUMENT_TYPE", r.instrumentType},
        {"SYMBOL", r.symbol},          {"CONTNAME", r.contractName()},
        {"OPTIONTYPE", r.optionType},
    };
    for (const auto& [column, value] : texts)
        widths.check(QString::fromLatin1(column), value, r.line, file);
}

// Grouping key of the netting rule.
struct NettingKey {
    QString client, symbol;
    QDate expiry;
    double settlementPrice;
    QString instrumentType;
    std::optional<double> strike;
    QString optionType;
    bool operator==(const NettingKey&) const = default;
};

size_t qHash(const NettingKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.client, k.symbol, k.expiry, k.settlementPrice, k.instrumentType,
                      k.strike.value_or(0), k.strike.has_value(), k.optionType);
}

} // namespace

void stageNcdexPositionLines(Con3& con, const QList<NcdexPositionRecord>& records, const QDate& stagingDate,
                             const QString& file, const std::function<void(qint64)>& progress)
{
    const ColumnWidths widths = ColumnWidths::of(con, QStringLiteral("POSITION"));
    for (const NcdexPositionRecord& r : records)
        checkStagedWidths(widths, r, file);

    BatchInsert insert(con, QStringLiteral("POSITION"),
                       {"PDATE",
                        "CMCODE",
                        "TMCODE",
                        "ACTYPE",
                        "CLIENTCD",
                        "INSTRUMENT_TYPE",
                        "SYMBOL",
                        "EXPIRY_DATE",
                        "CONTNAME",
                        "STRIKE_PRICE",
                        "OPTIONTYPE",
                        "BFLONGQTY",
                        "BFLONGVAL",
                        "BFSHORTQTY",
                        "BFSHORTVAL",
                        "BOPEN_QTY",
                        "BOPEN_VAL",
                        "SOPEN_QTY",
                        "SOPEN_VAL",
                        "PREEXAS_LONGQTY",
                        "PREEXAS_LONGVAL",
                        "PREEXAS_SHORTQTY",
                        "PREEXAS_SHORTVAL",
                        "POSTEXAS_LONGQTY",
                        "POSTEXAS_LONGVAL",
                        "POSTEXAS_SHORTQTY",
                        "POSTEXAS_SHORTVAL",
                        "SETTPRICE",
                        "NETPREM",
                        "MTMSETT_VAL",
                        "FUTFINSETT_VAL",
                        "CLOSPRICE",
                        "BUY_DELV_ALL_QTY",
                        "SELL_DELV_ALL_QTY",
                        "POST_ALL_LONG_QTY",
                        "POST_ALL_SHORT_QTY",
                        "FINAL_SETTLE_PRICE"},
                       {{"SEG_IND", "'F'"}, {"SETT_TYPE", "'C'"}, {"MEMTYPE", "'M'"}, {"EXCHANGE", "'NCDEX'"}});
    qint64 reported = 0;
    QVariantList values;
    for (const NcdexPositionRecord& r : records) {
        values = {stagingDate,   r.cmCode, r.tmCode,          r.acType,          r.client,
                  r.instrumentType, r.symbol, r.expiry, r.contractName(), optionalNumber(r.strike),
                  r.optionType};
        for (double v : r.openFigures)
            values << v;
        for (double v : r.postExercise)
            values << v;
        values << r.settlementPrice << r.netPremium << r.netPremium + r.mtmSecondAddend << r.futuresFinal
               << r.settlementPrice;
        for (double v : r.delivery)
            values << v;
        insert.add(values);
        if (progress && insert.written() != reported)
            progress(reported = insert.written());
    }
    insert.finish();
    if (progress && insert.written() != reported)
        progress(insert.written());
}

void deleteStagedNcdexLines(Con3& con, const std::optional<QDate>& stagingDate)
{
    if (stagingDate)
        con.exec(QStringLiteral("DELETE FROM POSITION WHERE EXCHANGE = 'NCDEX' AND PDATE = ?"), {*stagingDate});
    else
        con.exec(QStringLiteral("DELETE FROM POSITION WHERE EXCHANGE = 'NCDEX'"));
}

bool stagedNcdexLinesExist(Con3& con, const QDate& stagingDate)
{
    return con.exists(QStringLiteral("SELECT 1 FROM POSITION WHERE EXCHANGE = 'NCDEX' AND PDATE = ? LIMIT 1"),
                      {stagingDate});
}

QList<OpeningPosition> netNcdexPositions(const QList<NcdexPositionRecord>& records, const QString& memberId)
{
    QHash<NettingKey, qsizetype> groupOf;
    QList<OpeningPosition> groups;
    for (const NcdexPositionRecord& r : records) {
        const NettingKey k{r.client,         r.symbol,   r.expiry,       r.settlementPrice,
                           r.instrumentType, r.strike,   r.optionType};
        auto it = groupOf.constFind(k);
        if (it == groupOf.cend()) {
            OpeningPosition p;
            p.line = r.line;
            p.exchange = kNcdex;
            p.instrumentType = r.instrumentType;
            p.symbol = r.symbol;
            p.expiry = r.expiry;
            p.strike = r.strike;
            p.optionType = r.optionType;
            p.securityName = r.instrumentType + r.symbol + dates::format(r.expiry, QStringLiteral("ddMONyyyy"));
            p.price = r.settlementPrice;
            p.clientCode = r.client;
            p.memberCode = memberId;
            it = groupOf.insert(k, groups.size());
            groups.append(p);
        }
        groups[*it].quantity += r.netQuantity();
    }
    QList<OpeningPosition> rows;
    for (OpeningPosition& g : groups) {
        // The quantity column keeps 4 decimals; sums of decimal fractions
        // must not leave a trace of binary rounding behind.
        g.quantity = rounding::halfAwayFromZero(g.quantity, 4);
        if (g.quantity != 0)
            rows.append(g);
    }
    return rows;
}

} // namespace positions
