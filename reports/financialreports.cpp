/*
 * Builds the financial reports as plain grids of values. Each query does its grouping in SQL;
 * small helpers then turn the records into rows, add derived columns or turn date cells into real
 * dates. Client filters come from two SQL fragments: branchCodes picks accounts by branch, and
 * notOwnCode leaves out the firm's own codes. Where a fragment brings its own placeholder, the
 * bound values must follow the order in which the placeholders appear in the finished statement.
 * Rounding is left to the end, in the subtotals and the displayed text.
 */
#include "reports/financialreports.h"

#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/rounding.h"
#include "reports/positionreports.h"

#include <QSqlQuery>

namespace reports {

const QStringList kDepositMarginHeadings = {QStringLiteral("Code"),      QStringLiteral("Deposit"),
                                            QStringLiteral("Margin"),    QStringLiteral("Shortfall"),
                                            QStringLiteral("Add Margin"), QStringLiteral("Net")};

namespace {

const QString kTotalLabel = QStringLiteral("TOTAL : -");

// Client codes of the firm's own accounts ('HO1') or of everyone else, an
// empty branch read as 'HO'.
QString branchCodes(bool own)
{
    // NULLIF turns an empty branch into NULL, so empty and missing branches both become 'HO' and
    // fall on the side of the other clients.
    return QStringLiteral("SELECT PAR_CODE FROM PARTYMST WHERE COALESCE(NULLIF(BRANCHIND, ''), 'HO') %1 'HO1'")
        .arg(own ? QStringLiteral("=") : QStringLiteral("<>"));
}

// A deposit of 1000 against a margin of 1200 gives -200 in the fourth column, 300 as a quarter of
// the margin on top, and 500 as what is needed in all beyond the deposit. A negative last value
// means that the deposit covers both.
void appendDepositMargin(GridRows& rows, const QVariant& code, double deposit, double margin)
{
    const double add = margin * 0.25;
    appendRow(rows, {code, deposit, margin, deposit - margin, add, add + margin - deposit});
}

// An invalid date is bound as a NULL of date type. An equality test against NULL matches no row,
// so a query filtered on it comes back empty rather than failing.
QVariant dateOrNull(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate));
}

// The older trade table's rows of one date, the firm's own codes left out.
QString openTradeRows(Con3& con)
{
    return QStringLiteral("FROM FOTRNMAST WHERE TRADE_DATE = %1 AND %2 ")
        .arg(con.dateParameter(), notOwnCode(QStringLiteral("CLIENTCODE")));
}

// Runs a grouped open-position query; the column `dateColumn` read as a date.
GridRows readWithDate(QSqlQuery query, int columns, int dateColumn)
{
    GridRows rows = readGridRows(query, columns);
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Values lie row after row in one flat vector: with 5 columns and the date in column 3,
        // row 2 has its date at index 13.
        QVariant& cell = rows.values[std::size_t(r * columns + dateColumn)];
        const QDate date = Con3::toDate(cell);
        // A value that cannot be read as a date leaves an empty cell.
        cell = date.isValid() ? QVariant(date) : QVariant();
    }
    return rows;
}

} // namespace

// SQL condition that is true for rows not booked under one of the firm's codes; rows without any
// code are kept. The inner IS NOT NULL matters: a single NULL in the list would make NOT IN
// unknown for every other code, and those rows would vanish.
QString notOwnCode(const QString& column)
{
    return QStringLiteral("(%1 IS NULL OR %1 = '' OR %1 NOT IN (SELECT FOCMID FROM PARA WHERE FOCMID IS NOT NULL))")
        .arg(column);
}

QString ownMarginCode()
{
    return localSetting(QStringLiteral("OwnMarginCode"), QStringLiteral("45520"));
}

// Own accounts give at most one row, setting the margin of ownCode against the deposits of all
// 'HO1' accounts together. The other mode gives one row per client.
GridRows depositMargins(Con3& con, DepositMarginMode mode, const QString& ownCode)
{
    GridRows rows;
    rows.columns = 6;
    if (mode == DepositMarginMode::OwnAccounts) {
        // A SUM without GROUP BY returns a row even when nothing matches; the HAVING removes it,
        // so a code without margin records yields an empty grid instead of a line of zeros.
        QSqlQuery margin = con.exec(QStringLiteral("SELECT SUM(COALESCE(MARGIN, 0)) FROM FOMARGIN WHERE CLIENTCD = ? "
                                                   "HAVING COUNT(*) > 0"),
                                    {ownCode});
        if (!margin.next())
            return rows;
        const double deposit = con.scalar(QStringLiteral("SELECT SUM(COALESCE(TOTAL_DEPOSIT, 0)) FROM CLIENT_SUMM "
                                                         "WHERE CODE IN (%1)")
                                              .arg(branchCodes(true)))
                                   .toDouble();
        appendDepositMargin(rows, ownCode, deposit, margin.value(0).toDouble());
        return rows;
    }
    // Deposits and margins are each summed per client before the join, so several records on one
    // side cannot multiply the other. The deposits lead: a client without margin shows 0, and one
    // with margin but no deposit record is not listed.
    QSqlQuery query = con.exec(
        QStringLiteral("SELECT d.CODE, d.DEPOSIT, COALESCE(m.MARGIN, 0) FROM "
                       "(SELECT CODE, SUM(COALESCE(TOTAL_DEPOSIT, 0)) AS DEPOSIT FROM CLIENT_SUMM "
                       "WHERE CODE IN (%1) GROUP BY CODE) d "
                       "LEFT JOIN (SELECT CLIENTCD, SUM(COALESCE(MARGIN, 0)) AS MARGIN FROM FOMARGIN GROUP BY CLIENTCD) m "
                       "ON m.CLIENTCD = d.CODE ORDER BY d.CODE")
            .arg(branchCodes(false)));
    while (query.next())
        appendDepositMargin(rows, query.value(0), query.value(1).toDouble(), query.value(2).toDouble());
    return rows;
}

// Appends a blank line and a total line. Column 0 takes the label, the columns before `from` stay
// empty, and the sums start at `from`, which must therefore be at least 1.
GridRows withTotalRow(const GridRows& rows, int from)
{
    GridRows out = rows;
    appendRow(out, {});
    QVariantList total{kTotalLabel};
    for (int c = 1; c < from; ++c)
        total << QVariant();
    // Totals are taken from the rows passed in, so the added blank line plays no part.
    total << columnTotals(rows, from);
    appendRow(out, total);
    return out;
}

// Lists clients grouped by branch, with a heading before and a subtotal after each group. kinds
// gets one entry for each row appended, so both lists must grow together.
BranchList debtorCreditorList(Con3& con)
{
    // The grouping below only compares neighbouring records and so depends on the ORDER BY. A
    // client without a PARTYMST record falls under 'HO' with an empty name.
    QSqlQuery query = con.exec(QStringLiteral(
        "SELECT COALESCE(NULLIF(p.BRANCHIND, ''), 'HO') AS BRANCH, c.CODE, SUBSTR(p.PAR_NAME, 1, 35), "
        "COALESCE(c.MCX_DEPOSIT, 0) + COALESCE(c.NCDEX_DEPOSIT, 0), COALESCE(c.MCX_MTM, 0) + COALESCE(c.NCDEX_MTM, 0) "
        "FROM CLIENT_SUMM c LEFT JOIN PARTYMST p ON p.PAR_CODE = c.CODE ORDER BY BRANCH, c.CODE"));
    BranchList list;
    list.rows.columns = 6;
    double sums[4] = {0, 0, 0, 0};
    // Writes the subtotal of the branch just finished and sets the sums back to zero for the next
    // one. Rounding happens here, on the sum, not on the single clients.
    auto closeBranch = [&] {
        QVariantList row{QVariant(), QVariant()};
        for (double sum : sums)
            row << rounding::halfToEven(sum, 2);
        appendRow(list.rows, row);
        list.kinds.push_back(ListRowKind::Subtotal);
        std::fill(std::begin(sums), std::end(sums), 0.0);
    };
    QString branch;
    bool first = true;
    while (query.next()) {
        const QString recordBranch = query.value(0).toString();
        if (first || recordBranch != branch) {
            if (!first)
                closeBranch();
            first = false;
            branch = recordBranch;
            appendRow(list.rows, {QStringLiteral("Branch"), branch});
            list.kinds.push_back(ListRowKind::Heading);
        }
        const double deposit = query.value(3).toDouble();
        const double pl = query.value(4).toDouble();
        const double s = deposit + pl;
        // The balance goes into one of two columns, without a sign: deposit 100 and result -150
        // give 50 in the third value and 0 in the fourth. A balance of zero leaves both at 0.
        const double values[4] = {deposit, pl, s < 0 ? -s : 0.0, s > 0 ? s : 0.0};
        appendRow(list.rows, {query.value(1), query.value(2).toString(), values[0], values[1], values[2], values[3]});
        list.kinds.push_back(ListRowKind::Client);
        for (int i = 0; i < 4; ++i)
            sums[i] += values[i];
    }
    if (first) {
        // Nothing listed: the empty heading line and a subtotal of zeros.
        appendRow(list.rows, {});
        list.kinds.push_back(ListRowKind::Heading);
    }
    // The loop closes a branch only when the next one starts, so the last one is closed here.
    closeBranch();
    return list;
}

// Turnover counts buys and sells alike through ABS. Trades with status '13' or an empty status are
// left out, and so are those with a NULL status, since the comparison is then not true.
GridRows turnoverByClient(Con3& con)
{
    QSqlQuery query = con.exec(QStringLiteral(
        "SELECT CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER) FROM COTRNMAST "
        "WHERE TRADESTATUS <> '13' AND TRADESTATUS <> '' GROUP BY CLIENTCODE ORDER BY CLIENTCODE"));
    return readGridRows(query, 2);
}

Obligations obligations(Con3& con, const QDate& workDate, const QDate& prevCloseDate)
{
    // One pass over the trades, each futures row meeting its contract's close
    // (the working date's when not 0, else the previous close's) worked out
    // once per contract. The per-client groups' MTM summed is each row's part
    // summed.
    const QString day = con.dateParameter();
    // A future bought for 10 at 100 with brokerage 5 and a close of 105 gives 1050 - 1005 = 45. An
    // option bought for 10 at 3 gives -30, because the outer minus makes a purchase a payment. The
    // inner grouping leaves one close per exchange, contract and strike, so the join does not
    // repeat trades.
    QSqlQuery query = con.exec(
        QStringLiteral(
            "SELECT SUM(CASE WHEN SUBSTR(t.INSTRUMENT_TYPE, 1, 3) = 'FUT' THEN t.TRN_QTY * COALESCE(c.CLOSE_RATE, 0) "
            "- (t.TRN_QTY * t.TRADEPRICE + COALESCE(t.TRN_BROK, 0)) END), "
            "0 - SUM(CASE WHEN SUBSTR(t.INSTRUMENT_TYPE, 1, 3) = 'OPT' AND t.TRADESTATUS = '11' "
            "THEN t.TRN_QTY * t.TRADEPRICE END) FROM COTRNMAST t "
            "LEFT JOIN (SELECT EXCHANGE, CONTNAME, STRIKE, CASE WHEN MAX(WORK_CLOSE) <> 0 THEN MAX(WORK_CLOSE) "
            "ELSE COALESCE(MAX(PREV_CLOSE), 0) END AS CLOSE_RATE FROM "
            "(SELECT EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0) AS STRIKE, "
            "CASE WHEN WDATE = %1 THEN CLOSPRICE END AS WORK_CLOSE, CASE WHEN WDATE = %1 THEN CLOSPRICE END AS PREV_CLOSE "
            "FROM CODAILYPRICE WHERE WDATE IN (%1, %1)) d GROUP BY EXCHANGE, CONTNAME, STRIKE) c "
            "ON SUBSTR(t.INSTRUMENT_TYPE, 1, 3) = 'FUT' AND c.EXCHANGE = t.EXCHANGE AND c.CONTNAME = t.SECURITYNAME "
            "AND c.STRIKE = COALESCE(t.STRIKEPRICE, 0)")
            .arg(day),
        {dateOrNull(workDate), dateOrNull(prevCloseDate), dateOrNull(workDate), dateOrNull(prevCloseDate)});
    Obligations result;
    if (query.next()) {
        // A sum over no matching trades is NULL; the field is then left unset, which
        // obligationText can tell from a true zero.
        if (!query.value(0).isNull())
            result.futures = query.value(0).toDouble();
        if (!query.value(1).isNull())
            result.options = query.value(1).toDouble();
    }
    return result;
}

QString obligationText(std::optional<double> value)
{
    const double shown = value ? rounding::halfToEven(*value, 2) : 0.0;
    // A small negative such as -0.001 rounds to minus zero, which would print as "-0.00"; the
    // comparison replaces it with plain zero.
    return QString::number(shown == 0 ? 0.0 : shown, 'f', 2);
}

GridRows openPositionsBySymbol(Con3& con, const QDate& tradeDate)
{
    // Brought-forward trades summed by symbol and expiry; positions that net to zero are dropped
    // by the HAVING.
    return readWithDate(con.exec(QStringLiteral("SELECT SYMBOL, EXPIRYDATE, SUM(TRN_QTY) ") + openTradeRows(con) +
                                     QStringLiteral("AND TRADESTATUS = 'BF' GROUP BY SYMBOL, EXPIRYDATE "
                                                    "HAVING SUM(TRN_QTY) <> 0 ORDER BY SYMBOL, EXPIRYDATE"),
                                 {dateOrNull(tradeDate)}),
                        3, 1);
}

GridRows openPositionsByClient(Con3& con, const QDate& tradeDate, const QString& symbol, const QDate& expiry)
{
    return readWithDate(
        con.exec(QStringLiteral("SELECT CLIENTCODE, USERID, SYMBOL, EXPIRYDATE, SUM(TRN_QTY) ") + openTradeRows(con) +
                     QStringLiteral("AND TRADESTATUS = 'BF' AND SYMBOL = ? AND EXPIRYDATE = %1 "
                                    "GROUP BY CLIENTCODE, USERID, SYMBOL, EXPIRYDATE HAVING SUM(TRN_QTY) <> 0 "
                                    "ORDER BY CLIENTCODE, USERID")
                         .arg(con.dateParameter()),
                 {dateOrNull(tradeDate), symbol, dateOrNull(expiry)}),
        5, 3);
}

GridRows openPositionsByUserId(Con3& con, const QDate& tradeDate, const QString& symbol, const QDate& expiry)
{
    return readWithDate(
        con.exec(QStringLiteral("SELECT USERID, SYMBOL, EXPIRYDATE, SUM(TRN_QTY) ") + openTradeRows(con) +
                     QStringLiteral("AND SYMBOL = ? AND EXPIRYDATE = %1 GROUP BY USERID, SYMBOL, EXPIRYDATE "
                                    "HAVING SUM(TRN_QTY) <> 0 ORDER BY USERID")
                         .arg(con.dateParameter()),
                 {dateOrNull(tradeDate), symbol, dateOrNull(expiry)}),
        4, 2);
}

// Credit minus debit per party, so a positive balance is in the party's favour. An empty code
// lists all parties.
GridRows ledgerBalances(Con3& con, const QString& code)
{
    const QString balance = QStringLiteral("SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0))");
    QVariantList params;
    QString where;
    if (!code.isEmpty()) {
        where = QStringLiteral("WHERE PARTY_CD = ? ");
        params << code;
    }
    // The HAVING tests the balance rounded to two decimals, so a remainder such as 0.004 from
    // summing does not list a settled party. The balance returned is the unrounded one.
    QSqlQuery query = con.exec(QStringLiteral("SELECT PARTY_CD, %1 FROM PARTYTRN %2GROUP BY PARTY_CD "
                                              "HAVING %3 <> 0 ORDER BY PARTY_CD")
                                   .arg(balance, where, con.roundedExpr(balance, 2)),
                               params);
    return readGridRows(query, 2);
}

} // namespace reports
