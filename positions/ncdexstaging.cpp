/*
 * Stages NCDEX position records as rows of POSITION and, separately, nets such records into
 * opening positions. NcdexStaging checks each record's fit before it reaches the bulk inserter,
 * and finish() must follow the last add(). NcdexNetting works in memory only: add() sums into
 * groups, positions() rounds the sums and leaves out those that come to zero. The column list, the
 * values for the fit check and the inserter calls must keep one order, because values are matched
 * by position.
 */
#include "positions/ncdexstaging.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "foundation/sqldialect.h"
#include "positions/positionlayout.h"

namespace positions {

namespace {

// The columns of a staged line, in the order the staging gives them.
const QStringList kStagedColumns = {
    "PDATE",           "SEG_IND",          "SETT_TYPE",         "CMCODE",           "MEMTYPE",
    "TMCODE",          "ACTYPE",           "CLIENTCD",          "INSTRUMENT_TYPE",  "SYMBOL",
    "EXPIRY_DATE",     "CONTNAME",         "STRIKE_PRICE",      "OPTIONTYPE",       "BFLONGQTY",
    "BFLONGVAL",       "BFSHORTQTY",       "BFSHORTVAL",        "BOPEN_QTY",        "BOPEN_VAL",
    "SOPEN_QTY",       "SOPEN_VAL",        "PREEXAS_LONGQTY",   "PREEXAS_LONGVAL",  "PREEXAS_SHORTQTY",
    "PREEXAS_SHORTVAL", "POSTEXAS_LONGQTY", "POSTEXAS_LONGVAL", "POSTEXAS_SHORTQTY", "POSTEXAS_SHORTVAL",
    "SETTPRICE",       "NETPREM",          "MTMSETT_VAL",       "FUTFINSETT_VAL",   "CLOSPRICE",
    "EXCHANGE",        "BUY_DELV_ALL_QTY", "SELL_DELV_ALL_QTY", "POST_ALL_LONG_QTY", "POST_ALL_SHORT_QTY",
    "FINAL_SETTLE_PRICE"};

enum TextColumn { CmCode, TmCode, AcType, Client, InstrumentType, Symbol, ContractName, OptionType, TextColumns };

constexpr qint64 kProgressStep = 250;

// A staged line's values in the order of kStagedColumns, for the fit check.
QVariantList stagedValues(const NcdexPositionRecord& r)
{
    // The null stands for PDATE, so the staging date is not part of the fit check. openFigures and
    // postExercise must together fill the sixteen columns from BFLONGQTY to POSTEXAS_SHORTVAL; one
    // figure more or less would shift everything after them.
    QVariantList v{QVariant(), "F",           "C",       r.cmCode,       "M",
                   r.tmCode,   r.acType,      r.client,  r.instrumentType, r.symbol,
                   r.expiry,   r.contractName, numberOrNull(r.strike), r.optionType};
    for (double x : r.openFigures)
        v << x;
    for (double x : r.postExercise)
        v << x;
    // MTMSETT_VAL is a sum: a net premium of 120 and a second addend of 30 are checked here, and
    // stored by add(), as 150. The settlement price fills both SETTPRICE and CLOSPRICE.
    v << r.settlementPrice << r.netPremium << r.netPremium + r.mtmSecondAddend << r.futuresFinal
      << r.settlementPrice << "NCDEX";
    for (double x : r.delivery)
        v << x;
    return v;
}

} // namespace

NcdexStaging::NcdexStaging(Con3& con, const QDate& stagingDate, const QString& file,
                           std::function<void(qint64)> progress)
    : m_fit(con, QStringLiteral("POSITION"), kStagedColumns)
    , m_insert(con.bulkInsert(QStringLiteral("POSITION"), kStagedColumns))
    , m_texts(TextColumns)
    , m_stagingDate(stagingDate)
    , m_file(file)
    , m_progress(std::move(progress))
{
}

NcdexStaging::~NcdexStaging() = default;

void NcdexStaging::add(const NcdexPositionRecord& r)
{
    // A line that does not fit throws before any of its values reach the inserter, so no
    // half-built row is left there. Undoing the lines staged earlier is up to the caller's
    // transaction.
    if (const std::optional<QString> why = m_fit.problem(stagedValues(r)))
        throw DbError(QStringLiteral("Line %1 of %2: %3").arg(r.line).arg(m_file, *why));

    BulkInserter& row = *m_insert;
    row.addDate(m_stagingDate);
    row.addText("F");
    row.addText("C");
    m_texts.add(row, CmCode, r.cmCode);
    row.addText("M");
    m_texts.add(row, TmCode, r.tmCode);
    m_texts.add(row, AcType, r.acType);
    m_texts.add(row, Client, r.client);
    m_texts.add(row, InstrumentType, r.instrumentType);
    m_texts.add(row, Symbol, r.symbol);
    row.addDate(r.expiry);
    m_texts.add(row, ContractName, r.contractName);
    if (r.strike)
        row.addReal(*r.strike);
    else
        row.addNull();
    m_texts.add(row, OptionType, r.optionType);
    for (double v : r.openFigures)
        row.addReal(v);
    for (double v : r.postExercise)
        row.addReal(v);
    row.addReal(r.settlementPrice);
    row.addReal(r.netPremium);
    row.addReal(r.netPremium + r.mtmSecondAddend);
    row.addReal(r.futuresFinal);
    row.addReal(r.settlementPrice); // CLOSPRICE
    row.addText("NCDEX");
    for (double v : r.delivery)
        row.addReal(v);
    row.endRow();
    if (++m_staged % kProgressStep == 0 && m_progress)
        m_progress(m_staged);
}

void NcdexStaging::finish()
{
    m_insert->finish();
    // Tells the count that the last full step missed: 620 lines report 250, 500 and here 620,
    // while 500 lines, or none, get no extra call.
    if (m_staged % kProgressStep != 0 && m_progress)
        m_progress(m_staged);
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
    // has_value() is hashed next to the strike so that a missing strike and a strike of 0, which
    // compare unequal, give different hash input.
    return qHashMulti(seed, k.client, k.symbol, k.expiry, k.settlementPrice, k.instrumentType,
                      k.strike.value_or(0), k.strike.has_value(), k.optionType);
}

void NcdexNetting::add(const NcdexPositionRecord& r)
{
    // The settlement price is part of the key, so lines of one contract at 100.5 and at 101 become
    // two positions.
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
        // The group is remembered by index, not by pointer, since append() may move the list's
        // elements. size() is read before the append and so is the new entry's index.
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
        // A sum such as 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which rounds to 0 and drops out
        // here. m_groups keeps the unrounded sums, so more records may be added after a call.
        if (net == 0)
            continue;
        rows.append(g);
        rows.back().quantity = net;
    }
    return rows;
}

} // namespace positions
