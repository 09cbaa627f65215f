#include "riskdesk/livemargin.h"

#include "foundation/con3.h"
#include "foundation/readhelpers.h"
#include "riskdesk/clientslices.h"
#include "riskdesk/cyclesql.h"

#include <functional>
#include <optional>
#include <vector>

using cyclesql::money;

namespace {

// Amounts are kept to 2 decimals, rounded as cyclesql::money does.
//
// Per client code and exchange, the figures of the three sources side by
// side (a source without a row gives 0): the margins, the ledger balance, and
// the positions' MTM, same-day profit and charges. Both tables are built from
// these, so each source is read once. IN_SUMMARY marks the codes the summary
// takes: a ledger or margin row, or a position of a known client.
QString clientFiguresSql(const Con3& con, const std::function<QString(const QString& codeColumn)>& where = {})
{
    // A source leaves the columns it does not fill NULL, which the sums
    // skip (cheaper than adding its zeros); a code no source fills gets 0.
    auto total = [&con](const char* column) {
        return QStringLiteral("COALESCE(%1, 0)").arg(cyclesql::total(con, {QLatin1String(column)}));
    };
    // Each source's rows of the clients `where` chooses, by its code column,
    // asked in the order the statement names them (their values follow it).
    const auto of = [&where](const char* codeColumn) {
        return where ? QStringLiteral(" WHERE ") + where(QLatin1String(codeColumn)) : QString();
    };
    const QString ofMargins = of("m.CLIENTCD");
    const QString ofLedger = of("r.PARTY_CD");
    const QString ofPositions = of("n.CODE");
    return QStringLiteral(R"(
SELECT u.CODE, u.EXCHANGE, %1, %2, %3, %4, %5, %6, %7, %8, %9, %10, MAX(u.IN_SUMMARY)
FROM (SELECT m.CLIENTCD AS CODE, m.EXCHANGE, COALESCE(m.SPAN, 0) AS SPAN, COALESCE(m.SPAN_BEN, 0) AS SPAN_BEN,
             COALESCE(m.MTMVALUE, 0) AS MTMVALUE, COALESCE(m.ADDMARGIN, 0) AS ADDMARGIN, {NONE} AS FINBAL,
             {NONE} AS PL, {NONE} AS CLIENT_PL, {NONE} AS SAMEDAY, {NONE} AS TRNXCHRG, {NONE} AS CTT, 1 AS IN_SUMMARY
      FROM SYMBOLMARGIN m%12
      UNION ALL
      SELECT r.PARTY_CD, r.EXCHANGE, NULL, NULL, NULL, NULL, %11, NULL, NULL, NULL, NULL, NULL, 1
      FROM PARTYTRN r%13
      UNION ALL
      SELECT n.CODE, n.EXCHANGE, NULL, NULL, NULL, NULL, NULL, COALESCE(n.MTM, 0),
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.MTM, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.SAMEDAY_PL, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.TRNXCHRG, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.CTT, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE 1 END
      FROM NETPOS n LEFT JOIN PARTYMST p ON p.PAR_CODE = n.CODE%14) u
GROUP BY u.CODE, u.EXCHANGE)")
        .arg(total("u.SPAN"), total("u.SPAN_BEN"), total("u.MTMVALUE"), total("u.ADDMARGIN"), total("u.FINBAL"),
             total("u.PL"), total("u.CLIENT_PL"), total("u.SAMEDAY"), total("u.TRNXCHRG"))
        .arg(total("u.CTT"),
             cyclesql::minus(con, QStringLiteral("COALESCE(r.CREDIT, 0)"), QStringLiteral("COALESCE(r.DEBIT, 0)")),
             ofMargins, ofLedger, ofPositions)
        // Typed in the first source: the server takes the union's column
        // types from it.
        .replace(QLatin1String("{NONE}"), QLatin1String("CAST(NULL AS NUMERIC)"));
}

// The columns a table is filled with and the SELECT that gives them, from
// {FIGURES}.
struct TableSelect {
    QStringList columns;
    QString sql;
};

QString insertSql(const QString& table, const TableSelect& select)
{
    return QStringLiteral("INSERT INTO %1 (%2) %3").arg(table, select.columns.join(QStringLiteral(", ")), select.sql);
}

TableSelect liveMarginSelect(const Con3& con)
{
    return {QStringList{QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCD"), QStringLiteral("SPAN"),
                        QStringLiteral("MTMVALUE"), QStringLiteral("FINBAL"), QStringLiteral("PL")},
            QStringLiteral("SELECT f.EXCHANGE, f.CODE, %1, %2, %3, %4 FROM {FIGURES} f")
                .arg(money(con, cyclesql::minus(con, QStringLiteral("f.SPAN"), QStringLiteral("f.SPAN_BEN"))),
                     money(con, QStringLiteral("f.MTMVALUE")), money(con, QStringLiteral("f.FINBAL")),
                     money(con, QStringLiteral("f.PL")))};
}

// The sum over one exchange's rows of `expr`.
QString onExchange(const char* exchange, const char* expr)
{
    return QStringLiteral("SUM(CASE WHEN f.EXCHANGE = '%1' THEN %2 ELSE 0 END)")
        .arg(QLatin1String(exchange), QLatin1String(expr));
}

// Per client, each exchange's deposit, margin, MTM and same-day profit, kept
// to 2 decimals as stored. The MCX margin takes the pair benefit off, the
// NCDEX margin does not, and a negative platform SPAN total counts 0.
QString clientTotalsSql(const Con3& con)
{
    const QString platformSpan = onExchange("TAVRO", "f.SPAN");
    const std::pair<QString, const char*> totals[] = {
        {onExchange("MCX", "f.FINBAL"), "MCX_DEP"},
        {onExchange("NCDEX", "f.FINBAL"), "NCDEX_DEP"},
        {onExchange("TAVRO", "f.FINBAL"), "TAVRO_DEP"},
        {onExchange("NSE", "f.FINBAL"), "CAP_DEP"},
        {onExchange("MCX", "f.SPAN - f.SPAN_BEN + f.MTMVALUE + f.ADDMARGIN"), "MCX_MGN"},
        {onExchange("NCDEX", "f.SPAN + f.MTMVALUE + f.ADDMARGIN"), "NCDEX_MGN"},
        {QStringLiteral("CASE WHEN %1 < 0 THEN 0 ELSE %1 END + %2")
             .arg(platformSpan, onExchange("TAVRO", "f.MTMVALUE + f.ADDMARGIN")),
         "TAVRO_MGN"},
        {onExchange("MCX", "f.CLIENT_PL"), "MCX_MTM"},
        {onExchange("NCDEX", "f.CLIENT_PL"), "NCDEX_MTM"},
        {onExchange("TAVRO", "f.CLIENT_PL"), "TAVRO_MTM"},
        {onExchange("MCX", "f.SAMEDAY"), "MCX_SAMEDAY"},
        {onExchange("NCDEX", "f.SAMEDAY"), "NCDEX_SAMEDAY"},
        {QStringLiteral("SUM(f.TRNXCHRG)"), "TRNXCHRG"},
        {QStringLiteral("SUM(f.CTT)"), "CTT"},
    };
    QStringList columns{QStringLiteral("f.CODE")};
    for (const auto& [expr, name] : totals)
        columns << money(con, expr) + QStringLiteral(" AS ") + QLatin1String(name);
    return QStringLiteral("SELECT %1 FROM {FIGURES} f GROUP BY f.CODE HAVING MAX(f.IN_SUMMARY) = 1")
        .arg(columns.join(QStringLiteral(", ")));
}

// x * 100 / d, or 0 when d is 0 (or when `zeroWhen`, a further amount, is
// 0). Amounts are taken to 2 decimals, as they are stored (their sums are of
// 2 decimals already, less the binary error of adding them up), and divided
// as decimals.
QString percent(const Con3& con, const QString& x, const QString& d, const QString& zeroWhen = {})
{
    const QString guard = zeroWhen.isEmpty() ? QString() : money(con, zeroWhen) + QStringLiteral(" = 0 OR ");
    return QStringLiteral("CASE WHEN %1%2 = 0 THEN 0 ELSE %3 END")
        .arg(guard, money(con, d),
             money(con, cyclesql::over(con, cyclesql::times(con, {money(con, x), "100"}), money(con, d))));
}

QString riskPercent(const Con3& con, const Edition& e)
{
    const QString M = QStringLiteral("(f.MCX_MGN + f.NCDEX_MGN)");
    const QString P = QStringLiteral("(f.NCDEX_DEP + f.MCX_DEP)");
    const QString T = QStringLiteral("(f.MCX_MTM + f.NCDEX_MTM)");
    if (e.muro) {
        // The margin plus the loss, set against the deposits.
        return percent(con, QStringLiteral("%1 + CASE WHEN %2 < 0 THEN -%2 ELSE 0 END").arg(M, T), P);
    }
    if (e.dov || e.dashZerv) {
        // The MTM counts only while the MCX net is not positive.
        const QString divisor =
            QStringLiteral("(%1 + CASE WHEN f.MCX_DEP + f.MCX_MTM - f.MCX_MGN > 0 THEN 0 ELSE %2 END)").arg(P, T);
        return percent(con, M, divisor, QStringLiteral("(%1 + %2)").arg(P, T));
    }
    return percent(con, M, QStringLiteral("(%1 + %2)").arg(P, T));
}

// The summary's rows; `code`, where the "Code" box names a client, stands
// for its code in the statement.
TableSelect clientSummarySelect(const Con3& con, const ClientSummaryOptions& o, const QString& code)
{
    const QString P = QStringLiteral("f.NCDEX_DEP + f.MCX_DEP");
    const QString T = QStringLiteral("f.MCX_MTM + f.NCDEX_MTM");
    const QString depMtm = QStringLiteral("f.NCDEX_DEP + f.MCX_DEP + f.MCX_MTM + f.NCDEX_MTM");
    QString totalMargin = QStringLiteral("f.MCX_MGN + f.NCDEX_MGN + f.TAVRO_MGN");
    QString lastExpo;
    QString from = QStringLiteral("(%1) f").arg(clientTotalsSql(con));
    if (o.edition.muro) {
        // This firm adds the MCX margin file's extra exposure to the total.
        lastExpo = QStringLiteral("fo.LASTEXPO");
        totalMargin += QStringLiteral(" + COALESCE(fo.LASTEXPO, 0)");
        from += QStringLiteral(" LEFT JOIN (SELECT CLIENTCD, SUM(COALESCE(TOTALMGN, 0) - COALESCE(MARGIN, 0)) AS LASTEXPO "
                               "FROM FOMARGIN WHERE EXCHANGE = 'MCX' GROUP BY CLIENTCD) fo ON fo.CLIENTCD = f.CODE");
    }

    QStringList columns;
    QStringList values;
    auto put = [&](const char* column, const QString& value) {
        columns << QLatin1String(column);
        values << value;
    };
    put("CODE", QStringLiteral("f.CODE"));
    put("MCX_DEPOSIT", QStringLiteral("f.MCX_DEP"));
    put("MCX_MARGIN", QStringLiteral("f.MCX_MGN"));
    put("MCX_MTM", QStringLiteral("f.MCX_MTM"));
    put("NCDEX_DEPOSIT", QStringLiteral("f.NCDEX_DEP"));
    put("NCDEX_MARGIN", QStringLiteral("f.NCDEX_MGN"));
    put("NCDEX_MTM", QStringLiteral("f.NCDEX_MTM"));
    put("MCX_NET", money(con, QStringLiteral("f.MCX_DEP + f.MCX_MTM - f.MCX_MGN")));
    put("NCDEX_NET", money(con, QStringLiteral("f.NCDEX_DEP + f.NCDEX_MTM - f.NCDEX_MGN")));
    put("COMB_NET", money(con, QStringLiteral("f.MCX_DEP + f.MCX_MTM - f.MCX_MGN + f.NCDEX_DEP + f.NCDEX_MTM - f.NCDEX_MGN "
                                         "+ f.TAVRO_DEP + f.TAVRO_MTM - f.TAVRO_MGN")));
    put("TOTAL_DEPOSIT", money(con, QStringLiteral("f.NCDEX_DEP + f.MCX_DEP + f.TAVRO_DEP")));
    put("TOTAL_MARGIN", money(con, totalMargin));
    put("TOTAL_MTM", money(con, QStringLiteral("f.MCX_MTM + f.NCDEX_MTM + f.TAVRO_MTM + f.TRNXCHRG + f.CTT")));
    put("MCX_SAMEDAY", QStringLiteral("f.MCX_SAMEDAY"));
    put("NCDEX_SAMEDAY", QStringLiteral("f.NCDEX_SAMEDAY"));
    put("OVER_AMT", money(con, depMtm));
    put("NET_BAL", money(con, depMtm));
    put("PER_UTILIZATION", percent(con, depMtm, QStringLiteral("(f.MCX_MGN + f.NCDEX_MGN)")));
    put("RISK_PER", riskPercent(con, o.edition));
    put("DEPMTM", money(con, depMtm));
    put("DEPMTMPER", percent(con, T, QStringLiteral("(%1)").arg(P)));
    put("TAVRO_DEPOSIT", QStringLiteral("f.TAVRO_DEP"));
    put("TAVRO_MARGIN", QStringLiteral("f.TAVRO_MGN"));
    put("TAVRO_MTM", QStringLiteral("f.TAVRO_MTM"));
    put("TAVRO_NET", money(con, QStringLiteral("f.TAVRO_DEP + f.TAVRO_MTM - f.TAVRO_MGN")));
    put("CAP_DEPOSIT", QStringLiteral("f.CAP_DEP"));
    put("TRNXCHRG", QStringLiteral("f.TRNXCHRG"));
    put("CTT", QStringLiteral("f.CTT"));
    if (!lastExpo.isEmpty())
        put("MCX_LASTEXPO", lastExpo);

    QStringList where;
    if (!o.clientCode.isEmpty())
        where << QStringLiteral("f.CODE = ") + code;
    // A client holding anything (margin or MTM on any exchange) is active,
    // also when its figures happen to add up to 0.
    if (o.activeClientsOnly)
        where << QStringLiteral("(f.MCX_MGN <> 0 OR f.NCDEX_MGN <> 0 OR f.MCX_MTM <> 0 OR f.NCDEX_MTM <> 0 "
                                "OR f.TAVRO_MTM <> 0 OR f.TAVRO_MGN <> 0)");
    return {columns, QStringLiteral("SELECT %1 FROM %2%3")
                         .arg(values.join(QStringLiteral(", ")), from,
                              where.isEmpty() ? QString()
                                              : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))};
}

const char* const kFigureColumns =
    "CODE, EXCHANGE, SPAN, SPAN_BEN, MTMVALUE, ADDMARGIN, FINBAL, PL, CLIENT_PL, SAMEDAY, TRNXCHRG, CTT, IN_SUMMARY";

// Private to the connection: kept from one cycle to the next.
QString prepareFigures(Con3& con)
{
    const QString figures = con.tempTable(QStringLiteral("CYCLE_CLIENT_FIGURES"));
    con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (CODE VARCHAR(100), EXCHANGE VARCHAR(100), SPAN NUMERIC, "
                            "SPAN_BEN NUMERIC, MTMVALUE NUMERIC, ADDMARGIN NUMERIC, FINBAL NUMERIC, PL NUMERIC, "
                            "CLIENT_PL NUMERIC, SAMEDAY NUMERIC, TRNXCHRG NUMERIC, CTT NUMERIC, IN_SUMMARY INTEGER)")
                 .arg(figures));
    return figures;
}

QString withFigures(QString sql, const QString& figures)
{
    return sql.replace(QLatin1String("{FIGURES}"), figures);
}

using clientslices::RunRows;

struct RunTables {
    RunRows live;
    RunRows summary;
};

// Both tables' rows in runs of clients: each helper works out the figures of
// its run in a table of its own connection and reads the run's rows of both
// tables from them. A client's figures and rows come from its run alone, so
// they are those of one statement over all the clients. None where there are
// too few clients.
std::optional<std::vector<RunTables>> readTablesInRuns(Con3& con, ReadHelpers& helpers, const TableSelect& live,
                                                        const TableSelect& summary)
{
    const QVariantList bounds = clientslices::bounds(con, helpers.count());
    if (bounds.isEmpty())
        return std::nullopt;
    std::vector<RunTables> rows(size_t(bounds.size()) + 1);
    helpers.start(con.settings(), int(rows.size()), [&](Con3& helper, int i) {
        helper.withoutOwnWorkers();
        const QString figures = prepareFigures(helper);
        helper.emptyWorkTable(figures);
        QVariantList params;
        const QString sql = clientFiguresSql(helper, [&](const QString& column) {
            return clientslices::condition(helper, column, i, bounds, params);
        });
        // Left without statistics: both reads take every row, a run's few
        // thousand, and group them by client at most.
        helper.exec(QStringLiteral("INSERT INTO %1 (%2) %3").arg(figures, QLatin1String(kFigureColumns), sql), params);
        rows[size_t(i)].live = clientslices::readRun(helper, withFigures(live.sql, figures), int(live.columns.size()));
        rows[size_t(i)].summary =
            clientslices::readRun(helper, withFigures(summary.sql, figures), int(summary.columns.size()));
    }).wait();
    return rows;
}

// The rows of `table` from every run, by the engine's fast path.
void storeRuns(Con3& con, const QString& table, const TableSelect& select, const std::vector<RunTables>& runs,
               RunRows RunTables::*rows)
{
    con.emptyForRebuild(table);
    const auto insert = con.bulkInsert(table, select.columns);
    for (const RunTables& run : runs)
        (run.*rows).writeTo(*insert);
    insert->finish();
}

} // namespace

void BuildLiveMarginAndSummary(Con3& con, const ClientSummaryOptions& options, ReadHelpers* helpers)
{
    const TableSelect live = liveMarginSelect(con);
    // On the helpers the client's code is written in: a stream takes no
    // parameters. A code no literal can hold is bound, on this connection.
    const bool onHelpers = helpers && helpers->count() > 1 && !options.clientCode.contains(QChar(0));
    if (onHelpers) {
        const TableSelect summary = clientSummarySelect(
            con, options, options.clientCode.isEmpty() ? QString() : con.textLiteral(options.clientCode));
        // Read from what the cycle has committed, so the helpers see what
        // this connection would.
        if (const auto runs = readTablesInRuns(con, *helpers, live, summary)) {
            Transaction tx(con);
            storeRuns(con, QStringLiteral("LIVEMARGIN"), live, *runs, &RunTables::live);
            storeRuns(con, QStringLiteral("CLIENT_SUMM"), summary, *runs, &RunTables::summary);
            tx.commit();
            return;
        }
    }
    QVariantList params;
    if (!options.clientCode.isEmpty())
        params << options.clientCode;
    const QString figures = prepareFigures(con);
    Transaction tx(con);
    con.emptyWorkTable(figures);
    con.exec(QStringLiteral("INSERT INTO %1 (%2) %3").arg(figures, QLatin1String(kFigureColumns), clientFiguresSql(con)));
    con.emptyForRebuild(QStringLiteral("LIVEMARGIN"));
    con.noteRowsAdded(QStringLiteral("LIVEMARGIN"),
                      con.exec(withFigures(insertSql(QStringLiteral("LIVEMARGIN"), live), figures)).numRowsAffected());
    con.emptyForRebuild(QStringLiteral("CLIENT_SUMM"));
    con.noteRowsAdded(QStringLiteral("CLIENT_SUMM"),
                      con.exec(withFigures(insertSql(QStringLiteral("CLIENT_SUMM"),
                                                     clientSummarySelect(con, options, QStringLiteral("?"))),
                                           figures),
                               params)
                          .numRowsAffected());
    tx.commit();
}
