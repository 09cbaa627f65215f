#include "riskdesk/livemargin.h"

#include "foundation/con3.h"

namespace {

const char* const kLiveMargin = R"(
INSERT INTO LIVEMARGIN (EXCHANGE, CLIENTCD, SPAN, MTMVALUE, FINBAL, PL)
SELECT u.EXCHANGE, u.CLIENTCD, ROUND(COALESCE(SUM(u.SPAN), 0), 2), ROUND(COALESCE(SUM(u.MTMVALUE), 0), 2),
       ROUND(COALESCE(SUM(u.FINBAL), 0), 2), ROUND(COALESCE(SUM(u.PL), 0), 2)
FROM (SELECT m.EXCHANGE, m.CLIENTCD, m.SPAN - COALESCE(m.SPAN_BEN, 0) AS SPAN, m.MTMVALUE, 0 AS FINBAL, 0 AS PL
      FROM SYMBOLMARGIN m
      UNION ALL
      SELECT r.EXCHANGE, r.PARTY_CD, 0, 0, COALESCE(r.CREDIT, 0) - COALESCE(r.DEBIT, 0), 0
      FROM PARTYTRN r
      UNION ALL
      SELECT n.EXCHANGE, n.CODE, 0, 0, 0, n.MTM
      FROM NETPOS n) u
GROUP BY u.EXCHANGE, u.CLIENTCD)";

// Per client code, the figures of the three sources side by side (a source
// without a row for the code gives 0), each summed and kept to 2 decimals.
const char* const kClientFigures = R"(
SELECT u.CODE,
       ROUND(SUM(u.MCX_DEP), 2) AS MCX_DEP, ROUND(SUM(u.NCDEX_DEP), 2) AS NCDEX_DEP,
       ROUND(SUM(u.TAVRO_DEP), 2) AS TAVRO_DEP, ROUND(SUM(u.CAP_DEP), 2) AS CAP_DEP,
       ROUND(SUM(u.MCX_MGN), 2) AS MCX_MGN, ROUND(SUM(u.NCDEX_MGN), 2) AS NCDEX_MGN,
       ROUND(CASE WHEN SUM(u.TAVRO_SPAN) < 0 THEN 0 ELSE SUM(u.TAVRO_SPAN) END + SUM(u.TAVRO_OTHER), 2) AS TAVRO_MGN,
       ROUND(SUM(u.MCX_MTM), 2) AS MCX_MTM, ROUND(SUM(u.NCDEX_MTM), 2) AS NCDEX_MTM,
       ROUND(SUM(u.TAVRO_MTM), 2) AS TAVRO_MTM,
       ROUND(SUM(u.MCX_SAMEDAY), 2) AS MCX_SAMEDAY, ROUND(SUM(u.NCDEX_SAMEDAY), 2) AS NCDEX_SAMEDAY,
       ROUND(SUM(u.TRNXCHRG), 2) AS TRNXCHRG, ROUND(SUM(u.CTT), 2) AS CTT
FROM (SELECT n.CODE AS CODE, 0 AS MCX_DEP, 0 AS NCDEX_DEP, 0 AS TAVRO_DEP, 0 AS CAP_DEP,
             0 AS MCX_MGN, 0 AS NCDEX_MGN, 0 AS TAVRO_SPAN, 0 AS TAVRO_OTHER,
             CASE WHEN n.EXCHANGE = 'MCX' THEN COALESCE(n.MTM, 0) ELSE 0 END AS MCX_MTM,
             CASE WHEN n.EXCHANGE = 'NCDEX' THEN COALESCE(n.MTM, 0) ELSE 0 END AS NCDEX_MTM,
             CASE WHEN n.EXCHANGE = 'TAVRO' THEN COALESCE(n.MTM, 0) ELSE 0 END AS TAVRO_MTM,
             CASE WHEN n.EXCHANGE = 'MCX' THEN COALESCE(n.SAMEDAY_PL, 0) ELSE 0 END AS MCX_SAMEDAY,
             CASE WHEN n.EXCHANGE = 'NCDEX' THEN COALESCE(n.SAMEDAY_PL, 0) ELSE 0 END AS NCDEX_SAMEDAY,
             COALESCE(n.TRNXCHRG, 0) AS TRNXCHRG, COALESCE(n.CTT, 0) AS CTT
      FROM NETPOS n JOIN PARTYMST p ON p.PAR_CODE = n.CODE
      UNION ALL
      SELECT r.PARTY_CD,
             CASE WHEN r.EXCHANGE = 'MCX' THEN COALESCE(r.CREDIT, 0) - COALESCE(r.DEBIT, 0) ELSE 0 END,
             CASE WHEN r.EXCHANGE = 'NCDEX' THEN COALESCE(r.CREDIT, 0) - COALESCE(r.DEBIT, 0) ELSE 0 END,
             CASE WHEN r.EXCHANGE = 'TAVRO' THEN COALESCE(r.CREDIT, 0) - COALESCE(r.DEBIT, 0) ELSE 0 END,
             CASE WHEN r.EXCHANGE = 'NSE' THEN COALESCE(r.CREDIT, 0) - COALESCE(r.DEBIT, 0) ELSE 0 END,
             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
      FROM PARTYTRN r
      UNION ALL
      SELECT m.CLIENTCD, 0, 0, 0, 0,
             CASE WHEN m.EXCHANGE = 'MCX'
                  THEN COALESCE(m.SPAN, 0) - COALESCE(m.SPAN_BEN, 0) + COALESCE(m.MTMVALUE, 0) + COALESCE(m.ADDMARGIN, 0)
                  ELSE 0 END,
             CASE WHEN m.EXCHANGE = 'NCDEX'
                  THEN COALESCE(m.SPAN, 0) + COALESCE(m.MTMVALUE, 0) + COALESCE(m.ADDMARGIN, 0) ELSE 0 END,
             CASE WHEN m.EXCHANGE = 'TAVRO' THEN COALESCE(m.SPAN, 0) ELSE 0 END,
             CASE WHEN m.EXCHANGE = 'TAVRO' THEN COALESCE(m.MTMVALUE, 0) + COALESCE(m.ADDMARGIN, 0) ELSE 0 END,
             0, 0, 0, 0, 0, 0, 0
      FROM SYMBOLMARGIN m) u
GROUP BY u.CODE)";

// x * 100 / d, or 0 when d is 0 (or when `zeroWhen`, a further amount, is
// 0). Amounts are compared to 2 decimals, as they are stored.
QString percent(const QString& x, const QString& d, const QString& zeroWhen = {})
{
    const QString guard = zeroWhen.isEmpty() ? QString() : QStringLiteral("ROUND(%1, 2) = 0 OR ").arg(zeroWhen);
    return QStringLiteral("CASE WHEN %3ROUND(%2, 2) = 0 THEN 0 ELSE ROUND(1.0 * (%1) * 100 / (%2), 2) END")
        .arg(x, d, guard);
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
    QString from = QStringLiteral("(%1) f").arg(QLatin1String(kClientFigures));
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
    put("MCX_NET", QStringLiteral("ROUND(f.MCX_DEP + f.MCX_MTM - f.MCX_MGN, 2)"));
    put("NCDEX_NET", QStringLiteral("ROUND(f.NCDEX_DEP + f.NCDEX_MTM - f.NCDEX_MGN, 2)"));
    put("COMB_NET", QStringLiteral("ROUND(f.MCX_DEP + f.MCX_MTM - f.MCX_MGN + f.NCDEX_DEP + f.NCDEX_MTM - f.NCDEX_MGN "
                                   "+ f.TAVRO_DEP + f.TAVRO_MTM - f.TAVRO_MGN, 2)"));
    put("TOTAL_DEPOSIT", QStringLiteral("ROUND(f.NCDEX_DEP + f.MCX_DEP + f.TAVRO_DEP, 2)"));
    put("TOTAL_MARGIN", QStringLiteral("ROUND(%1, 2)").arg(totalMargin));
    put("TOTAL_MTM", QStringLiteral("ROUND(f.MCX_MTM + f.NCDEX_MTM + f.TAVRO_MTM + f.TRNXCHRG + f.CTT, 2)"));
    put("MCX_SAMEDAY", QStringLiteral("f.MCX_SAMEDAY"));
    put("NCDEX_SAMEDAY", QStringLiteral("f.NCDEX_SAMEDAY"));
    put("OVER_AMT", QStringLiteral("ROUND(%1, 2)").arg(depMtm));
    put("NET_BAL", QStringLiteral("ROUND(%1, 2)").arg(depMtm));
    put("PER_UTILIZATION", percent(depMtm, QStringLiteral("(f.MCX_MGN + f.NCDEX_MGN)")));
    put("RISK_PER", riskPercent(o.edition));
    put("DEPMTM", QStringLiteral("ROUND(%1, 2)").arg(depMtm));
    put("DEPMTMPER", percent(T, QStringLiteral("(%1)").arg(P)));
    put("TAVRO_DEPOSIT", QStringLiteral("f.TAVRO_DEP"));
    put("TAVRO_MARGIN", QStringLiteral("f.TAVRO_MGN"));
    put("TAVRO_MTM", QStringLiteral("f.TAVRO_MTM"));
    put("TAVRO_NET", QStringLiteral("ROUND(f.TAVRO_DEP + f.TAVRO_MTM - f.TAVRO_MGN, 2)"));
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
    Transaction tx(con);
    con.truncateTable(QStringLiteral("LIVEMARGIN"));
    con.exec(QLatin1String(kLiveMargin));
    con.truncateTable(QStringLiteral("CLIENT_SUMM"));
    con.exec(clientSummarySql(options), params);
    tx.commit();
}
