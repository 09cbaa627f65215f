#include "positions/ncdexstaging.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "positions/batchinsert.h"
#include "positions/positionlayout.h"

namespace positions {

namespace {

QVariant optionalNumber(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

} // namespace

NcdexStaging::NcdexStaging(Con3& con, const QDate& stagingDate, const QString& file,
                           std::function<void(qint64)> progress)
    : m_widths(ColumnWidths::of(con, QStringLiteral("POSITION")))
    , m_stagingDate(stagingDate)
    , m_file(file)
    , m_progress(std::move(progress))
{
    m_insert = std::make_unique<BatchInsert>(
        con, QStringLiteral("POSITION"),
        QStringList{"PDATE",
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
        QList<BatchInsert::Fixed>{
            {"SEG_IND", "'F'"}, {"SETT_TYPE", "'C'"}, {"MEMTYPE", "'M'"}, {"EXCHANGE", "'NCDEX'"}});
    m_values.reserve(37);
}

NcdexStaging::~NcdexStaging() = default;

void NcdexStaging::add(const NcdexPositionRecord& r)
{
    const std::pair<const char*, const QString&> texts[] = {
        {"CMCODE", r.cmCode}, {"TMCODE", r.tmCode},   {"ACTYPE", r.acType},         {"CLIENTCD", r.client},
        {"INSTRUMENT_TYPE", r.instrumentType},         {"SYMBOL", r.symbol},         {"CONTNAME", r.contractName},
        {"OPTIONTYPE", r.optionType},
    };
    for (const auto& [column, value] : texts)
        m_widths.check(QString::fromLatin1(column), value, r.line, m_file);

    m_values.clear();
    m_values << m_stagingDate << r.cmCode << r.tmCode << r.acType << r.client << r.instrumentType << r.symbol
             << r.expiry << r.contractName << optionalNumber(r.strike) << r.optionType;
    for (double v : r.openFigures)
        m_values << v;
    for (double v : r.postExercise)
        m_values << v;
    m_values << r.settlementPrice << r.netPremium << r.netPremium + r.mtmSecondAddend << r.futuresFinal
             << r.settlementPrice;
    for (double v : r.delivery)
        m_values << v;
    m_insert->add(m_values);
    report();
}

void NcdexStaging::finish()
{
    m_insert->finish();
    report();
}

qint64 NcdexStaging::staged() const
{
    return m_insert->written();
}

void NcdexStaging::report()
{
    if (m_progress && m_insert->written() != m_reported)
        m_progress(m_reported = m_insert->written());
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

size_t qHash(const NcdexNetting::Key& k, size_t seed)
{
    return qHashMulti(seed, k.client, k.symbol, k.expiry, k.settlementPrice, k.instrumentType,
                      k.strike.value_or(0), k.strike.has_value(), k.optionType);
}

void NcdexNetting::add(const NcdexPositionRecord& r)
{
    const Key k{r.client, r.symbol, r.expiry, r.settlementPrice, r.instrumentType, r.strike, r.optionType};
    auto it = m_groupOf.constFind(k);
    if (it == m_groupOf.cend()) {
        OpeningPosition p;
        p.line = r.line;
        p.exchange = kNcdex;
        p.instrumentType = r.instrumentType;
        p.symbol = r.symbol;
        p.expiry = r.expiry;
        p.strike = r.strike;
        p.optionType = r.optionType;
        p.securityName = r.securityName;
        p.price = r.settlementPrice;
        p.clientCode = r.client;
        p.memberCode = m_memberId;
        it = m_groupOf.insert(k, m_groups.size());
        m_groups.append(std::move(p));
    }
    m_groups[*it].quantity += r.netQuantity();
}

QList<OpeningPosition> NcdexNetting::positions() const
{
    QList<OpeningPosition> rows;
    for (const OpeningPosition& g : m_groups) {
        // The quantity column keeps 4 decimals; sums of decimal fractions
        // must not leave a trace of binary rounding behind.
        const double net = rounding::halfAwayFromZero(g.quantity, 4);
        if (net == 0)
            continue;
        rows.append(g);
        rows.back().quantity = net;
    }
    return rows;
}

} // namespace positions
