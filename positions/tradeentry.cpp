/*
 * Lists a day's unposted trades for one exchange and checks and stores trades typed in by hand,
 * with small lookups and totals for the grid beside them. A listing filter goes through
 * checkTradeListFilter first; listTrades then builds the query, binds the values in the order of
 * their placeholders and sorts the rows in memory. Saving runs checkKeyedTrades again before it
 * opens its transaction, and its conversions rely on what that check has established. Lots and
 * units meet here: MCX quantities are divided by the market lot when listed and multiplied by it
 * when stored.
 */
#include "positions/tradeentry.h"

#include "foundation/columnscale.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/functions.h"
#include "foundation/rounding.h"
#include "prices/contractname.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace positions {

namespace {

// Ties a choice on the screen to its database column. The numeric flag decides whether the typed
// value must be a plain number and how it is bound.
struct SearchColumn {
    const char* choice;
    const char* column;
    bool numeric;
};

constexpr SearchColumn kSearchColumns[] = {
    {"TradeNo", "TRADENO", true},  {"Qty", "TRN_QTY", true},    {"TradePrice", "TRADEPRICE", true},
    {"OrderNo", "ORDERNO", true},  {"UserId", "USERID", false}, {"OrgClientId", "ORGCLIENTID", false},
};

// Gives null for "None", an empty text or any other choice outside the table; callers take that as
// no search. The comparison is case-sensitive.
const SearchColumn* searchColumnOf(const QString& choice)
{
    for (const SearchColumn& s : kSearchColumns)
        if (choice == QLatin1String(s.choice))
            return &s;
    return nullptr;
}

// A number written plainly: sign, digits, one decimal point.
bool isPlainNumber(const QString& text)
{
    // Accepts 5, -3, 5. and .5, with blanks around them; refuses an empty text, 1e5 and 1,000.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

// Tries a whole number first, so that a long order number keeps all its digits; a double is exact
// only up to 2^53. 12 becomes an integer and 12.5 a double, and digits too many for 64 bits also
// fall through to double.
QVariant numberValue(const QString& text)
{
    bool whole = false;
    const qlonglong n = text.trimmed().toLongLong(&whole);
    if (whole)
        return n;
    return text.trimmed().toDouble();
}

// Existence is kept apart from the lot because a contract may be present with a NULL market lot,
// and checkKeyedTrades reports the two cases differently.
struct ContractFacts {
    bool exists = false;
    QVariant marketLot;
};

ContractFacts contractFacts(Con3& con, const QString& exchange, const QString& contract)
{
    // Should several rows carry the name, the ordering picks one by its lot and not by chance.
    // Checking and saving both read the lot through this query, so they choose alike.
    QSqlQuery q = con.exec(QStringLiteral("SELECT MKTLOT FROM COCONTRACTS WHERE EXCHANGE = ? AND CONTNAME = ? "
                                          "ORDER BY MKTLOT DESC LIMIT 1"),
                           {exchange, contract});
    ContractFacts facts;
    if (q.next()) {
        facts.exists = true;
        facts.marketLot = q.value(0);
    }
    return facts;
}

bool isMcx(const QString& exchange)
{
    return exchange == QLatin1String("MCX");
}

// Reads the last nine characters: FUTCOMGOLD05APR2024 gives 5 April 2024. The result is empty when
// they form no date.
std::optional<QDate> expiryOf(const QString& contract)
{
    return dates::parse(contract.right(9), QStringLiteral("DDMONYYYY"));
}

} // namespace

// Built from the same table that listTrades searches by, so a column added there is offered and
// understood at once.
QStringList tradeSearchChoices()
{
    QStringList out{QStringLiteral("None")};
    for (const SearchColumn& s : kSearchColumns)
        out << QLatin1String(s.choice);
    return out;
}

// Searches are checked before the date, so a bad number is reported first when both are wrong. An
// empty search value passes, since listTrades answers it with no rows.
std::optional<TradeListRefusal> checkTradeListFilter(const TradeListFilter& filter)
{
    static const char* const boxes[] = {"First Search", "Second Search"};
    for (int i = 0; i < 2; ++i) {
        const TradeSearch& s = filter.searches[i];
        const SearchColumn* column = searchColumnOf(s.column);
        if (column && column->numeric && !s.value.isEmpty() && !isPlainNumber(s.value))
            return TradeListRefusal{QStringLiteral("%1: \"%2\" is not a number to compare with %3")
                                        .arg(QLatin1String(boxes[i]), s.value, s.column)};
    }
    if (!filter.tradeDate.isValid())
        return TradeListRefusal{QStringLiteral("Invalid Date")};
    return std::nullopt;
}

std::vector<ListedTrade> listTrades(Con3& con, const TradeListFilter& filter)
{
    const bool mcx = isMcx(filter.exchange);
    const bool byExpiry = filter.order == TradeListFilter::Order::SymbolExpiry;
    const bool bySymbol = filter.order != TradeListFilter::Order::TradeTime;
    // Columns are read back by position, 0 to 9. The two variable ones are position 5, the lot or
    // a plain NULL, and position 9, the second sort key; the NULL keeps the later positions the
    // same for every exchange.
    QString sql = QStringLiteral("SELECT t.CLIENTCODE, p.PAR_NAME, t.SECURITYNAME, t.MULTIPLIER, t.TRN_QTY, %1, "
                                 "t.TRADEPRICE, t.ROW_ID, t.SYMBOL, %2 FROM COTRNMAST t ")
                      .arg(mcx ? QStringLiteral("c.MKTLOT") : QStringLiteral("NULL"),
                           byExpiry ? QStringLiteral("t.EXPIRYDATE") : QStringLiteral("t.TRADE_TIME"));
    // MCX shows lots: a trade whose contract is missing has none and is not listed.
    if (mcx)
        sql += QStringLiteral("JOIN COCONTRACTS c ON c.EXCHANGE = t.EXCHANGE AND c.CONTNAME = t.SECURITYNAME ");
    // The left join keeps a trade whose client has no master row. A trade with a NULL TRADESTATUS
    // is left out, because NOT IN yields NULL for it.
    sql += QStringLiteral("LEFT JOIN PARTYMST p ON p.PAR_CODE = t.CLIENTCODE "
                          "WHERE t.TRADE_DATE = %1 AND t.POSTINGFLAG IS NULL AND t.EXCHANGE = ? "
                          "AND t.TRADESTATUS NOT IN ('BF', 'CF', 'CL') AND t.CLIENTCODE IS NOT NULL")
               .arg(con.dateParameter());
    // Values must be appended in the order their placeholders enter the SQL: date, exchange,
    // contract, client, then the searches.
    QVariantList params{filter.tradeDate, filter.exchange};
    if (!filter.contract.isEmpty()) {
        sql += QStringLiteral(" AND t.SECURITYNAME = ?");
        params << filter.contract;
    }
    if (!filter.client.isEmpty()) {
        sql += QStringLiteral(" AND t.CLIENTCODE = ?");
        params << filter.client;
    }
    for (const TradeSearch& s : filter.searches) {
        const SearchColumn* column = searchColumnOf(s.column);
        if (!column)
            continue;
        // A condition that is never true empties the listing. No value is appended for it, so
        // placeholders and parameters still match in number.
        if (s.value.isEmpty()) {
            sql += QStringLiteral(" AND 1 = 0");
            continue;
        }
        // The column name comes from the fixed table and is written into the SQL; the typed value
        // is only ever bound.
        sql += QStringLiteral(" AND t.%1 = %2")
                   .arg(QLatin1String(column->column), column->numeric ? con.numberParameter() : QStringLiteral("?"));
        params << (column->numeric ? numberValue(s.value) : QVariant(s.value));
    }
    // A zero quantity counts as a buy. A NULL quantity satisfies neither comparison, so such a
    // trade shows only when both sides are asked for.
    if (filter.side == TradeListFilter::Side::Buy)
        sql += QStringLiteral(" AND t.TRN_QTY >= 0");
    else if (filter.side == TradeListFilter::Side::Sale)
        sql += QStringLiteral(" AND t.TRN_QTY < 0");

    // Sorted here rather than by the server: text in byte order, alike on
    // both engines whatever the server's collation, and quicker than its
    // sort; the stable sort keeps the database's order among equal keys.
    QSqlQuery q = con.exec(sql, params);
    q.setForwardOnly(true);
    std::vector<ListedTrade> rows;
    std::vector<QByteArray> keys;
    rows.reserve(4096);
    keys.reserve(4096);
    // One key per row: symbol, then trade time or expiry (ISO text), each
    // ascending with NULLs and empty texts (NULL to the original) last.
    const auto appendKey = [](QByteArray& key, const QString& text) {
        // The leading byte, 1 for a text and 2 for none, puts the empty ones last.
        if (text.isEmpty()) {
            key += '\x02';
        } else {
            key += '\x01';
            key += text.toUtf8();
        }
        // The zero byte closes each text, so symbol AB sorts before ABC whatever time or expiry
        // follows it.
        key += '\x00';
    };
    while (q.next()) {
        ListedTrade t;
        t.client = q.value(0).toString();
        t.clientName = q.value(1).toString();
        t.contract = q.value(2).toString();
        t.multiplier = q.value(3);
        t.quantity = q.value(4);
        if (mcx) {
            // A contract without a market lot shows no quantity rather than a
            // division by nothing.
            const QVariant lot = q.value(5);
            // With a lot of 100, a stored quantity of 300 shows as 3 and -300 as -3.
            if (t.quantity.isNull() || lot.isNull() || lot.toDouble() == 0)
                t.quantity = QVariant();
            else
                t.quantity = t.quantity.toDouble() / lot.toDouble();
        }
        t.price = q.value(6);
        t.rowId = q.value(7).toLongLong();
        rows.push_back(std::move(t));
        QByteArray key;
        if (bySymbol)
            appendKey(key, q.value(8).toString());
        // Expiries enter the key as yyyy-MM-dd, whose byte order is also date order. In TradeTime
        // order the symbol is left out above, and this is the whole key.
        const QVariant second = q.value(9);
        if (!byExpiry)
            appendKey(key, second.toString());
        else
            appendKey(key, second.isNull() ? QString() : Con3::toDate(second).toString(Qt::ISODate));
        keys.push_back(std::move(key));
    }
    // Row numbers are sorted in place of the rows, so that keys and rows stay paired by index and
    // each row is moved just once, at the end.
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    std::vector<ListedTrade> out;
    out.reserve(rows.size());
    for (int i : order)
        out.push_back(std::move(rows[i]));
    return out;
}

// A missing contract and one whose multiplier is NULL give the same empty result, as the query
// passes over NULL multipliers.
std::optional<double> contractMultiplier(Con3& con, const QString& exchange, const QString& contract)
{
    const QVariant v = con.scalar(QStringLiteral("SELECT COMULTIPLIER FROM COCONTRACTS WHERE CONTNAME = ? "
                                                 "AND EXCHANGE = ? AND COMULTIPLIER IS NOT NULL LIMIT 1"),
                                  {contract, exchange});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

TradeIdentity tradeIdentity(Con3& con, qint64 rowId)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT USERID, ORGCLIENTID FROM COTRNMAST WHERE ROW_ID = ?"), {rowId});
    TradeIdentity id;
    if (q.next()) {
        id.userId = q.value(0);
        id.orgClientId = q.value(1);
    }
    return id;
}

// Sales are rounded after each addition, so the order of the cells matters: -1.5 then -1 gives 2,
// then 3, while -1 then -1.5 gives 1, then 2.5 rounded to 2. Purchases are rounded once, after the
// loop. Zero cells add to neither total.
QuantityTotals quantityTotals(const QStringList& quantityCells)
{
    QuantityTotals totals;
    double sold = 0;
    for (const QString& cell : quantityCells) {
        const double v = leadingNumber(cell);
        if (v > 0)
            totals.bought += v;
        else if (v < 0)
            sold = std::nearbyint(sold + std::fabs(v)); // the default rounding mode: halves to even
    }
    totals.bought = rounding::halfToEven(totals.bought, 10);
    // Clamped before the cast, because converting a double outside the 32-bit range is undefined
    // in C++.
    totals.sold = qint32(std::clamp(sold, double(INT32_MIN), double(INT32_MAX)));
    return totals;
}

// Stops at the first failure, so the order of the tests decides which message a row with several
// faults gets. Blank cells are caught before their content is looked at, and the contract's form
// before the database is asked for it.
std::optional<QString> checkKeyedTrades(Con3& con, const QString& exchange, const std::vector<KeyedTrade>& rows)
{
    for (const KeyedTrade& r : rows) {
        const QString n = QString::number(r.row);
        const auto fails = [&](const QString& text) { return text + QStringLiteral(" in Row: ") + n; };
        if (r.client.isEmpty())
            return QStringLiteral("Enter Client in Row: ") + n;
        if (!ClientExists(con, r.client))
            return QStringLiteral("Invalid Client Entered in Row ") + n;
        if (r.contract.isEmpty())
            return fails(QStringLiteral("Contract can not blank"));
        if (r.quantity.isEmpty())
            return fails(QStringLiteral("Qty can not blank"));
        if (r.price.isEmpty())
            return fails(QStringLiteral("Trade Price can not blank"));
        if (!isPlainNumber(r.quantity))
            return fails(QStringLiteral("Amount must be numeric"));
        // The screen keys futures only: an option would be stored without
        // its strike and type, and no price would ever meet it.
        if (r.contract.startsWith(QLatin1String("OPT")))
            return fails(QStringLiteral("Options can not be entered here"));
        // expiryOf sees only the last nine characters, so a bare 05APR2024 would pass as a date;
        // the length test refuses it.
        if (r.contract.size() < 15 || !expiryOf(r.contract))
            return fails(QStringLiteral("Invalid Contract Name"));
        const ContractFacts facts = contractFacts(con, exchange, r.contract);
        if (!facts.exists)
            return fails(QStringLiteral("Contract not found for %1").arg(exchange));
        // Saving multiplies the typed lots by this value, and a NULL reads as 0 there, so the
        // trade would be stored with no quantity.
        if (isMcx(exchange) && (facts.marketLot.isNull() || facts.marketLot.toDouble() == 0))
            return fails(QStringLiteral("Market Lot not found for Contract"));
        if (!isPlainNumber(r.price))
            return fails(QStringLiteral("Trade Price must be numeric"));
        // An empty multiplier cell fails the number test as well, hence the wording of the
        // message.
        if (!isPlainNumber(r.multiplier))
            return fails(QStringLiteral("Multiplier not found for Contract"));
        // Compared as typed, so for MCX the limit applies to lots, before the market lot is
        // multiplied in. 999999 itself is accepted.
        if (leadingNumber(r.quantity) > kMaxKeyedQuantity)
            return fails(QStringLiteral("Max Value for Qty is 999999"));
        if (leadingNumber(r.price) > kMaxKeyedPrice)
            return fails(QStringLiteral("Max Value for Trade Price is 99999.00"));
    }
    return std::nullopt;
}

void saveKeyedTrades(Con3& con, const QString& exchange, const QDate& tradeDate, const std::vector<KeyedTrade>& rows)
{
    // Repeated here whatever the caller has checked: the loop below dereferences expiryOf without
    // a test of its own. It runs before the transaction opens, so a refusal has nothing to undo.
    if (const std::optional<QString> refused = checkKeyedTrades(con, exchange, rows))
        throw DbError(*refused);
    Transaction transaction(con);
    // Two desks saving their first trades at once make the copy table once.
    con.lockExclusive(QStringLiteral("COM_TEMP"));
    // The test has to follow the lock. A desk that waited for it then finds the table made and
    // does not try to create it again.
    if (!con.tableExists(QStringLiteral("COM_TEMP")))
        con.createEmptyCopy(QStringLiteral("COTRNMAST"), QStringLiteral("COM_TEMP"));
    // Quantities, prices and multipliers are fitted to the columns of COTRNMAST once, and both
    // tables receive the same fitted numbers.
    const ColumnScale scale(con, QStringLiteral("COTRNMAST"));

    static const QString columns = QStringLiteral(
        "TRADE_DATE, CLIENTCODE, SECURITYNAME, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, TRADESTATUS, "
        "BOOKTYPE, MKT_TYPE, BUYSELLIND, TRN_QTY, TRADEPRICE, NETPRICE, TRN_SLNO, TRN_BROK, BROKROUND, "
        "MULTIPLIER, BROKTYPE, STRIKEPRICE, EXCHANGE");
    // Twelve values are bound for each row: the nine in common, the serial, then the two in tail.
    // A column added to the list needs its value at the same place here and in those lists.
    const QString values = QStringLiteral("%1, ?, ?, 'FUTCOM', ?, %1, 'FF', '11', 'RL', '01', ?, ?, ?, ?, ?, 0, 0, "
                                          "?, 'V', 0, ?")
                               .arg(con.dateParameter());
    QSqlQuery intoCopy = con.prepare(QStringLiteral("INSERT INTO COM_TEMP (%1) VALUES (%2)").arg(columns, values));
    QSqlQuery intoTrades = con.prepare(QStringLiteral("INSERT INTO COTRNMAST (%1) VALUES (%2)").arg(columns, values));

    for (const KeyedTrade& r : rows) {
        // MCX cells hold lots and the table holds units: -3 with a lot of 100 is stored as -300.
        // For other exchanges the cell is already the stored quantity.
        const double lot = isMcx(exchange) ? contractFacts(con, exchange, r.contract).marketLot.toDouble() : 1.0;
        const double cellQuantity = leadingNumber(r.quantity);
        const double quantity = scale(QStringLiteral("TRN_QTY"), cellQuantity * lot);
        const double price = scale(QStringLiteral("TRADEPRICE"), leadingNumber(r.price));
        // The side follows the sign of the typed quantity: "2" below zero, otherwise "1", so zero
        // counts as a buy, as in the listing. The price is bound twice, as trade price and as net
        // price, and a client of blanks alone becomes NULL.
        const QVariantList common{
            tradeDate,
            r.client.trimmed().isEmpty() ? QVariant() : QVariant(r.client),
            r.contract,
            prices::symbolOf(r.contract),
            *expiryOf(r.contract),
            cellQuantity < 0 ? QStringLiteral("2") : QStringLiteral("1"),
            quantity,
            price,
            price,
        };
        const QVariantList tail{scale(QStringLiteral("MULTIPLIER"), leadingNumber(r.multiplier)), exchange};
        // The serial is drawn inside the loop, so a trade and its copy in COM_TEMP carry different
        // TRN_SLNO values and cannot be matched by it.
        for (QSqlQuery* insert : {&intoCopy, &intoTrades})
            Con3::execPrepared(*insert, QVariantList(common) << con.nextSequenceValue() << tail);
    }
    // Reached only when every row is in both tables; an exception from any insert leaves before
    // the commit.
    transaction.commit();
}

} // namespace positions
