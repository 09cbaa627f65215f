#include "riskdesk/livemargin.h"

#include "foundation/con3.h"
#include "riskdesk/cyclesql.h"

using cyclesql::money;

namespace {

// Amounts are kept to 2 decimals, rounded as cyclesql::rounded does
// (ROUND(x * 100, 0) / 100.0).
//
// Per client code and exchange, the figures of the three sources side by
// side (a source without a row gives 0): the margins, the ledger balance, and
// the positions' MTM, same-day profit and charges. Both tables are built from
// these, so each source is read once. IN_SUMMARY marks the codes the summary
// takes: a ledger or margin row, or a position of a known client.
const char* const kClientFigures = R"(
INSERT INTO {FIGURES} (CODE, EXCHANGE, SPAN, SPAN_BEN, MTMVALUE, ADDMARGIN, FINBAL, PL, CLIENT_PL,
    SAMEDAY, TRNXCHRG, CTT, IN_SUMMARY)
SELECT u.CODE, u.EXCHANGE, SUM(u.SPAN), SUM(u.SPAN_BEN), SUM(u.MTMVALUE), SUM(u.ADDMARGIN), SUM(u.FINBAL),
       SUM(u.PL), SUM(u.CLIENT_PL), SUM(u.SAMEDAY), SUM(u.TRNXCHRG), SUM(u.CTT), MAX(u.IN_SUMMARY)
FROM (SELECT m.CLIENTCD AS CODE, m.EXCHANGE, COALESCE(m.SPAN, 0) AS SPAN, COALESCE(m.SPAN_BEN, 0) AS SPAN_BEN,
             COALESCE(m.MTMVALUE, 0) AS MTMVALUE, COALESCE(m.ADDMARGIN, 0) AS ADDMARGIN, 0 AS FINBAL, 0 AS PL,
             0 AS CLIENT_PL, 0 AS SAMEDAY, 0 AS TRNXCHRG, 0 AS CTT, 1 AS IN_SUMMARY
      FROM SYMBOLMARGIN m
      UNION ALL
      SELECT r.PARTY_CD, r.EXCHANGE, 0, 0, 0, 0, COALESCE(r.CREDIT, 0) - COALESCE(r.DEBIT, 0), 0, 0, 0, 0, 0, 1
      FROM PARTYTRN r
      UNION ALL
      SELECT n.CODE, n.EXCHANGE, 0, 0, 0, 0, 0, COALESCE(n.MTM, 0),
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.MTM, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.SAMEDAY_PL, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.TRNXCHRG, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE COALESCE(n.CTT, 0) END,
             CASE WHEN p.PAR_CODE IS NULL THEN 0 ELSE 1 END
      FROM NETPOS n LEFT JOIN PARTYMST p ON p.PAR_CODE = n.CODE) u
GROUP BY u.CODE, u.EXCHANGE)";

const char* const kLiveMargin = R"(
INSERT INTO LIVEMARGIN (EXCHANGE, CLIENTCD, SPAN, MTMVALUE, FINBAL, PL)
SELECT f.EXCHANGE, f.CODE, ROUND((f.SPAN - f.SPAN_BEN) * 100, 0) / 100.0, ROUND(f.MTMVALUE * 100, 0) / 100.0,
       ROUND(f.FINBAL * 100, 0) / 100.0, ROUND(f.PL * 100, 0) / 100.0
FROM {FIGURES} f)";

// Per client, each exchange's deposit, margin, MTM and same-day profit, kept
// to 2 decimals as stored. The MCX margin takes the pair benefit off, the
// NCDEX margin does not, and a negative platform SPAN total counts 0.
const char* const kClientTotals = R"(
SELECT f.CODE,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'MCX' THEN f.FINBAL ELSE 0 END) * 100, 0) / 100.0 AS MCX_DEP,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'NCDEX' THEN f.FINBAL ELSE 0 END) * 100, 0) / 100.0 AS NCDEX_DEP,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'TAVRO' THEN f.FINBAL ELSE 0 END) * 100, 0) / 100.0 AS TAVRO_DEP,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'NSE' THEN f.FINBAL ELSE 0 END) * 100, 0) / 100.0 AS CAP_DEP,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'MCX' THEN f.SPAN - f.SPAN_BEN + f.MTMVALUE + f.ADDMARGIN ELSE 0 END) * 100, 0) / 100.0
           AS MCX_MGN,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'NCDEX' THEN f.SPAN + f.MTMVALUE + f.ADDMARGIN ELSE 0 END) * 100, 0) / 100.0 AS NCDEX_MGN,
       ROUND((CASE WHEN SUM(CASE WHEN f.EXCHANGE = 'TAVRO' THEN f.SPAN ELSE 0 END) < 0 THEN 0
                  ELSE SUM(CASE WHEN f.EXCHANGE = 'TAVRO' THEN f.SPAN ELSE 0 END) END
             + SUM(CASE WHEN f.EXCHANGE = 'TAVRO' THEN f.MTMVALUE + f.ADDMARGIN ELSE 0 END)) * 100, 0) / 100.0 AS TAVRO_MGN,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'MCX' THEN f.CLIENT_PL ELSE 0 END) * 100, 0) / 100.0 AS MCX_MTM,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'NCDEX' THEN f.CLIENT_PL ELSE 0 END) * 100, 0) / 100.0 AS NCDEX_MTM,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'TAVRO' THEN f.CLIENT_PL ELSE 0 END) * 100, 0) / 100.0 AS TAVRO_MTM,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'MCX' THEN f.SAMEDAY ELSE 0 END) * 100, 0) / 100.0 AS MCX_SAMEDAY,
       ROUND(SUM(CASE WHEN f.EXCHANGE = 'NCDEX' THEN f.SAMEDAY ELSE 0 END) * 100, 0) / 100.0 AS NCDEX_SAMEDAY,
       ROUND(SUM(f.TRNXCHRG) * 100, 0) / 100.0 AS TRNXCHRG, ROUND(SUM(f.CTT) * 100, 0) / 100.0 AS CTT
FROM {FIGURES} f
GROUP BY f.CODE
HAVING MAX(f.IN_SUMMARY) = 1)";

// x * 100 / d, or 0 when d is 0 (or when `zeroWhen`, a further amount, is
// 0). Amounts are compared to 2 decimals, as they are stored.
QString percent(const QString& x, const QString& d, const QString& zeroWhen = {})
{
    const QString guard = zeroWhen.isEmpty() ? QString() : money(zeroWhen) + QStringLiteral(" = 0 OR ");
    return QStringLiteral("CASE WHEN %1%2 = 0 THEN 0 ELSE %3 END")
        .arg(guard, money(d), money(QStringLiteral("1.0 * (%1) * 100 / (%2)").arg(x, d)));
}

QString riskPercent(const Edition& e)
{
    const QString M = QStringLiteral("(f.MCX_MGN + f.NCDEX_MGN)");
    const QString P = QStringLiteral("(f.NCDEX_DEP + f.MCX_DEP)");
    const QString T = QStringLiteral("(f.MCX_MTM + f.NCDEX_MTM)");
    if (e.muro) {
        // The margin plus the loss, set against the deposits.
        return percent(QStringLiteral("%1 + CASE WHEN %2 < 0 THEN -%2 ELSE 0 END").arg(M, T), P);
    }
    if (e.dov || e.dashZerv) {
        // The MTM counts only while the MCX net is not positive.
        const QString divisor =
            QStringLiteral("(%1 + CASE WHEN f.MCX_DEP + f.MCX_MTM - f.MCX_MGN > 0 THEN 0 ELSE %2 END)").arg(P, T);
        return percent(M, divisor, QStringLiteral("(%1 + %2)").arg(P, T));
    }
    return percent(M, QStringLiteral("(%1 + %2)").arg(P, T));
}

QString clientSummarySql(const ClientSummaryOptions& o)
{
    const QString P = QStringLiteral("f.NCDEX_DEP + f.MCX_DEP");
    const QString T = QStringLiteral("f.MCX_MTM + f.NCDEX_MTM");
    const QString depMtm = QStringLiteral("f.NCDEX_DEP + f.MCX_DEP + f.MCX_MTM + f.NCDEX_MTM");
    QString totalMargin = QStringLiteral("f.MCX_MGN + f.NCDEX_MGN + f.TAVRO_MGN");
    QString lastExpo;
    QString from = QStringLiteral("(%1) f").arg(QLatin1String(kClientTotals));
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
    put("MCX_NET", money(QStringLiteral("f.MCX_DEP + f.MCX_MTM - f.MCX_MGN")));
    put("NCDEX_NET", money(QStringLiteral("f.NCDEX_DEP + f.NCDEX_MTM - f.NCDEX_MGN")));
    put("COMB_NET", money(QStringLiteral("f.MCX_DEP + f.MCX_MTM - f.MCX_MGN + f.NCDEX_DEP + f.NCDEX_MTM - f.NCDEX_MGN "
                                         "+ f.TAVRO_DEP + f.TAVRO_MTM - f.TAVRO_MGN")));
    put("TOTAL_DEPOSIT", money(QStringLiteral("f.NCDEX_DEP + f.MCX_DEP + f.TAVRO_DEP")));
    put("TOTAL_MARGIN", money(totalMargin));
    put("TOTAL_MTM", money(QStringLiteral("f.MCX_MTM + f.NCDEX_MTM + f.TAVRO_MTM + f.TRNXCHRG + f.CTT")));
    put("MCX_SAMEDAY", QStringLiteral("f.MCX_SAMEDAY"));
    put("NCDEX_SAMEDAY", QStringLiteral("f.NCDEX_SAMEDAY"));
    put("OVER_AMT", money(depMtm));
    put("NET_BAL", money(depMtm));
    put("PER_UTILIZATION", percent(depMtm, QStringLiteral("(f.MCX_MGN + f.NCDEX_MGN)")));
    put("RISK_PER", riskPercent(o.edition));
    put("DEPMTM", money(depMtm));
    put("DEPMTMPER", percent(T, QStringLiteral("(%1)").arg(P)));
    put("TAVRO_DEPOSIT", QStringLiteral("f.TAVRO_DEP"));
    put("TAVRO_MARGIN", QStringLiteral("f.TAVRO_MGN"));
    put("TAVRO_MTM", QStringLiteral("f.TAVRO_MTM"));
    put("TAVRO_NET", money(QStringLiteral("f.TAVRO_DEP + f.TAVRO_MTM - f.TAVRO_MGN")));
    put("CAP_DEPOSIT", QStringLiteral("f.CAP_DEP"));
    put("TRNXCHRG", QStringLiteral("f.TRNXCHRG"));
    put("CTT", QStringLiteral("f.CTT"));
    if (!lastExpo.isEmpty())
        put("MCX_LASTEXPO", lastExpo);

    QStringList where;
    if (!o.clientCode.isEmpty())
        where << QStringLiteral("f.CODE = ?");
    // A client holding anything (margin or MTM on any exchange) is active,
    // also when its figures happen to add up to 0.
    if (o.activeClientsOnly)
        where << QStringLiteral("(f.MCX_MGN <> 0 OR f.NCDEX_MGN <> 0 OR f.MCX_MTM <> 0 OR f.NCDEX_MTM <> 0 "
                                "OR f.TAVRO_MTM <> 0 OR f.TAVRO_MGN <> 0)");
    return QStringLiteral("INSERT INTO CLIENT_SUMM (%1) SELECT %2 FROM %3%4")
        .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), from,
             where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
}

} // namespace

void BuildLiveMarginAndSummary(Con3& con, const ClientSummaryOptions& options)
{
    QVariantList params;
    if (!options.clientCode.isEmpty())
        params << options.clientCode;
    // Private to this connection: kept from one cycle to the next.
    const QString figures = con.tempTable(QStringLiteral("CYCLE_CLIENT_FIGURES"));
    auto withFigures = [&figures](QString sql) { return sql.replace(QLatin1String("{FIGURES}"), figures); };
    con.exec(withFigures(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS {FIGURES} (CODE VARCHAR(100), EXCHANGE VARCHAR(100), SPAN NUMERIC, "
        "SPAN_BEN NUMERIC, MTMVALUE NUMERIC, ADDMARGIN NUMERIC, FINBAL NUMERIC, PL NUMERIC, CLIENT_PL NUMERIC, "
        "SAMEDAY NUMERIC, TRNXCHRG NUMERIC, CTT NUMERIC, IN_SUMMARY INTEGER)")));
    Transaction tx(con);
    con.exec(withFigures(QStringLiteral("DELETE FROM {FIGURES}")));
    con.exec(withFigures(QLatin1String(kClientFigures)));
    con.truncateTable(QStringLiteral("LIVEMARGIN"));
    con.exec(withFigures(QLatin1String(kLiveMargin)));
    con.truncateTable(QStringLiteral("CLIENT_SUMM"));
    con.exec(withFigures(clientSummarySql(options)), params);
    tx.commit();
}
