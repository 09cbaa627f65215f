/*
 * Reads the deposit strip's figures and stores the deposits typed against them. Pay-in comes from
 * NETPOS for every edition, while the margin has two sources: the saved PARAMETER row for ydk and
 * dov, SYMBOLMARGIN for the rest. Both sources end in lakhs, so UsedPercent can divide a margin by
 * a deposit without converting; pay-in stays in rupees.
 */
#include "riskdesk/depositstrip.h"

#include "foundation/columnscale.h"
#include "foundation/con3.h"

#include <QSqlQuery>

namespace {

double number(const QVariant& v)
{
    // SUM gives NULL when an exchange's rows all have a NULL MTM; that counts as 0.
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace

DepositStripFigures ReadDepositStrip(Con3& con, const Edition& edition)
{
    DepositStripFigures f;
    QSqlQuery mtm = con.exec("SELECT EXCHANGE, SUM(MTM) FROM NETPOS "
                             "WHERE EXCHANGE IN ('MCX', 'NCDEX') GROUP BY EXCHANGE");
    while (mtm.next()) {
        const QString exchange = mtm.value(0).toString();
        (exchange == QLatin1String("MCX") ? f.mcxPayin : f.ncdexPayin) = number(mtm.value(1));
    }
    if (edition.ydk || edition.dov) {
        QSqlQuery saved = con.exec("SELECT COALESCE(MCX_USED_DEPOSIT, 0), COALESCE(NCDEX_USED_DEPOSIT, 0) "
                                   "FROM PARAMETER LIMIT 1");
        if (saved.next()) {
            f.mcxMargin = number(saved.value(0));
            f.ncdexMargin = number(saved.value(1));
        }
        // These figures were saved in lakhs, so they must not reach the division below.
        return f;
    }
    QSqlQuery margin = con.exec("SELECT EXCHANGE, SUM(COALESCE(SPAN, 0) - COALESCE(SPAN_BEN, 0) "
                                "+ COALESCE(MTMVALUE, 0)) FROM SYMBOLMARGIN "
                                "WHERE EXCHANGE IN ('MCX', 'NCDEX') GROUP BY EXCHANGE");
    while (margin.next()) {
        // SPAN 300000 less benefit 80000 plus MTMVALUE 30000 is 250000 rupees, kept as 2.5.
        const double lakhs = number(margin.value(1)) / 100000.0;
        (margin.value(0).toString() == QLatin1String("MCX") ? f.mcxMargin : f.ncdexMargin) = lakhs;
    }
    return f;
}

void SaveDeposit(Con3& con, StripExchange exchange, double deposit, double usedDeposit)
{
    const ColumnScale stored(con, QStringLiteral("PARAMETER"));
    // Each branch leaves the other exchange's columns alone.
    if (exchange == StripExchange::Mcx)
        con.exec("UPDATE PARAMETER SET MCX_DEPOSIT = ?, MCX_USED_DEPOSIT = ?",
                 {stored("MCX_DEPOSIT", deposit), stored("MCX_USED_DEPOSIT", usedDeposit)});
    else
        con.exec("UPDATE PARAMETER SET NCDEX_DEPOSIT = ?, NCDEX_USED_DEPOSIT = ?",
                 {stored("NCDEX_DEPOSIT", deposit), stored("NCDEX_USED_DEPOSIT", usedDeposit)});
}

std::optional<double> UsedPercent(double margin, double deposit)
{
    if (deposit == 0.0)
        return std::nullopt;
    return margin / deposit * 100.0;
}
