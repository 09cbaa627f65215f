/*
 * Turns parsed risk-parameter rows into table rows, for either exchange's table. checkParamRows
 * goes first, before the importer deletes anything, and insertParamRows then writes the same
 * vector through one bulk inserter. Both reach the table through tableName, and columns and values
 * are matched by position alone.
 */
#include "margin/riskfiles/paramwriter.h"

#include "foundation/con3.h"
#include "foundation/columnfit.h"

namespace riskfiles {

QString tableName(ParamTable table)
{
    return table == ParamTable::Mcx ? QStringLiteral("REPCAT$_PARAM_FILE") : QStringLiteral("REPCAT$_PARAM_FILE_NCDEX");
}

ParamTable tableForExchange(const QString& exchange)
{
    return exchange == QLatin1String("MCX") ? ParamTable::Mcx : ParamTable::Ncdex;
}

namespace {

constexpr qint64 kProgressStep = 1000;

// The order here must match the order of the add calls in insertParamRows, since nothing else ties
// a value to its column: 27 columns, or 29 with the multipliers.
QStringList paramColumns(bool withMultipliers)
{
    QStringList cols{"EXCHANGE", "WDATE", "INSTRUMENT_TYPE", "SYMBOL", "INDEXTYPE", "PRICE", "EXPDATE"};
    for (int i = 1; i <= 16; ++i)
        cols << QStringLiteral("PARA%1").arg(i, 2, 10, QLatin1Char('0'));
    cols << "SPREADVAL" << "DELTA" << "STRIKEPRICE" << "CALLPUTFLAG";
    if (withMultipliers)
        cols << "MF_NMR" << "MF_DMR";
    return cols;
}

// An absent value becomes NULL while a present 0 is stored as 0, so the two stay distinct in the
// table.
void addNumber(BulkInserter& out, const std::optional<double>& v)
{
    if (v)
        out.addReal(*v);
    else
        out.addNull();
}

// Text values must outlive the row they are bound in.
void addText(BulkInserter& out, const QByteArray& utf8)
{
    if (utf8.isEmpty())
        out.addNull();
    else
        out.addText(utf8);
}

} // namespace

void checkParamRows(Con3& con, ParamTable table, const std::vector<ParamRow>& rows, const QString& path)
{
    const ColumnFit fit(con, tableName(table));
    for (const ParamRow& r : rows) {
        fit.require(path, r.line,
                    {{"EXCHANGE", r.exchange, "exchange code"},
                     {"SYMBOL", r.symbol, "symbol"},
                     {"INDEXTYPE", r.indexType, "instrument type"},
                     {"CALLPUTFLAG", r.callPut, "option type"},
                     {"EXPDATE", r.expiry, "expiry"},
                     {"PRICE", numberOrNull(r.price), "price"},
                     {"SPREADVAL", numberOrNull(r.spreadVal), "spread value"},
                     {"DELTA", numberOrNull(r.delta), "delta"},
                     {"STRIKEPRICE", numberOrNull(r.strike), "strike price"}});
        // prepareRiskFileTables adds these two columns to the NCDEX table only, so the MCX table
        // is not asked about them.
        if (table == ParamTable::Ncdex)
            fit.require(path, r.line,
                        {{"MF_NMR", numberOrNull(r.mfNmr), "price multiplier numerator"},
                         {"MF_DMR", numberOrNull(r.mfDmr), "price multiplier denominator"}});
    }
}

void insertParamRows(Con3& con, ParamTable table, const std::vector<ParamRow>& rows, const QDate& wdate,
                     bool withMultipliers, const Progress& progress)
{
    auto out = con.bulkInsert(tableName(table), paramColumns(withMultipliers));
    // Symbols and exchanges repeat row after row: convert each once.
    QString lastSymbol, lastExchange;
    QByteArray symbol, exchange;
    qint64 done = 0;
    for (const ParamRow& r : rows) {
        // The last texts start out null, which QString treats as equal to empty, so a leading
        // empty symbol leaves its buffer empty and is stored as NULL.
        if (r.symbol != lastSymbol) {
            lastSymbol = r.symbol;
            symbol = r.symbol.toUtf8();
        }
        if (r.exchange != lastExchange) {
            lastExchange = r.exchange;
            exchange = r.exchange.toUtf8();
        }
        // These buffers belong to the loop body so that they are still alive when endRow is
        // called.
        const QByteArray instrumentType = r.instrumentType.toUtf8();
        const QByteArray indexType = r.indexType.toUtf8();
        const QByteArray callPut = r.callPut.toUtf8();
        addText(*out, exchange);
        out->addDate(wdate);
        addText(*out, instrumentType);
        addText(*out, symbol);
        addText(*out, indexType);
        addNumber(*out, r.price);
        out->addDate(r.expiry);
        for (int i = 0; i < 16; ++i) {
            // A nullPara of 0x0005 has bits 0 and 2 set, so PARA01 and PARA03 go in as NULL and
            // the other fourteen as numbers.
            if (r.nullPara & (1u << i))
                out->addNull();
            else
                out->addReal(r.para[i]);
        }
        addNumber(*out, r.spreadVal);
        addNumber(*out, r.delta);
        addNumber(*out, r.strike);
        addText(*out, callPut);
        if (withMultipliers) {
            addNumber(*out, r.mfNmr);
            addNumber(*out, r.mfDmr);
        }
        out->endRow();
        // With 2,500 rows this reports 1000 and 2000, and the call after finish reports 2500.
        if (progress && ++done % kProgressStep == 0)
            progress(done);
    }
    out->finish();
    if (progress)
        progress(qint64(rows.size()));
}

} // namespace riskfiles
