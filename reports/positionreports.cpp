/*
 * Builds the grids of the net position, margin and client position reports, and lays a grid out as
 * fixed-width text. Most reports put a statement together piece by piece in an Sql, run it through
 * Con3 and shape the result into GridRows. Placeholders are bound by position, so a value must
 * join the parameters in the same order as its placeholder joins the text. Result columns are read
 * by index, so a select list and the loop that reads it have to change together.
 */
#include "reports/positionreports.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/rounding.h"
#include "reports/numbertext.h"

#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace reports {

// Same order as the ten cells of a scripwiseNetPos line.
const QStringList kScripwiseHeadings = {
    QStringLiteral("Client"),  QStringLiteral("Contract"),  QStringLiteral("BF Qty"),
    QStringLiteral("Buy Qty"), QStringLiteral("Sale Qty"),  QStringLiteral("Intra QTY"),
    QStringLiteral("Net Qty"), QStringLiteral("Net Value"), QStringLiteral("Clos. Rate"),
    QStringLiteral("MTM")};

// Same order as the fourteen cells of a netPositions row.
const QStringList kConetposHeadings = {
    QStringLiteral("Exch."),      QStringLiteral("Code"),       QStringLiteral("Instrument Type"),
    QStringLiteral("Symbol"),     QStringLiteral("Expiry Date"), QStringLiteral("BF Qty"),
    QStringLiteral("Buy Qty"),    QStringLiteral("Buy Value"),  QStringLiteral("Sale Qty"),
    QStringLiteral("Sale Value"), QStringLiteral("Net Qty"),    QStringLiteral("Net Value"),
    QStringLiteral("Close Rate"), QStringLiteral("MTM")};

// Same order as the nine cells of a clientPositionExport row.
const QStringList kClientExportHeadings = {
    QStringLiteral("Trade Date"), QStringLiteral("Client"),   QStringLiteral("Symbol"),
    QStringLiteral("Expiry"),     QStringLiteral("Strike"),   QStringLiteral("Opt"),
    QStringLiteral("Qty"),        QStringLiteral("Clos. Rate"), QStringLiteral("MTM")};

namespace {

// A statement under construction; the nth placeholder in the text takes the nth value in params.
struct Sql {
    QString text;
    QVariantList params;
};

// marks(3) gives "?, ?, ?".
QString marks(int count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

// A comma list split at every comma, items kept exactly as typed.
void addListFilter(Sql& sql, const QString& column, const QString& list)
{
    // An empty box sets no condition. "A,B" adds two placeholders and two values.
    if (list.isEmpty())
        return;
    const QStringList items = list.split(QLatin1Char(','));
    sql.text += QStringLiteral(" AND %1 IN (%2)").arg(column, marks(int(items.size())));
    for (const QString& item : items)
        sql.params << item;
}

// Adds a condition beginning with AND, so the text must already hold a WHERE; callers without a
// condition of their own start with WHERE 1 = 1. An empty value means no filter.
void addEquals(Sql& sql, const QString& column, const QString& value)
{
    if (value.isEmpty())
        return;
    sql.text += QStringLiteral(" AND %1 = ?").arg(column);
    sql.params << value;
}

// Empty text gives an invalid date, which callers take as no date chosen. Text that is no date
// throws, with `box` naming the input at fault.
QDate expiryFilter(const QString& text, const QString& box)
{
    if (text.isEmpty())
        return {};
    const std::optional<QDate> date = dates::fromDmy(text);
    if (!date)
        throw ReportInputError(box, QStringLiteral("%1: \"%2\" is not a date (dd-mm-yyyy)").arg(box, text));
    return *date;
}

bool isLotExchange(const QString& exchange)
{
    return exchange == QLatin1String("MCX") || exchange == QLatin1String("TAVRO");
}

// A quantity in lots; nothing when the lot is empty or 0.
QVariant inLots(const QVariant& quantity, const QVariant& lot)
{
    // A quantity of 250 with a lot of 50 gives 5. The test for 0 must come before the division.
    const double size = cellNumber(lot);
    if (lot.isNull() || size == 0)
        return {};
    if (quantity.isNull())
        return {};
    return cellNumber(quantity) / size;
}

// Goes through the exact decimal, so a strike stored as 1500.00 reads "1500", and NULL gives an
// empty text.
QString numberText(const QVariant& value)
{
    return GeneralText(DecimalOf(value));
}

QString dmyText(const QVariant& value)
{
    const QDate date = Con3::toDate(value);
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

void appendBlank(GridRows& rows)
{
    appendRow(rows, {});
}

QVariant roundedTotal(double sum)
{
    return rounding::halfToEven(sum, 2);
}

// A totals row: `label`, then each column's sum over `lines` from `from` on.
QVariantList totalsRow(const QString& label, const std::vector<QVariantList>& lines, int from, int columns)
{
    // Columns between the label and `from` stay empty: with `from` 2, the label fills column 0,
    // column 1 is blank and the sums start at column 2. Cells are added unrounded and only the sum
    // is rounded, so rounding differences do not pile up.
    QVariantList row{label};
    for (int c = 1; c < columns; ++c) {
        if (c < from) {
            row << QVariant();
            continue;
        }
        double sum = 0;
        for (const QVariantList& line : lines)
            sum += cellNumber(line.value(c));
        row << roundedTotal(sum);
    }
    return row;
}

} // namespace

// The symbol-wise choice wins when both are set.
NetPosView pickNetPosView(bool symbolWise, bool groupClientWise)
{
    if (symbolWise)
        return NetPosView::Contract;
    return groupClientWise ? NetPosView::GroupClient : NetPosView::Client;
}

GridRows scripwiseNetPos(Con3& con, const NetPosChoice& choice, const NetPosFilters& filters)
{
    const NetPosView view = pickNetPosView(choice.symbolWise, choice.groupClientWise);
    // The full edition labels contracts with option type and strike and can filter on them; the
    // client-firm edition knows the symbol alone, so a strike typed there is not even parsed.
    const bool full = !choice.clientFirm;
    const QDate expiry = expiryFilter(filters.expiry, QStringLiteral("Expiry Date"));
    // Optional, so that a typed strike of 0 still filters while an empty box does not.
    std::optional<double> strike;
    if (full && !filters.strike.isEmpty()) {
        bool ok = false;
        strike = filters.strike.toDouble(&ok);
        if (!ok)
            throw ReportInputError(QStringLiteral("Stkprice"),
                                   QStringLiteral("Stkprice: \"%1\" is not a number").arg(filters.strike));
    }

    // The contract label groups by symbol, option type and strike (symbol
    // alone in the client-firm edition); the label text is made here so it
    // reads the same on both engines.
    const QString label = full ? QStringLiteral("n.SYMBOL, n.OPTIONTYPE, n.STRIKEPRICE") : QStringLiteral("n.SYMBOL");
    // Engines differ in where they sort NULLs; turning them into '' and 0 gives one order
    // everywhere.
    const QString labelOrder = full ? QStringLiteral("n.SYMBOL, COALESCE(n.OPTIONTYPE, ''), COALESCE(n.STRIKEPRICE, 0)")
                                    : QStringLiteral("n.SYMBOL");
    // These columns are selected without an aggregate, so the grouped views must group by them.
    // Positions that differ in closing rate or lot size therefore stay on separate lines.
    const QString keys = QStringLiteral("n.EXPIRYDATE, n.EXCHANGE, n.CLOSE_RATE, n.LOTSIZE");
    Sql sql;
    const bool grouped = view != NetPosView::Client;
    // Both lists keep the same column order, so one loop reads every view: 0 client, 1 expiry, 2
    // to 5 the BF, buy, sale and net quantities, 6 net value, 7 closing rate, 8 MTM, 9 to 11 the
    // label parts, 12 lot size, 13 market lots, 14 exchange.
    const QString sums = grouped ? QStringLiteral("SUM(n.BFQTY), SUM(n.PURQTY), SUM(n.SALEQTY), SUM(n.NET_QTY), "
                                                  "SUM(n.NET_VALUE), n.CLOSE_RATE, SUM(n.MTM), %1, n.LOTSIZE, "
                                                  "SUM(n.MKTLOT), n.EXCHANGE")
                                 : QStringLiteral("n.BFQTY, n.PURQTY, n.SALEQTY, n.NET_QTY, n.NET_VALUE, n.CLOSE_RATE, "
                                                  "n.MTM, %1, n.LOTSIZE, n.MKTLOT, n.EXCHANGE");
    // The two NULLs hold the places of option type and strike, so the lot size stays at index 12
    // in either edition.
    const QString labelColumns = full ? QStringLiteral("n.SYMBOL, n.OPTIONTYPE, n.STRIKEPRICE")
                                      : QStringLiteral("n.SYMBOL, NULL, NULL");
    const QString who = view == NetPosView::Contract      ? QStringLiteral("NULL")
                        : view == NetPosView::GroupClient ? QStringLiteral("p.GROUPCLIENT")
                                                          : QStringLiteral("n.CODE");
    sql.text = QStringLiteral("SELECT %1, n.EXPIRYDATE, %2 FROM NETPOS n").arg(who, sums.arg(labelColumns));
    // The inner join drops positions whose code is not in PARTYMST, and the condition drops
    // clients without a group.
    if (view == NetPosView::GroupClient)
        sql.text += QStringLiteral(" JOIN PARTYMST p ON p.PAR_CODE = n.CODE WHERE n.CODE IS NOT NULL AND p.GROUPCLIENT IS NOT NULL");
    else
        sql.text += QStringLiteral(" WHERE n.CODE IS NOT NULL");

    addListFilter(sql, QStringLiteral("n.SYMBOL"), filters.symbols);
    // The comparison is case-sensitive: the choice is spelt "All" here but "ALL" in netPositions.
    if (filters.exchange != QLatin1String("All")) {
        // An empty box binds NULL and so matches nothing, as it always did.
        sql.text += QStringLiteral(" AND n.EXCHANGE = ?");
        sql.params << filters.exchange;
    }
    if (expiry.isValid()) {
        sql.text += QStringLiteral(" AND n.EXPIRYDATE = %1").arg(con.dateParameter());
        sql.params << expiry;
    }
    // Contract lines add up all clients, so the client boxes do not apply to them. In the group
    // view they choose the members before the sums are made.
    if (view != NetPosView::Contract) {
        addEquals(sql, QStringLiteral("n.CODE"), filters.client);
        addListFilter(sql, QStringLiteral("n.CODE"), filters.clients);
    }
    if (full) {
        addEquals(sql, QStringLiteral("n.SYMBOL"), filters.symbol);
        if (strike) {
            sql.text += QStringLiteral(" AND n.STRIKEPRICE = %1").arg(con.numberParameter());
            sql.params << *strike;
        }
        addEquals(sql, QStringLiteral("n.OPTIONTYPE"), filters.optionType);
    }
    // Lines of one label and expiry follow in a fixed order.
    const QString ties = QStringLiteral("n.EXCHANGE, n.CLOSE_RATE, n.LOTSIZE");
    // The client-firm edition sorts its group view by group first, since the subtotals below need
    // the lines of one group next to each other. The full edition has no subtotals and sorts by
    // contract, with the group only as the last key.
    if (view == NetPosView::Contract)
        sql.text += QStringLiteral(" GROUP BY %1, %2 ORDER BY %3, n.EXPIRYDATE, %4").arg(label, keys, labelOrder, ties);
    else if (view == NetPosView::GroupClient)
        sql.text += QStringLiteral(" GROUP BY p.GROUPCLIENT, %1, %2 ORDER BY %4%3, n.EXPIRYDATE, %5, p.GROUPCLIENT")
                        .arg(label, keys, labelOrder, full ? QString() : QStringLiteral("p.GROUPCLIENT, "), ties);
    else
        sql.text += QStringLiteral(" ORDER BY n.CODE, %1, n.EXPIRYDATE").arg(labelOrder);

    QSqlQuery query = con.exec(sql.text, sql.params);
    // The symbol is kept apart from the cells because the contract cell also holds the expiry,
    // while a symbol subtotal runs across all expiries.
    struct Line {
        QVariantList cells;
        QVariant symbol;
    };
    std::vector<Line> lines;
    while (query.next()) {
        const QVariant lot = query.value(12);
        const QString exchange = query.value(14).toString();
        QString contract = query.value(9).toString();
        // Symbol GOLD, type CE, strike 1500.00 and expiry 31 January 2024 read
        // "GOLD-CE-1500(31-01-2024)", or "GOLD(31-01-2024)" in the client-firm edition. A NULL
        // type or strike leaves its place between the dashes empty.
        if (full)
            contract += QStringLiteral("-%1-%2").arg(query.value(10).toString(), numberText(query.value(11)));
        contract += QStringLiteral("(%1)").arg(dmyText(query.value(1)));
        // The BF quantity of a lot exchange is shown as stored; for the others it is divided by
        // the lot size.
        const QVariant bf = isLotExchange(exchange) ? query.value(2) : inLots(query.value(2), lot);
        QVariant intra;
        // Stays empty when both sides are NULL. Otherwise it is buy less sale in lots: 300 bought
        // and 100 sold with a lot of 50 give 4.
        if (!query.value(3).isNull() || !query.value(4).isNull())
            intra = inLots(cellNumber(query.value(3)) - cellNumber(query.value(4)), lot);
        // For NCDEX the net lots are worked out from the net quantity; for other exchanges they
        // come from the MKTLOT column.
        const QVariant net = exchange == QLatin1String("NCDEX") ? inLots(query.value(5), lot) : query.value(13);
        lines.push_back({{query.value(0).isNull() ? QString() : query.value(0).toString(), contract, bf,
                          inLots(query.value(3), lot), inLots(query.value(4), lot), intra, net, query.value(6),
                          query.value(7), query.value(8)},
                         query.value(9)});
    }

    GridRows rows;
    rows.columns = 10;
    std::vector<QVariantList> data;
    // A copy of the report lines alone. The grand total is taken from it and not from `rows`,
    // where the subtotals would be counted a second time.
    for (const Line& line : lines)
        data.push_back(line.cells);
    const bool subTotals = choice.clientFirm && view != NetPosView::Client;
    if (subTotals) {
        // A group closes where the next line's key differs; a key missing on
        // the next line never does.
        const bool byClient = choice.groupClientWise;
        const QString subLabel = byClient ? QStringLiteral("G TOTAL : -") : QStringLiteral("S TOTAL : -");
        std::vector<QVariantList> group;
        // Lines gather in `group` until it closes, then a blank, the subtotal and another blank
        // follow. With keys A, A, B the first group closes at the second line, because B comes
        // next, and the second at the last line.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            appendRow(rows, lines[i].cells);
            group.push_back(lines[i].cells);
            // The last line has no successor to compare with, so it closes its group outright.
            bool closes = i + 1 == lines.size();
            if (!closes) {
                const QVariant next = byClient ? lines[i + 1].cells[0] : lines[i + 1].symbol;
                const QVariant mine = byClient ? lines[i].cells[0] : lines[i].symbol;
                closes = !next.isNull() && next.toString() != mine.toString();
            }
            if (closes) {
                appendBlank(rows);
                appendRow(rows, totalsRow(subLabel, group, 2, 10));
                appendBlank(rows);
                group.clear();
            }
        }
        // Without lines no group closes, so the blank row that stands before the grand total is
        // added here.
        if (lines.empty())
            appendBlank(rows);
    } else {
        for (const QVariantList& cells : data)
            appendRow(rows, cells);
        appendBlank(rows);
    }
    // Written even when nothing was found; its sums are 0 then.
    appendRow(rows, totalsRow(choice.clientFirm ? QStringLiteral("G.TOTAL : -") : QStringLiteral("TOTAL : -"), data, 2,
                              10));
    return rows;
}

QStringList contractSymbols(Con3& con, bool sorted)
{
    QStringList symbols;
    // Unsorted, the names come in whatever order the engine returns them.
    QSqlQuery query = con.exec(QStringLiteral("SELECT DISTINCT SYMBOL FROM COCONTRACTS WHERE SYMBOL IS NOT NULL")
                               + (sorted ? QStringLiteral(" ORDER BY SYMBOL") : QString()));
    while (query.next())
        symbols << query.value(0).toString();
    return symbols;
}

QStringList expiryDatesAfter(Con3& con, const QDate& today, bool sorted)
{
    QStringList expiries;
    // Strictly later than `today`: a contract that expires on that very day is not offered.
    QSqlQuery query = con.exec(QStringLiteral("SELECT DISTINCT EXPIRYDATE FROM COCONTRACTS WHERE EXPIRYDATE IS NOT NULL "
                                              "AND EXPIRYDATE > %1")
                                       .arg(con.dateParameter())
                                   + (sorted ? QStringLiteral(" ORDER BY EXPIRYDATE") : QString()),
                               {today});
    while (query.next())
        expiries << dates::toDmy(Con3::toDate(query.value(0)));
    return expiries;
}

GridRows netPositions(Con3& con, const QString& exchange, const QString& client, bool openOnly, bool summarise)
{
    // The market lot of each exchange, instrument type, symbol and expiry:
    // one row per position even where the master lists every strike.
    const QString contracts = QStringLiteral(
        "(SELECT EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, MAX(MKTLOT) AS MKTLOT FROM COCONTRACTS "
        "GROUP BY EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE) c");
    // An inner join: a position without a contract of the same symbol, expiry, exchange and
    // instrument type is left out.
    const QString join = QStringLiteral(" FROM NETPOS n JOIN %1 ON n.SYMBOL = c.SYMBOL AND n.EXPIRYDATE = c.EXPIRYDATE "
                                        "AND n.EXCHANGE = c.EXCHANGE AND n.INSTRUMENT_TYPE = c.INSTRUMENT_TYPE WHERE 1 = 1")
                             .arg(contracts);
    Sql sql;
    // Both lists have seventeen columns in the same order, with NULL in the place of the client
    // when summarising, so the loop below reads either one; the market lot is at index 16. 'FF'
    // and 0 replace a missing option type and strike, both in the text and as grouping keys.
    if (summarise)
        sql.text = QStringLiteral("SELECT n.EXCHANGE, NULL, n.INSTRUMENT_TYPE, n.SYMBOL, n.EXPIRYDATE, "
                                  "COALESCE(n.OPTIONTYPE, 'FF'), COALESCE(n.STRIKEPRICE, 0), SUM(n.BFQTY), SUM(n.PURQTY), "
                                  "SUM(n.PUR_VALUE), SUM(n.SALEQTY), SUM(n.SALE_VALUE), SUM(n.NET_QTY), SUM(n.NET_VALUE), "
                                  "n.CLOSE_RATE, SUM(n.MTM), c.MKTLOT");
    else
        sql.text = QStringLiteral("SELECT n.EXCHANGE, n.CODE, n.INSTRUMENT_TYPE, n.SYMBOL, n.EXPIRYDATE, "
                                  "COALESCE(n.OPTIONTYPE, 'FF'), COALESCE(n.STRIKEPRICE, 0), n.BFQTY, n.PURQTY, "
                                  "n.PUR_VALUE, n.SALEQTY, n.SALE_VALUE, n.NET_QTY, n.NET_VALUE, n.CLOSE_RATE, n.MTM, "
                                  "c.MKTLOT");
    sql.text += join;
    if (exchange != QLatin1String("ALL"))
        addEquals(sql, QStringLiteral("n.EXCHANGE"), exchange);
    addEquals(sql, QStringLiteral("n.CODE"), client);
    // Tested on each position before any summing. Clients with +10 and -10 both count as open, and
    // their summary row then shows a net quantity of 0; a client at 0 adds nothing to it, his buys
    // and sales included.
    if (openOnly)
        sql.text += QStringLiteral(" AND n.NET_QTY <> 0");
    if (summarise)
        sql.text += QStringLiteral(" GROUP BY n.EXCHANGE, n.INSTRUMENT_TYPE, n.SYMBOL, n.EXPIRYDATE, n.CLOSE_RATE, "
                                   "c.MKTLOT, COALESCE(n.OPTIONTYPE, 'FF'), COALESCE(n.STRIKEPRICE, 0)");

    QSqlQuery query = con.exec(sql.text, sql.params);
    GridRows rows;
    rows.columns = 14;
    while (query.next()) {
        const QString exch = query.value(0).toString();
        const QVariant lot = query.value(16);
        // Only lot exchanges are divided by the market lot; other quantities are shown as stored.
        // The BF quantity does not go through here and is shown as stored for every exchange.
        auto qty = [&](int column) { return isLotExchange(exch) ? inLots(query.value(column), lot) : query.value(column); };
        // A future without option type and strike reads like "GOLD-FF-0".
        appendRow(rows, {exch, query.value(1).toString(), query.value(2),
                         QStringLiteral("%1-%2-%3").arg(query.value(3).toString(), query.value(5).toString(),
                                                        numberText(query.value(6))),
                         dmyText(query.value(4)), query.value(7), qty(8), query.value(9), qty(10), query.value(11),
                         qty(12), query.value(13), query.value(14), query.value(15)});
    }
    return rows;
}

GridRows symbolClientMargins(Con3& con, const QString& symbol)
{
    Sql sql{QStringLiteral("SELECT SYMBOL, CLIENTCD, SPAN, MTMVALUE FROM SYMBOLMARGIN WHERE 1 = 1"), {}};
    // An empty symbol lists the margins of all symbols.
    addEquals(sql, QStringLiteral("SYMBOL"), symbol);
    sql.text += QStringLiteral(" ORDER BY SYMBOL, CLIENTCD");
    QSqlQuery query = con.exec(sql.text, sql.params);
    return readGridRows(query, 4);
}

QDate latestMarginFileDate(Con3& con)
{
    // MAX over an empty table gives NULL, not a missing row.
    return Con3::toDate(con.scalar(QStringLiteral("SELECT MAX(WDATE) FROM FOMARGIN")));
}

// Today's and the earlier margins are stacked with UNION ALL, each with zeros in the other's
// columns, and summed per client, so a client on one side only still shows. Today's 500 MCX and
// 200 NCDEX against 400 and 100 before make the rows (500, 200, 0, 0) and (0, 0, 400, 100), and a
// difference of 200.
GridRows comparativeMargins(Con3& con, const QString& prevDay, bool fromSnapshot)
{
    // Sums margins per client into one MCX and one NCDEX column. Other exchanges count in neither,
    // so a client with only those gets zeros. `zeroes` is put in as further select columns.
    auto marginSums = [](const QString& table, const QString& mcxAs, const QString& ncdexAs, const QString& zeroes) {
        const QString margin = QStringLiteral("SPAN + MTMVALUE + COALESCE(ADDMARGIN, 0)");
        return QStringLiteral("SELECT CLIENTCD, COALESCE(SUM(CASE WHEN EXCHANGE = 'MCX' THEN %1 ELSE 0 END), 0) AS %2, "
                              "COALESCE(SUM(CASE WHEN EXCHANGE = 'NCDEX' THEN %1 ELSE 0 END), 0) AS %3, %4 "
                              "FROM %5 GROUP BY CLIENTCD")
            .arg(margin, mcxAs, ncdexAs, zeroes, table);
    };
    QVariantList params;
    const QString today = marginSums(QStringLiteral("SYMBOLMARGIN"), QStringLiteral("TODAY_MCX"),
                                     QStringLiteral("TODAY_NCDEX"), QStringLiteral("0 AS PREV_MCX, 0 AS PREV_NCDEX"));
    QString previous;
    if (fromSnapshot) {
        // Tested first so the user learns which step to take, where the query would only fail on a
        // missing table.
        if (!con.tableExists(QStringLiteral("SYMBOLMARGIN_PREV")))
            throw ReportInputError(QStringLiteral("Symbolmargin_prev"),
                                   QStringLiteral("No same-day margin has been saved yet: use \"Save Same Day Margin\" "
                                                  "first, or clear \"Symbolmargin_prev\"."));
        // UNION ALL pairs columns by position and takes their names from today's half, so the two
        // zeros stand under the TODAY columns. UNUSED only fills the slot marginSums has for extra
        // columns, and the outer select leaves it behind.
        previous = QStringLiteral("SELECT CLIENTCD, 0, 0, PREV_MCX, PREV_NCDEX FROM (%1) s")
                       .arg(marginSums(QStringLiteral("SYMBOLMARGIN_PREV"), QStringLiteral("PREV_MCX"),
                                       QStringLiteral("PREV_NCDEX"), QStringLiteral("0 AS UNUSED")));
    } else {
        const QDate day = expiryFilter(prevDay, QStringLiteral("Prev Day"));
        previous = QStringLiteral("SELECT CLIENTCD, 0, 0, "
                                  "COALESCE(SUM(CASE WHEN EXCHANGE = 'MCX' THEN TOTALMGN ELSE 0 END), 0), "
                                  "COALESCE(SUM(CASE WHEN EXCHANGE = 'NCDEX' THEN COALESCE(MARGIN, 0) + "
                                  "COALESCE(MTMVALUE, 0) ELSE 0 END), 0) "
                                  "FROM FOMARGIN WHERE WDATE = %1 GROUP BY CLIENTCD")
                       .arg(con.dateParameter());
        // The placeholder needs a value even when no day was given. A NULL date equals no WDATE,
        // so the earlier margins are then 0 and the difference is today's whole margin.
        params << (day.isValid() ? QVariant(day) : QVariant(QMetaType(QMetaType::QDate)));
    }
    // Clients missing from PARTYMST drop out in the join. The largest increase comes first, and
    // the client code settles ties.
    const QString sql =
        QStringLiteral("SELECT u.CLIENTCD, p.PAR_NAME, SUM(u.TODAY_MCX), SUM(u.PREV_MCX), SUM(u.TODAY_NCDEX), "
                       "SUM(u.PREV_NCDEX), SUM(u.TODAY_MCX + u.TODAY_NCDEX - (u.PREV_MCX + u.PREV_NCDEX)) AS DIFF "
                       "FROM (SELECT CLIENTCD, TODAY_MCX, TODAY_NCDEX, PREV_MCX, PREV_NCDEX FROM (%1) t "
                       "UNION ALL %2) u JOIN PARTYMST p ON p.PAR_CODE = u.CLIENTCD "
                       "GROUP BY u.CLIENTCD, p.PAR_NAME ORDER BY DIFF DESC, u.CLIENTCD")
            .arg(today, previous);
    QSqlQuery query = con.exec(sql, params);
    GridRows rows;
    rows.columns = 7;
    while (query.next()) {
        QVariantList row{query.value(0), query.value(1)};
        // The difference is rounded from its own unrounded sum, so it can be a hundredth off from
        // the rounded columns beside it.
        for (int c = 2; c < 7; ++c)
            row << rounding::halfToEven(cellNumber(query.value(c)), 2);
        appendRow(rows, row);
    }
    return rows;
}

// The list starts at column `from`, so entry 0 is that column's total, not column 0's.
QVariantList columnTotals(const GridRows& rows, int from)
{
    QVariantList totals;
    for (int c = from; c < rows.columns; ++c)
        totals << roundedTotal(columnSum(rows, c));
    return totals;
}

namespace {

// The client's NCDEX trades still open at the working date, joined to the
// closing prices of `days` (f1, f2, ...).
Sql clientTrades(Con3& con, const QString& select, const QString& client, const QDate& workDate,
                 const QList<QDate>& days)
{
    // Leaves the statement open after its WHERE, so a caller can append GROUP BY and HAVING.
    // `select` may use f for the trade and f1, f2 and so on, but only as many price aliases as
    // there are days.
    Sql sql;
    sql.text = QStringLiteral("SELECT %1 FROM COTRNMAST f").arg(select);
    for (int i = 0; i < days.size(); ++i) {
        // LEFT JOIN keeps a trade that has no closing price, with NULL as its price. Strikes match
        // with NULL taken as 0, and a future looks for the price row of type 'FF' whatever its own
        // option type says.
        sql.text += QStringLiteral(
                        " LEFT JOIN CODAILYPRICE f%1 ON f%1.WDATE = %2 AND f%1.CONTNAME = f.SECURITYNAME "
                        "AND COALESCE(f%1.STRIKEPRICE, 0) = COALESCE(f.STRIKEPRICE, 0) "
                        "AND f%1.OPTIONTYPE = CASE WHEN f.INSTRUMENT_TYPE LIKE 'FUT%' THEN 'FF' ELSE f.OPTIONTYPE END "
                        "AND f%1.EXCHANGE = 'NCDEX'")
                        .arg(i + 1)
                        .arg(con.dateParameter());
        // An invalid day is bound as a NULL date, which matches no price row; the trades stay and
        // the prices are NULL. These values come before those of the WHERE, as the joins do in the
        // text.
        sql.params << (days[i].isValid() ? QVariant(days[i]) : QVariant(QMetaType(QMetaType::QDate)));
    }
    // Both limits include the working date, so a contract expiring that day still counts. The date
    // placeholder appears twice, hence the two work dates before the client.
    sql.text += QStringLiteral(" WHERE f.EXPIRYDATE >= %1 AND f.TRADE_DATE <= %1 AND f.CLIENTCODE = ? "
                               "AND f.TRADESTATUS NOT IN ('BF', 'CF') AND f.EXCHANGE = 'NCDEX'")
                    .arg(con.dateParameter());
    sql.params << workDate << workDate << client;
    return sql;
}

// Wraps an amount so that options count as 0; the MTM built with it covers futures only.
const QString kFutureOnly = QStringLiteral("CASE WHEN f.INSTRUMENT_TYPE LIKE 'OPT%' THEN 0 ELSE %1 END");

} // namespace

GridRows clientPositions(Con3& con, const QString& client, const QDate& workDate, const QDate& prevCloseDate)
{
    // The working date's close, else that of `prevCloseDate`, else 0.
    const QString rate = QStringLiteral("COALESCE(f1.CLOSPRICE, f2.CLOSPRICE, 0)");
    // Opening positions ('13', and '12' from older files) are the BF
    // quantity, not a buy or a sale of the day.
    const QString opening = QStringLiteral("f.TRADESTATUS IN ('12', '13')");
    // Sales are stored as negative quantities and turned positive for their column: an opening 5,
    // a buy of 10 and a sale of -4 give BF 5, buy 10, sale 4 and net 11. MTM is the value at the
    // close less the traded value: 10 bought at 100 with a close of 105 give 1050 - 1000 = 50.
    const QString select =
        QStringLiteral("f.SYMBOL, f.EXPIRYDATE, f.STRIKEPRICE, COALESCE(f.OPTIONTYPE, 'FF'), "
                       "SUM(CASE WHEN %1 THEN f.TRN_QTY ELSE 0 END), "
                       "SUM(CASE WHEN NOT (%1) AND f.TRN_QTY > 0 THEN f.TRN_QTY ELSE 0 END), "
                       "SUM(CASE WHEN NOT (%1) AND f.TRN_QTY < 0 THEN -f.TRN_QTY ELSE 0 END), "
                       "SUM(f.TRN_QTY), SUM(f.TRN_QTY * f.TRADEPRICE), %2, "
                       "SUM(%3) - SUM(%4)")
            .arg(opening, rate, kFutureOnly.arg(QStringLiteral("f.TRN_QTY * ") + rate),
                 kFutureOnly.arg(QStringLiteral("f.TRN_QTY * f.TRADEPRICE")));
    Sql sql = clientTrades(con, select, client, workDate, {workDate, prevCloseDate});
    // The rate expression is selected without an aggregate and so has to be grouped by as well.
    // HAVING leaves out contracts whose trades cancel out.
    sql.text += QStringLiteral(" GROUP BY f.CLIENTCODE, f.SYMBOL, f.EXPIRYDATE, f.STRIKEPRICE, f.OPTIONTYPE, %1 "
                               "HAVING SUM(f.TRN_QTY) <> 0")
                    .arg(rate);
    QSqlQuery query = con.exec(sql.text, sql.params);
    GridRows rows = readGridRows(query, 11);
    // Cells lie row after row in one flat list, eleven to a row, so the expiry of row r is at r *
    // 11 + 1. It is replaced in place by its dd-MM-yyyy text.
    for (int r = 0; r < rows.rowCount(); ++r)
        rows.values[std::size_t(r * 11 + 1)] = dmyText(rows.at(r, 1));
    return rows;
}

GridRows clientMargins(Con3& con, const QString& client)
{
    QSqlQuery query = con.exec(QStringLiteral("SELECT SYMBOL, SPAN, MTMVALUE FROM SYMBOLMARGIN WHERE CLIENTCD = ?"),
                               {client});
    GridRows rows;
    rows.columns = 4;
    // The fourth cell, SPAN plus MTMVALUE, is added here and not in the query.
    while (query.next())
        appendRow(rows, {query.value(0), query.value(1), query.value(2),
                         cellNumber(query.value(1)) + cellNumber(query.value(2))});
    return rows;
}

GridRows clientPositionExport(Con3& con, const QString& client, const QDate& workDate)
{
    // Only the working date's own close counts here; unlike clientPositions there is no earlier
    // day to fall back on, and without a close the rate is 0.
    const QString rate = QStringLiteral("COALESCE(f1.CLOSPRICE, 0)");
    const QString select = QStringLiteral("f.CLIENTCODE, f.SYMBOL, f.EXPIRYDATE, f.STRIKEPRICE, "
                                          "COALESCE(f.OPTIONTYPE, 'FF'), SUM(f.TRN_QTY), %1, SUM(%2) - SUM(%3)")
                               .arg(rate, kFutureOnly.arg(QStringLiteral("f.TRN_QTY * ") + rate),
                                    kFutureOnly.arg(QStringLiteral("f.TRN_QTY * f.TRADEPRICE")));
    // A single day is joined, so only f1 exists for the select and the grouping.
    Sql sql = clientTrades(con, select, client, workDate, {workDate});
    sql.text += QStringLiteral(" GROUP BY f.CLIENTCODE, f.SYMBOL, f.EXPIRYDATE, f.STRIKEPRICE, f.OPTIONTYPE, f1.CLOSPRICE "
                               "HAVING SUM(f.TRN_QTY) <> 0");
    QSqlQuery query = con.exec(sql.text, sql.params);
    GridRows rows;
    rows.columns = 9;
    while (query.next())
        appendRow(rows, {dates::toDmy(workDate), query.value(0), query.value(1), dmyText(query.value(2)),
                         numberText(query.value(3)), query.value(4), numberText(query.value(5)),
                         numberText(query.value(6)), QString::number(rounding::halfToEven(cellNumber(query.value(7)), 2), 'f', 2)});
    return rows;
}

// Goes over all cells first to settle each column's width and alignment, then writes the title, a
// blank line, the headings and the rows. `rows` needs at least as many columns as there are
// headings.
QString fixedWidthText(const QString& title, const QStringList& headings, const GridRows& rows)
{
    const int columns = int(headings.size());
    std::vector<int> widths(std::size_t(columns), 0);
    std::vector<bool> numeric(std::size_t(columns), true);
    auto text = [&](int r, int c) { return rows.at(r, c).isNull() ? QString() : rows.at(r, c).toString(); };
    // A column is as wide as its longest text, heading included. It counts as numeric when every
    // non-empty cell parses as a number and at least one cell is filled; a wholly empty column is
    // treated as text.
    for (int c = 0; c < columns; ++c) {
        widths[std::size_t(c)] = int(headings[c].size());
        bool any = false;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QString t = text(r, c);
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], int(t.size()));
            bool ok = false;
            t.toDouble(&ok);
            any = any || !t.isEmpty();
            if (!t.isEmpty() && !ok)
                numeric[std::size_t(c)] = false;
        }
        numeric[std::size_t(c)] = numeric[std::size_t(c)] && any;
    }
    // Lays out one line from a function that gives the text of column c, so headings and rows
    // share the same alignment: numbers to the right, text to the left, two blanks between
    // columns. The padding at the end of the line is cut off.
    auto line = [&](const std::function<QString(int)>& cell) {
        QStringList parts;
        for (int c = 0; c < columns; ++c) {
            const int w = widths[std::size_t(c)];
            parts << (numeric[std::size_t(c)] ? cell(c).rightJustified(w) : cell(c).leftJustified(w));
        }
        QString text = parts.join(QStringLiteral("  "));
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text + QLatin1Char('\n');
    };
    QString out = title + QStringLiteral("\n\n");
    out += line([&](int c) { return headings[c]; });
    for (int r = 0; r < rows.rowCount(); ++r)
        out += line([&](int c) { return text(r, c); });
    return out;
}

} // namespace reports
