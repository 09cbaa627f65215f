/*
 * Writes the rows a cycle test needs and reads back what the cycle built, as maps for single rows
 * or as joined texts for whole tables. Contracts and trades take their name from contract(), which
 * is what ties them together; prices are given that name by the caller. rowsOf() and sumsRows()
 * both go through rowTexts() and sort the result, so two runs can be compared whatever order the
 * database returns rows in.
 */
#include "tests/riskdesk/cyclefixture.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include "foundation/readhelpers.h"
#include "riskdesk/tradesums.h"

#include <QSqlRecord>
#include <cmath>
#include <mutex>

QString CycleTest::contract(const QString& instrument, const QString& symbol, const QDate& expiry)
{
    // FUTCOM, GOLD and 5 February 2024 give FUTCOMGOLD05FEB2024. The parts are joined without a
    // separator.
    return instrument + symbol + dates::format(expiry, "DDMONYYYY").toUpper();
}

QString CycleTest::addContract(const QString& exchange, const QString& instrument, const QString& symbol,
                               const QDate& expiry, double lot, double multiplier)
{
    // Built as addTrade() builds SECURITYNAME, so a trade with the same instrument, symbol and
    // expiry belongs to this contract. Pass the returned name to addPrice().
    const QString name = contract(instrument, symbol, expiry);
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, MKTLOT, COMULTIPLIER) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {name, exchange, instrument, symbol, expiry, lot, multiplier});
    return name;
}

void CycleTest::addClient(const QString& code, const QVariant& status, const QVariant& trxPer)
{
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, STATUS, TRX_PER) VALUES (?, ?, ?, ?)",
             {code, "Client " + code, status, trxPer});
}

void CycleTest::addTrade(const Trade& t)
{
    // Lives as long as the process and is not reset between tests: numbers stay unique, but a test
    // cannot count on a particular one.
    static int tradeNo = 1;
    // The one price goes into both TRADEPRICE and NETPRICE, and the one number into both TRN_SLNO
    // and TRADENO.
    con.exec("INSERT INTO COTRNMAST (TRN_SLNO, EXCHANGE, TRADENO, TRADE_DATE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, "
             "EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, SECURITYNAME, CLIENTCODE, TRN_QTY, TRADEPRICE, NETPRICE, MULTIPLIER) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {tradeNo, t.exchange, tradeNo, t.tradeDate, t.status, t.instrument, t.symbol, t.expiry, t.strike,
              t.optionType, contract(t.instrument, t.symbol, t.expiry), t.client, t.qty, t.price, t.price,
              t.multiplier});
    ++tradeNo;
}

void CycleTest::addPrice(const QString& exchange, const QString& contractName, const QDate& expiry,
                         const QVariant& price, const QDate& date, const QVariant& strike, const QVariant& optionType)
{
    // Strike 0 and option type FF are the defaults here and in Trade, so a default price matches a
    // default trade.
    con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, EXPIRYDATE, CLOSPRICE, STRIKEPRICE, OPTIONTYPE) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {date, exchange, contractName, expiry, price, strike, optionType});
}

void CycleTest::addDailyMargin(const QString& exchange, const QString& symbol, const QDate& expiry,
                               const QDate& marginDate, std::initializer_list<std::pair<const char*, double>> rates)
{
    QStringList columns{"EXCHANGE", "SYMBOL", "EXPIRYDATE", "MDATE"};
    QVariantList values{exchange, symbol, expiry, marginDate};
    for (const auto& [column, value] : rates) {
        // A column name cannot be bound as a parameter, so it goes into the statement text through
        // checkedIdentifier(); the rate itself is bound.
        columns << Con3::checkedIdentifier(column);
        values << value;
    }
    // One mark for each column: two rates make six columns, six marks and six values.
    con.exec(QStringLiteral("INSERT INTO DLYMGN (%1) VALUES (%2)")
                 .arg(columns.join(", "), QStringList(QList<QString>(columns.size(), "?")).join(", ")),
             values);
}

void CycleTest::addLedger(const QString& client, const QString& exchange, double credit, double debit)
{
    // The type is fixed to O and the date to the working day; a test that needs others has to
    // insert its own row.
    con.exec("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, CREDIT, DEBIT, TRN_TYPE, WDATE) VALUES (?, ?, ?, ?, 'O', ?)",
             {client, exchange, credit, debit, day()});
}

void CycleTest::addSymbolMargin(const QString& client, const QString& symbol, const QString& exchange, double span,
                                double exposure, const QVariant& addMargin, const QVariant& spanBenefit)
{
    // The exposure is stored in the column MTMVALUE, so read it back under that name.
    con.exec("INSERT INTO SYMBOLMARGIN (CLIENTCD, SYMBOL, EXCHANGE, SPAN, MTMVALUE, ADDMARGIN, SPAN_BEN) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {client, symbol, exchange, span, exposure, addMargin, spanBenefit});
}

QVariantMap CycleTest::row(const QString& table, const QString& where, const QVariantList& params)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where), params);
    QVariantMap out;
    if (!q.next())
        return out;
    // The record and values are copied before the check below, whose next() moves the query off
    // this row. Names are upper-cased because databases differ in the case they return, so look
    // columns up in capitals.
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i).toUpper(), q.value(i));
    EXPECT_FALSE(q.next()) << "more than one " << table.toStdString() << " row where " << where.toStdString();
    return out;
}

qint64 CycleTest::count(const QString& table, const QString& where, const QVariantList& params)
{
    return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toLongLong();
}

QVariantMap CycleTest::position(const QString& client, const QString& instrument, const QString& symbol,
                                const QDate& expiry, double strike, const QString& optionType)
{
    // A NULL strike in NETPOS is found with strike 0. The option type has no such fallback: a row
    // with NULL there is not found.
    return row("NETPOS",
               "CODE = ? AND INSTRUMENT_TYPE = ? AND SYMBOL = ? AND EXPIRYDATE = ? AND COALESCE(STRIKEPRICE, 0) = ? "
               "AND OPTIONTYPE = ?",
               {client, instrument, symbol, expiry, strike, optionType});
}

double num(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    // A column the map lacks, or the empty map of a row not found, gives NaN too, and NaN fails
    // every equality or nearness check.
    if (!v.isValid() || v.isNull())
        return std::nan("");
    return v.toDouble();
}

bool isNull(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    // Also true for a column the map lacks, so check that the row was found before relying on it.
    return !v.isValid() || v.isNull();
}

namespace {

// Each row `q` has left, as rowsOf() gives them (unsorted).
QStringList rowTexts(QSqlQuery& q)
{
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int c = 0; c < q.record().count(); ++c) {
            const QVariant v = q.value(c);
            bool number = false;
            // Text such as "11" converts as well, so the type is checked below and strings keep
            // their exact characters. Real numbers are written with 15 significant digits, which
            // makes 5 and 5.0 the same and hides rounding noise in the last bits.
            const double d = v.toDouble(&number);
            values << (v.isNull()                                        ? QStringLiteral("NULL")
                       : number && v.typeId() != QMetaType::QString ? QString::number(d, 'g', 15)
                                                                     : v.toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

QStringList CycleTest::rowsOf(const QString& table)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT * FROM %1").arg(table));
    QStringList rows = rowTexts(q);
    rows.sort();
    return rows;
}

// Where helpers hold the sums, the select runs once on each of them, so an aggregate gives one row
// per helper and not one total.
QStringList CycleTest::sumsRows(const TradeSums& sums, const QString& select)
{
    QStringList rows;
    if (!sums.heldBy()) {
        QSqlQuery q = con.exec(sums.into(select));
        rows = rowTexts(q);
    } else {
        std::mutex mutex;
        // The callback uses local variables by reference, so the wait() at the end is needed
        // before the rows are sorted and the mutex goes out of scope.
        sums.heldBy()->startOnEach(settings(), [&](Con3& helper, int) {
            // A copy for each helper, because replace() changes the string in place and the select
            // is shared.
            QString sql = select;
            QSqlQuery q = helper.exec(sql.replace(QLatin1String("{SUMS}"), TradeSums::heldTable(helper)));
            const QStringList held = rowTexts(q);
            // Taken only for the append, so that the helpers' queries can run side by side.
            const std::lock_guard lock(mutex);
            rows << held;
        }).wait();
    }
    rows.sort();
    return rows;
}
