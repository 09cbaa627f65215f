/*
 * Turns one generated SampleDay into the files a trading desk imports, and sets a desk database up
 * to read them. writeDayFile picks the writer for a DayFile, and each writer walks the day's
 * contracts, clients, openings or trades and puts texts at fixed column numbers. The day is only
 * read, so the files agree with one another on tokens, prices and client codes, whatever order
 * they are written in. fileName gives the name a file goes by, and prepareDesk stores paths built
 * from those same names without writing the files themselves. A caller therefore has to write them
 * into the same folder under those names for the stored paths to lead anywhere.
 */
#include "tools/sampleday/dayfiles.h"

#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/dates.h"
#include "foundation/schema/schema.h"
#include "foundation/workbook/sheetexport.h"
#include "masters/customview.h"
#include "masters/parameterrow.h"
#include "riskdesk/depositstrip.h"
#include "tools/gensupport/mg13lines.h"
#include "tools/gensupport/textfile.h"
#include "tools/spangen/spanfile.h"
#include "tools/tradegen/tradelines.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <map>
#include <stdexcept>

namespace sampleday {
namespace {

// ---- texts as the files write them ----

QString dmyCompact(const QDate& d) // 17122026, as the margin files' names carry it
{
    // Day and month keep their leading zeros, so the text has a fixed width of eight characters: 5
    // January 2024 gives 05012024.
    return d.toString(QStringLiteral("ddMMyyyy"));
}

// The MCX files mix this form with the dashed one: closing prices and positions use it for both
// dates, the exposure file uses it for its date but dashes the expiry, and the contract file
// dashes the expiry too. Check the column before swapping one helper for the other.
QString monthText(const QDate& d) // 17DEC2026
{
    return dates::format(d, QStringLiteral("DDMONYYYY"));
}

QString dashedMonthText(const QDate& d) // 17-DEC-2026
{
    return dates::format(d, QStringLiteral("DD-MON-YYYY"));
}

// Fixed notation, so a large value never turns into an exponent, and a point as decimal mark
// whatever the locale, which keeps commas out of the comma files. 1234.5 gives 1234.50.
QString number(double v, int decimals = 2)
{
    return QString::number(v, 'f', decimals);
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. Going
// through a 64-bit integer leaves no decimal point in the text.
QString wholeNumber(double v)
{
    return QString::number(qint64(std::llround(v)));
}

using gensupport::lineOf;

using gensupport::TextFile;

// The index counts through all the day's contracts, not those of one exchange; contractsOf and
// Trade::contract hand out such indexes. It is not checked, and the reference is good only as long
// as the day keeps its contracts.
const Contract& contractOf(const SampleDay& day, int index)
{
    return day.contracts()[size_t(index)];
}

// ---- contract files ----

void writeMcxContracts(const SampleDay& day, const QString& path)
{
    // No heading row here, unlike the platform's contract file. In the lineOf calls the first
    // argument is the number of columns and each pair is a column, counted from 0, with its text,
    // so a new pair must stay below that number.
    TextFile out(path);
    for (const int i : day.contractsOf(Mcx)) {
        const Contract& c = contractOf(day, i);
        const universe::Commodity& k = *c.commodity;
        // Column 3 comes from an integer division of the contract's index among all contracts:
        // indexes 0 to 2 give 900, 3 to 5 give 901, and 7 gives 902. Reordering the day's
        // contracts changes these numbers.
        out.line(lineOf(50, {{0, QStringLiteral("FUTCOM")}, {1, QStringLiteral("MCX")}, {2, QString::number(c.token)},
                             {3, QString::number(900 + i / 3)}, {4, k.symbol}, {5, k.symbol},
                             {9, dashedMonthText(c.expiry)}, {10, c.name()}, {12, k.priceUnit}, {13, k.lotUnit},
                             {18, wholeNumber(c.marketLot)}, {19, number(k.tick)}, {20, wholeNumber(k.lotQuantity)},
                             {48, number(c.multiplier, 4)}, {49, QStringLiteral("1")}}));
    }
}

void writeNcdexContracts(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    for (const int i : day.contractsOf(Ncdex)) {
        const Contract& c = contractOf(day, i);
        const universe::Commodity& k = *c.commodity;
        // The start date is derived from the expiry, six calendar months earlier. Where that month
        // is shorter, Qt takes its last day: an expiry of 31 August starts at the end of February.
        const QDate start = c.expiry.addMonths(-6);
        // Column 10 is the price unit after its first space, so a unit such as "RS 10 KGS" would
        // give "10 KGS", and a unit without a space gives an empty text. The six price columns 20
        // to 25 all carry the previous close, since the contract file describes the state before
        // the day's trading.
        out.line(lineOf(29, {{0, QString::number(c.token)}, {1, QStringLiteral("FUTCOM")}, {2, k.symbol},
                             {3, dashedMonthText(c.expiry)}, {5, QStringLiteral("XX")}, {7, QStringLiteral("1")},
                             {8, QStringLiteral("1")}, {9, k.priceUnit}, {10, k.priceUnit.section(' ', 1)},
                             {11, wholeNumber(k.lotQuantity)}, {12, k.lotUnit}, {13, wholeNumber(c.marketLot)},
                             {14, dashedMonthText(start)}, {15, dashedMonthText(c.expiry)}, {18, QStringLiteral("N")},
                             {19, QStringLiteral("F")}, {20, number(c.previousClose)}, {21, number(c.previousClose)},
                             {22, number(c.previousClose)}, {23, number(c.previousClose)},
                             {24, number(c.previousClose)}, {25, number(c.previousClose)}, {27, k.symbol},
                             {28, c.name()}}));
    }
}

void writeTavroContracts(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    // A heading row comes first, with texts only in some of the 52 columns. The rows below use the
    // same positions, so a column moved here has to move there as well.
    out.line(lineOf(52, {{0, QStringLiteral("Kind")}, {2, QStringLiteral("Id")}, {4, QStringLiteral("Symbol")},
                         {6, QStringLiteral("Expiry")}, {10, QStringLiteral("Lot")},
                         {51, QStringLiteral("Multiplier")}}));
    for (const int i : day.contractsOf(Tavro)) {
        const Contract& c = contractOf(day, i);
        // The last column holds the multiplier times the market lot as a whole number, where the
        // MCX contract file gives the bare multiplier with four decimals. A multiplier of 10 and a
        // lot of 5 give 50. The expiry is written with slashes here, but without separators in the
        // platform's closing file.
        out.line(lineOf(52, {{0, QStringLiteral("1")}, {1, QStringLiteral("ACE")}, {2, QString::number(c.token)},
                             {4, c.symbol()}, {6, c.expiry.toString(QStringLiteral("dd/MM/yyyy"))},
                             {10, wholeNumber(c.marketLot)}, {51, wholeNumber(c.multiplier * c.marketLot)}}));
    }
}

// ---- closing prices ----

double priceOf(const Contract& c, bool dayBefore)
{
    // Both closing files of an exchange come from one writer, and this choice is what sets their
    // prices apart. It must follow the same flag as the date in the file, or a price would stand
    // under the wrong day.
    return dayBefore ? c.previousClose : c.close;
}

void writeMcxClosing(const SampleDay& day, const QString& path, bool dayBefore)
{
    // The flag picks date and price together: true gives the previous day with previousClose,
    // false the trade date with close.
    const QDate date = dayBefore ? day.options().previousDay : day.options().tradeDate;
    TextFile out(path);
    for (const int i : day.contractsOf(Mcx)) {
        const Contract& c = contractOf(day, i);
        const double p = priceOf(c, dayBefore);
        // Column 13 is the previous close in either file, so in the file of the day before it
        // equals the prices beside it. Column 15 is filled from the contract's index, 100 for
        // index 0, only to differ from contract to contract.
        out.line(lineOf(16, {{0, monthText(date)}, {1, QString::number(c.token)}, {4, QStringLiteral("FUTCOM")},
                             {5, c.symbol()}, {6, monthText(c.expiry)}, {10, number(p)}, {11, number(p)},
                             {12, number(p)}, {13, number(c.previousClose)}, {14, number(p)},
                             {15, QString::number(100 + i)}}));
    }
}

void writeNcdexClosing(const SampleDay& day, const QString& path, bool dayBefore)
{
    const QDate date = dayBefore ? day.options().previousDay : day.options().tradeDate;
    TextFile out(path);
    for (const int i : day.contractsOf(Ncdex)) {
        const Contract& c = contractOf(day, i);
        const double p = priceOf(c, dayBefore);
        // The same price fills columns 6 to 8 and 24, while column 9 keeps the previous close
        // whichever day the file is for. Columns without a pair, such as 4 and 5, are given no
        // value here.
        out.line(lineOf(26, {{0, dashedMonthText(date)}, {1, QStringLiteral("FUTCOM")}, {2, c.symbol()},
                             {3, dashedMonthText(c.expiry)}, {6, number(p)}, {7, number(p)}, {8, number(p)},
                             {9, number(c.previousClose)}, {24, number(p)}}));
    }
}

// The rows carry no price date, only the expiry. The date of these prices stands in the name that
// fileName gives, so the two platform closing files can't be told apart by their columns.
void writeTavroClosing(const SampleDay& day, const QString& path, bool dayBefore)
{
    TextFile out(path);
    out.line(lineOf(20, {{3, QStringLiteral("Kind")}, {6, QStringLiteral("Symbol")}, {7, QStringLiteral("Expiry")},
                         {19, QStringLiteral("Close")}}));
    for (const int i : day.contractsOf(Tavro)) {
        const Contract& c = contractOf(day, i);
        out.line(lineOf(20, {{0, QStringLiteral("ACE")}, {3, QStringLiteral("Future")}, {6, c.symbol()},
                             {7, dmyCompact(c.expiry)}, {19, number(priceOf(c, dayBefore))}}));
    }
}

// ---- SPAN files ----

void writeSpan(const SampleDay& day, const QString& path, int exchange)
{
    // The book groups futures by symbol: one portfolio per symbol, with a future for each of its
    // expiries. It is built in full before writeSpanFile is called, so contracts of one symbol
    // need not stand next to each other.
    spangen::SpanBook book;
    book.exchange = exchangeCode(exchange);
    book.businessDate = day.options().tradeDate;
    // Holds positions in book.portfolios rather than pointers, because push_back may move the
    // portfolios to new memory.
    std::map<QString, size_t> portfolioOf;
    for (const int i : day.contractsOf(exchange)) {
        const Contract& c = contractOf(day, i);
        // The size before the push is exactly the position the new portfolio will take, so the map
        // entry is right once the block below has run. For a symbol already known, try_emplace
        // changes nothing and returns the earlier position.
        auto [at, added] = portfolioOf.try_emplace(c.symbol(), book.portfolios.size());
        // The first contract of a symbol, in the order contractsOf gives, sets the portfolio's
        // spot price, physical risk and spread rate; later expiries add only their own future. The
        // spread rate is rounded to two decimals: a scan range of 123.47 becomes 1234.7, rounds to
        // 1235 and gives 12.35.
        if (added) {
            spangen::SpanPortfolio p;
            p.symbol = c.symbol();
            p.spot = c.close;
            p.physicalRisk = spangen::futuresRiskArray(c.scanRange);
            // A spread of two months is charged a tenth of the scan range.
            p.spreadRate = std::round(c.scanRange * 10) / 100;
            book.portfolios.push_back(p);
        }
        spangen::SpanFuture f;
        f.expiry = c.expiry;
        f.price = c.close;
        f.scanRange = c.scanRange;
        f.risk = spangen::futuresRiskArray(c.scanRange);
        book.portfolios[at->second].futures.push_back(f);
    }
    spangen::writeSpanFile(path, book);
}

// ---- client margin files (MG13) ----

void writeMcxMg13(const SampleDay& day, const QString& path)
{
    // The header names the date and member, and the client lines repeat both. The NCDEX file has
    // no header line and passes no member.
    const QDate date = day.options().tradeDate;
    TextFile out(path);
    out.line(gensupport::mcxMg13Header(date, day.options().mcxMember));
    for (size_t i = 0; i < day.clients().size(); ++i) {
        // figures() runs parallel to clients(): entry i belongs to client i, so the two must keep
        // the same order and length.
        const ClientFigures& f = day.figures()[i];
        // A client without span margin on MCX gets no line at all, even if its exposure were not
        // zero.
        if (f.span[Mcx] != 0)
            out.line(gensupport::mcxMg13Line(date, day.options().mcxMember, day.clients()[i].code, f.span[Mcx],
                                             f.exposure[Mcx]));
    }
}

void writeNcdexMg13(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    for (size_t i = 0; i < day.clients().size(); ++i) {
        const ClientFigures& f = day.figures()[i];
        // Selects on the NCDEX span margin alone, as the MCX file does on its own, but the line
        // also carries the client's mark-to-market figure. A client with only an mtm amount is
        // left out.
        if (f.span[Ncdex] != 0)
            out.line(gensupport::ncdexMg13Line(day.options().tradeDate, day.clients()[i].code, f.span[Ncdex],
                                               f.exposure[Ncdex], f.mtm[Ncdex]));
    }
}

// ---- daily margins and exposure percentages ----

void writeMcxDailyMargin(const SampleDay& day, const QString& path)
{
    // The thirteen headings match the row values below by position only, so both lists have to
    // change together.
    const QStringList headings{"Exchange",        "Margin Date",      "Instrument",         "Symbol",   "Expiry",
                               "Initial Margin %", "Tender Margin %", "Total Margin %",     "Additional Long %",
                               "Additional Short %", "Special Long %", "Special Short %", "Delivery Margin %"};
    QList<QVariantList> rows;
    for (const int i : day.contractsOf(Mcx)) {
        const Contract& c = contractOf(day, i);
        const DailyRates r = day.dailyRates(c);
        // The dates go in as date values, not as texts like in the comma files. The total adds
        // only the long side's additional margin: a scan percentage of 8 with 2 long and 1 short
        // gives 10, and the short 1 appears only in its own column.
        rows.push_back({QStringLiteral("MCX"), day.options().tradeDate, QStringLiteral("FUTCOM"), c.symbol(), c.expiry,
                        c.commodity->scanPercent, 0.0, c.commodity->scanPercent + r.addLong, r.addLong, r.addShort, 0.0,
                        0.0, 0.0});
    }
    workbook::exportSheet(path, QStringLiteral("Margins"), headings, rows);
}

void writeNcdexDailyMargin(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    out.line(QByteArray("Exchange,Instrument,Symbol,Expiry,Initial Margin,Exposure Margin,Pre Expiry Margin,"
                        "Total Margin,Additional Long,Additional Short,Cash Long,Cash Short"));
    for (const int i : day.contractsOf(Ncdex)) {
        const Contract& c = contractOf(day, i);
        const DailyRates r = day.dailyRates(c);
        const universe::Commodity& k = *c.commodity;
        // Here the total takes in the exposure margin as well, which the MCX workbook leaves out:
        // 8 initial, 3 exposure and 2 additional long give 13. As there, the additional short rate
        // is not part of it.
        out.line(lineOf(12, {{0, QStringLiteral("NCDEX")}, {1, QStringLiteral("FUTCOM")}, {2, c.symbol()},
                             {3, dashedMonthText(c.expiry)}, {4, number(k.scanPercent)},
                             {5, number(k.exposurePercent)}, {6, number(0)},
                             {7, number(k.scanPercent + k.exposurePercent + r.addLong)}, {8, number(r.addLong)},
                             {9, number(r.addShort)}, {10, number(0)}, {11, number(0)}}));
    }
}

void writeTavroDailyMargin(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    out.line(QByteArray("Symbol,Expiry,Initial Margin,Tender Margin,Exposure,Total,Long,Short,Cash Long,Cash Short"));
    for (const int i : day.contractsOf(Tavro)) {
        const Contract& c = contractOf(day, i);
        const DailyRates r = day.dailyRates(c);
        // The initial margin comes from dailyRates and not from the commodity's scan percentage as
        // for the two exchanges. With tender and exposure at zero, the total is that same rate.
        out.line(lineOf(10, {{0, c.symbol()}, {1, dashedMonthText(c.expiry)}, {2, number(r.initial)}, {3, number(0)},
                             {4, number(0)}, {5, number(r.initial)}, {8, number(0)}, {9, number(0)}}));
    }
}

void writeMcxExposure(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    out.line(QByteArray("Date,Exchange,Instrument,Symbol,Expiry,Lot,Price,Exposure Margin %"));
    for (const int i : day.contractsOf(Mcx)) {
        const Contract& c = contractOf(day, i);
        // The percentage belongs to the commodity, so expiries of one symbol repeat it; lot and
        // closing price are the contract's own. prepareDesk sets EXPOMGN_CAL so that MCX exposure
        // is taken from this file.
        out.line(lineOf(8, {{0, monthText(day.options().tradeDate)}, {1, QStringLiteral("MCX")},
                            {2, QStringLiteral("FUTCOM")}, {3, c.symbol()}, {4, dashedMonthText(c.expiry)},
                            {5, wholeNumber(c.marketLot)}, {6, number(c.close)},
                            {7, number(c.commodity->exposurePercent)}}));
    }
}

// ---- opening positions and deposits ----

void writeMcxPositions(const SampleDay& day, const QString& path)
{
    // Opening positions are those left at the end of the previous day, hence its date in the rows
    // and, through fileName, in the name.
    const QString fileDate = monthText(day.options().previousDay);
    TextFile out(path);
    for (const Trade& t : day.openings()) {
        const Contract& c = contractOf(day, t.contract);
        if (c.exchange != Mcx)
            continue;
        // MCX quantities are written in lots, while Trade::units counts units with its sign as the
        // side. With a market lot of 100, -300 units give 3 in column 20 and 0 in column 18. The
        // market lot must not be zero.
        const double lots = std::fabs(t.units) / c.marketLot;
        out.line(lineOf(29, {{0, fileDate}, {1, day.options().mcxMember}, {4, day.clients()[size_t(t.client)].code},
                             {5, QStringLiteral("FUTCOM")}, {6, c.symbol()}, {7, monthText(c.expiry)},
                             {18, t.units > 0 ? wholeNumber(lots) : QStringLiteral("0")},
                             {20, t.units < 0 ? wholeNumber(lots) : QStringLiteral("0")}, {28, number(t.price)}}));
    }
}

void writeNcdexPositions(const SampleDay& day, const QString& path)
{
    const QString fileDate = dashedMonthText(day.options().previousDay);
    TextFile out(path);
    for (const Trade& t : day.openings()) {
        const Contract& c = contractOf(day, t.contract);
        if (c.exchange != Ncdex)
            continue;
        // Unlike MCX, the quantity stays in units. The side is chosen by the columns: 50 units
        // bought at 200 put 50 in column 14 and 10000.00 in column 15, while the same sale goes to
        // columns 16 and 17. The other side's pair is given no text.
        const double units = std::fabs(t.units);
        const QString value = number(units * t.price);
        const bool buy = t.units > 0;
        // Brought forward on its side: BFLONGQTY and value, or BFSHORTQTY and value.
        out.line(lineOf(46, {{0, fileDate}, {3, QStringLiteral("CM01")}, {5, day.options().ncdexMember},
                             {6, QStringLiteral("C")}, {7, day.clients()[size_t(t.client)].code},
                             {8, QStringLiteral("FUTCOM")}, {9, c.symbol()}, {10, dashedMonthText(c.expiry)},
                             {11, QStringLiteral("0")}, {12, QStringLiteral("FF")},
                             {buy ? 14 : 16, wholeNumber(units)}, {buy ? 15 : 17, value},
                             {37, number(t.price)}}));
    }
}

void writeTavroPositions(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    for (const Trade& t : day.openings()) {
        const Contract& c = contractOf(day, t.contract);
        if (c.exchange != Tavro)
            continue;
        // A single quantity column with its sign kept, so a short position shows as a negative
        // number instead of moving to another column.
        out.line(lineOf(9, {{0, day.clients()[size_t(t.client)].code}, {1, QStringLiteral("FUTCOM")}, {2, c.symbol()},
                            {3, dashedMonthText(c.expiry)}, {4, c.name()}, {5, wholeNumber(t.units)},
                            {6, number(t.price)}, {7, QStringLiteral("0")}, {8, QStringLiteral("FF")}}));
    }
}

void writeDeposits(const SampleDay& day, const QString& path)
{
    TextFile out(path);
    for (const Client& client : day.clients()) {
        // One line per client and exchange, so a client may have several lines or none. The array
        // position e is also what exchangeCode turns into the exchange's text, so both must number
        // the exchanges alike.
        for (int e = 0; e < kExchanges; ++e) {
            if (client.deposit[size_t(e)] > 0)
                out.line(lineOf(3, {{0, exchangeCode(e)}, {1, client.code}, {2, number(client.deposit[size_t(e)])}}));
        }
    }
}

// ---- trade files ----

tradegen::TradeLine tradeLine(const SampleDay& day, const Trade& t)
{
    // Gathers a trade in one common form for the three line formats. The side moves from the sign
    // of the units into the buy flag and the quantity becomes positive: -20 units turn into a sale
    // of 20, still in units and not in lots.
    const Contract& c = contractOf(day, t.contract);
    const Client& client = day.clients()[size_t(t.client)];
    tradegen::TradeLine line;
    line.tradeNo = t.tradeNo;
    line.orderNo = t.orderNo;
    line.symbol = c.symbol();
    line.expiry = c.expiry;
    line.userId = client.userId;
    line.buy = t.units > 0;
    line.quantity = std::fabs(t.units);
    line.price = t.price;
    line.clientId = client.code;
    line.time = QDateTime(day.options().tradeDate, t.time);
    line.terminal = client.userId + QStringLiteral("XA");
    // The client's user id is appended to fixed digits, so this text and the terminal change with
    // the client while the member id depends on the exchange.
    line.ctcl = QStringLiteral("4000000%1").arg(client.userId);
    // The member is the one the day's options give for the contract's exchange; whatever is
    // neither MCX nor NCDEX counts as the platform.
    switch (c.exchange) {
    case Mcx: line.memberId = day.options().mcxMember; break;
    case Ncdex: line.memberId = day.options().ncdexMember; break;
    default: line.memberId = day.options().tavroMember; break;
    }
    return line;
}

void writeTrades(const SampleDay& day, const QString& path, int exchange)
{
    TextFile out(path);
    // Only the platform's trade file begins with a heading; the exchanges' files start with the
    // first trade.
    if (exchange == Tavro)
        out.line(tradegen::tavroHeading());
    // Trades keep the order the day holds them in, and filtering by exchange does not change it.
    for (const Trade& t : day.trades()) {
        if (contractOf(day, t.contract).exchange != exchange)
            continue;
        const tradegen::TradeLine line = tradeLine(day, t);
        out.line(exchange == Mcx     ? tradegen::mcxTradeLine(line)
                 : exchange == Ncdex ? tradegen::ncdexTradeLine(line)
                                     : tradegen::tavroTradeLine(line));
    }
}

// ---- rate workbooks ----

void writeRates(const SampleDay& day, const QString& path, int exchange)
{
    QList<QVariantList> rows;
    // The platform's sheet has a layout of its own: twelve columns with the series text in the
    // second and the rate in the last. It returns early, so the four-column sheet below serves MCX
    // and NCDEX only.
    if (exchange == Tavro) {
        QStringList headings{"Exchange", "Series"};
        // Adds nine filler headings, Column2 to Column10, which puts Rate at position 11, counted
        // from 0.
        for (int i = 2; i < 11; ++i)
            headings << QStringLiteral("Column%1").arg(i);
        headings << "Rate";
        for (const int i : day.contractsOf(Tavro)) {
            const Contract& c = contractOf(day, i);
            // The series joins symbol, day, month and a two-digit year without spaces, so GOLD
            // expiring on 17 December 2026 reads GOLD17DEC26. The year is padded to two digits:
            // 2005 gives 05, not 5.
            QVariantList row{QStringLiteral("ACE"),
                             c.symbol() + dates::format(c.expiry, QStringLiteral("ddMON"))
                                 + QStringLiteral("%1").arg(c.expiry.year() % 100, 2, 10, QLatin1Char('0'))};
            // Pads with empty cells up to eleven values, so that the close lands under Rate.
            // Changing the number of filler headings means changing this limit too.
            while (row.size() < 11)
                row << QVariant();
            row << c.close;
            rows.push_back(row);
        }
        workbook::exportSheet(path, QStringLiteral("Rates"), headings, rows);
        return;
    }
    for (const int i : day.contractsOf(exchange)) {
        const Contract& c = contractOf(day, i);
        // The close is the starting rate, equal to the one in the closing file, and the expiry is
        // stored as a date value.
        rows.push_back({QStringLiteral("FUT"), c.symbol(), c.expiry, c.close});
    }
    workbook::exportSheet(path, QStringLiteral("Rates"), {"Kind", "Symbol", "Expiry", "Rate"}, rows);
}

} // namespace

// The list is built once, at the first call, and the same vector is returned afterwards. A new
// DayFile needs an entry here and a case in fileName, description and writeDayFile; without the
// entry, code that loops over this list passes it by.
const std::vector<DayFile>& allDayFiles()
{
    using F = DayFile;
    static const std::vector<DayFile> files{
        F::McxContracts,     F::NcdexContracts,     F::TavroContracts,   F::McxClosingBefore,   F::NcdexClosingBefore,
        F::TavroClosingBefore, F::McxClosing,        F::NcdexClosing,     F::TavroClosing,       F::McxSpan,
        F::NcdexSpan,        F::McxMg13,            F::NcdexMg13,        F::McxDailyMargin,     F::NcdexDailyMargin,
        F::TavroDailyMargin, F::McxExposure,        F::McxPositions,     F::NcdexPositions,     F::TavroPositions,
        F::Deposits,         F::McxTrades,          F::NcdexTrades,      F::TavroTrades,        F::McxRates,
        F::NcdexRates,       F::TavroRates,
    };
    return files;
}

// Closing files of both days share one name pattern and differ only by the date in it, so
// previousDay and tradeDate must not be equal or one would overwrite the other. Contract, trade
// and rate files carry no date: a second day written to the same folder replaces them, and the
// paths stored by prepareDesk stay the same.
QString fileName(const SampleDay& day, DayFile file)
{
    const QString d = dmyCompact(day.options().tradeDate);
    const QString before = dmyCompact(day.options().previousDay);
    switch (file) {
    case DayFile::McxContracts: return QStringLiteral("mcx_contracts.csv");
    case DayFile::NcdexContracts: return QStringLiteral("ncdex_contracts.csv");
    case DayFile::TavroContracts: return QStringLiteral("tavro_contracts.csv");
    case DayFile::McxClosingBefore: return QStringLiteral("mcx_closing_%1.csv").arg(before);
    case DayFile::NcdexClosingBefore: return QStringLiteral("ncdex_closing_%1.csv").arg(before);
    case DayFile::TavroClosingBefore: return QStringLiteral("tavro_closing_%1.csv").arg(before);
    case DayFile::McxClosing: return QStringLiteral("mcx_closing_%1.csv").arg(d);
    case DayFile::NcdexClosing: return QStringLiteral("ncdex_closing_%1.csv").arg(d);
    case DayFile::TavroClosing: return QStringLiteral("tavro_closing_%1.csv").arg(d);
    case DayFile::McxSpan: return QStringLiteral("mcx_span_%1.xml").arg(d);
    case DayFile::NcdexSpan: return QStringLiteral("ncdex_span_%1.xml").arg(d);
    case DayFile::McxMg13: return QStringLiteral("mcx_mg13_%1.csv").arg(d);
    case DayFile::NcdexMg13: return QStringLiteral("ncdex_mg13_%1.csv").arg(d);
    case DayFile::McxDailyMargin: return QStringLiteral("mcx_dailymargin_%1.xlsx").arg(d);
    // The margin date stands in the name: from character 8 for NCDEX, 12 for the platform.
    case DayFile::NcdexDailyMargin: return QStringLiteral("dlymgn_%1_ncdex.csv").arg(d);
    // Characters are counted from 1: "dlymgn_" takes seven and "tavromargin" eleven, so changing
    // either prefix shifts the date away from its place.
    case DayFile::TavroDailyMargin: return QStringLiteral("tavromargin%1.csv").arg(d);
    case DayFile::McxExposure: return QStringLiteral("mcx_exposure_%1.csv").arg(d);
    case DayFile::McxPositions: return QStringLiteral("mcx_positions_%1.csv").arg(before);
    case DayFile::NcdexPositions: return QStringLiteral("ncdex_positions_%1.csv").arg(before);
    case DayFile::TavroPositions: return QStringLiteral("tavro_positions_%1.csv").arg(before);
    case DayFile::Deposits: return QStringLiteral("deposits_%1.csv").arg(d);
    case DayFile::McxTrades: return QStringLiteral("mcx_trades.txt");
    case DayFile::NcdexTrades: return QStringLiteral("ncdex_trades.txt");
    case DayFile::TavroTrades: return QStringLiteral("tavro_trades.csv");
    case DayFile::McxRates: return QStringLiteral("mcx_rates.xlsx");
    case DayFile::NcdexRates: return QStringLiteral("ncdex_rates.xlsx");
    case DayFile::TavroRates: return QStringLiteral("tavro_rates.xlsx");
    }
    // Reached only by a value that is none of the enumerators; the result is then an empty name.
    return {};
}

// The texts name the previous day for the same files whose names carry it, the earlier closing
// prices and the opening positions, so name and description have to be changed together.
QString description(const SampleDay& day, DayFile file)
{
    const QString d = dates::toDmy(day.options().tradeDate);
    const QString before = dates::toDmy(day.options().previousDay);
    switch (file) {
    case DayFile::McxContracts: return QStringLiteral("MCX contract file");
    case DayFile::NcdexContracts: return QStringLiteral("NCDEX contract file");
    case DayFile::TavroContracts: return QStringLiteral("platform contract file");
    case DayFile::McxClosingBefore: return QStringLiteral("MCX closing prices of %1 (new format)").arg(before);
    case DayFile::NcdexClosingBefore: return QStringLiteral("NCDEX closing prices of %1").arg(before);
    case DayFile::TavroClosingBefore: return QStringLiteral("platform closing prices of %1").arg(before);
    case DayFile::McxClosing: return QStringLiteral("MCX closing prices of %1 (new format)").arg(d);
    case DayFile::NcdexClosing: return QStringLiteral("NCDEX closing prices of %1").arg(d);
    case DayFile::TavroClosing: return QStringLiteral("platform closing prices of %1").arg(d);
    case DayFile::McxSpan: return QStringLiteral("MCX SPAN risk parameters");
    case DayFile::NcdexSpan: return QStringLiteral("NCDEX SPAN risk parameters");
    case DayFile::McxMg13: return QStringLiteral("MCX MG13 client margins (new format)");
    case DayFile::NcdexMg13: return QStringLiteral("NCDEX MG13 client margins");
    case DayFile::McxDailyMargin: return QStringLiteral("MCX daily margins (workbook)");
    case DayFile::NcdexDailyMargin: return QStringLiteral("NCDEX daily margins (comma file, pre-expiry column)");
    case DayFile::TavroDailyMargin: return QStringLiteral("platform daily margins");
    case DayFile::McxExposure: return QStringLiteral("MCX exposure margin percentages");
    case DayFile::McxPositions: return QStringLiteral("MCX opening positions of %1 (exchange layout)").arg(before);
    case DayFile::NcdexPositions: return QStringLiteral("NCDEX opening positions of %1 (exchange layout)").arg(before);
    case DayFile::TavroPositions: return QStringLiteral("platform opening positions of %1 (Dovrel layout)").arg(before);
    case DayFile::Deposits: return QStringLiteral("clients' deposits (Dovrel layout)");
    case DayFile::McxTrades: return QStringLiteral("MCX trade file of %1").arg(d);
    case DayFile::NcdexTrades: return QStringLiteral("NCDEX trade file of %1").arg(d);
    case DayFile::TavroTrades: return QStringLiteral("platform trade file of %1").arg(d);
    case DayFile::McxRates: return QStringLiteral("MCX rate workbook");
    case DayFile::NcdexRates: return QStringLiteral("NCDEX rate workbook");
    case DayFile::TavroRates: return QStringLiteral("platform rate sheet, read at every refresh");
    }
    return {};
}

// The path is used as given, and nothing here checks it against fileName. The closing, SPAN, trade
// and rate writers serve several files each, told apart by the last argument. A value outside the
// enumerators writes nothing.
void writeDayFile(const SampleDay& day, DayFile file, const QString& path)
{
    switch (file) {
    case DayFile::McxContracts: return writeMcxContracts(day, path);
    case DayFile::NcdexContracts: return writeNcdexContracts(day, path);
    case DayFile::TavroContracts: return writeTavroContracts(day, path);
    case DayFile::McxClosingBefore: return writeMcxClosing(day, path, true);
    case DayFile::NcdexClosingBefore: return writeNcdexClosing(day, path, true);
    case DayFile::TavroClosingBefore: return writeTavroClosing(day, path, true);
    case DayFile::McxClosing: return writeMcxClosing(day, path, false);
    case DayFile::NcdexClosing: return writeNcdexClosing(day, path, false);
    case DayFile::TavroClosing: return writeTavroClosing(day, path, false);
    case DayFile::McxSpan: return writeSpan(day, path, Mcx);
    case DayFile::NcdexSpan: return writeSpan(day, path, Ncdex);
    case DayFile::McxMg13: return writeMcxMg13(day, path);
    case DayFile::NcdexMg13: return writeNcdexMg13(day, path);
    case DayFile::McxDailyMargin: return writeMcxDailyMargin(day, path);
    case DayFile::NcdexDailyMargin: return writeNcdexDailyMargin(day, path);
    case DayFile::TavroDailyMargin: return writeTavroDailyMargin(day, path);
    case DayFile::McxExposure: return writeMcxExposure(day, path);
    case DayFile::McxPositions: return writeMcxPositions(day, path);
    case DayFile::NcdexPositions: return writeNcdexPositions(day, path);
    case DayFile::TavroPositions: return writeTavroPositions(day, path);
    case DayFile::Deposits: return writeDeposits(day, path);
    case DayFile::McxTrades: return writeTrades(day, path, Mcx);
    case DayFile::NcdexTrades: return writeTrades(day, path, Ncdex);
    case DayFile::TavroTrades: return writeTrades(day, path, Tavro);
    case DayFile::McxRates: return writeRates(day, path, Mcx);
    case DayFile::NcdexRates: return writeRates(day, path, Ncdex);
    case DayFile::TavroRates: return writeRates(day, path, Tavro);
    }
}

void writeDeskSettings(const QString& iniPath, const QString& databasePath)
{
    // Starts from default settings and reads nothing from iniPath beforehand, so whatever is not
    // set here is saved with its default.
    ConnectionSettings settings;
    settings.engine = ConnectionSettings::Engine::Sqlite;
    settings.sqlitePath = databasePath;
    settings.save(iniPath);
}

namespace {

// The client grid shows the platform's four columns right after the shown
// ones: the grid places a column by its index, so they move up to follow.
void showPlatformColumns(Con3& con)
{
    const QStringList platform = {QStringLiteral("TAVRO_DEPOSIT"), QStringLiteral("TAVRO_MARGIN"),
                                  QStringLiteral("TAVRO_MTM"), QStringLiteral("TAVRO_NET")};
    // Three groups, each in the order the rows were read: shown columns, the platform's four, and
    // the hidden rest. Only rows that already exist are moved; a platform column missing from the
    // view is not added.
    std::vector<masters::CustomViewRow> shown;
    std::vector<masters::CustomViewRow> moved;
    std::vector<masters::CustomViewRow> rest;
    for (masters::CustomViewRow& row : masters::ReadCustomView(con)) {
        // Tested before the shown flag, so a platform column that was already visible also moves
        // behind the other shown ones. A repeated run therefore ends with the same order.
        if (platform.contains(row.name, Qt::CaseInsensitive)) {
            row.shown = QStringLiteral("Y");
            moved.push_back(std::move(row));
        } else {
            (row.shown == QLatin1String("Y") ? shown : rest).push_back(std::move(row));
        }
    }
    std::vector<masters::CustomViewRow> rows = std::move(shown);
    rows.insert(rows.end(), moved.begin(), moved.end());
    rows.insert(rows.end(), rest.begin(), rest.end());
    // Numbers the joined list from 0 without gaps. With A and B shown, C hidden and one platform
    // column, A gets 0, B 1, the platform column 2 and C 3.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].index = QString::number(i);
    masters::SaveCustomView(con, rows);
}

} // namespace

// Can be run again on the same database: clients already stored are left alone, and parameters,
// deposits and column order are set to the same values. The transaction covers only the clients,
// so an error further down leaves them stored.
void prepareDesk(Con3& con, const SampleDay& day, const QString& folder)
{
    PrepareDatabase(con);
    const QDir dir(folder);
    // Absolute paths keep the stored parameters independent of the directory the desk is started
    // from.
    const auto path = [&](DayFile f) { return QDir::toNativeSeparators(dir.absoluteFilePath(fileName(day, f))); };

    {
        Transaction tx(con);
        // The lock is taken before the stored codes are read, so no other connection can add a
        // client between that read and the inserts.
        con.lockExclusive(QStringLiteral("PARTYMST"));
        QSet<QString> stored;
        QSqlQuery q = con.exec(QStringLiteral("SELECT PAR_CODE FROM PARTYMST"));
        while (q.next())
            stored.insert(q.value(0).toString());
        // Ends the read before the inserts into the same table begin.
        q.finish();
        QSqlQuery insert = con.prepare(
            QStringLiteral("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, BRANCHIND, GROUPCLIENT, STATUS, LIMIT_PER, "
                           "EXPOMGN_PER) VALUES (?, ?, ?, ?, 'ACTIVE', ?, ?)"));
        // Only missing codes are inserted; the name, branch, group and limit of a client already
        // stored are not updated. The comparison is exact, so codes that differ in case count as
        // different clients.
        for (const Client& c : day.clients()) {
            if (!stored.contains(c.code))
                Con3::execPrepared(insert, {c.code, c.name, c.branch, c.group, c.limitPercent, 3.0});
        }
        tx.commit();
    }

    // Reads the full set first and changes only some entries, so the parameters not named below
    // are saved back as they were.
    masters::ParameterTexts p = masters::ReadParameterTexts(con);
    p["TRADEFILE"] = path(DayFile::McxTrades);
    p["NTRADEFILE"] = path(DayFile::NcdexTrades);
    p["TTRADEFILE"] = path(DayFile::TavroTrades);
    p["RATEFILE"] = path(DayFile::McxRates);
    p["NRATEFILE"] = path(DayFile::NcdexRates);
    p["TRATEFILE"] = path(DayFile::TavroRates);
    p["MEMBERID"] = day.options().mcxMember;
    p["NMEMBERID"] = day.options().ncdexMember;
    p["TMEMBERID"] = day.options().tavroMember;
    for (const char* active : {"MCXENABLE", "NCDEXENABLE", "TAVROENABLE"})
        p[active] = QStringLiteral("N");
    p["EXPOMGN_CAL"] = QStringLiteral("2"); // MCX exposure from the exposure file, NCDEX from its daily margins
    p["VANTRO_NEW"] = QStringLiteral("I");  // MCX and NCDEX prices from the closing files only
    // The same day as the earlier closing files and the opening positions carry, so the previous
    // close and its date belong together.
    p["PCLOSDATE"] = dates::toDmy(day.options().previousDay);
    p["USERIDIMP"] = QStringLiteral("N");
    p["CTCLIDFLAG"] = QStringLiteral("N");
    // Runs before the save, so a path that is too long stops the call with the old parameters
    // still in place. It looks at each column whose name ends in FILE, including those not set
    // above; exactly 100 characters still pass.
    for (const auto& [column, text] : p.asKeyValueRange()) {
        if (column.endsWith(QLatin1String("FILE")) && text.size() > 100)
            throw DbError(QStringLiteral("The path %1 is longer than the 100 characters the parameters keep: "
                                         "give a shorter folder.").arg(text));
    }
    masters::SaveParameterTexts(con, p);

    // The broker's own deposit with each exchange (the strip above the grid,
    // in lakhs): what its clients have placed there, to the lakh above.
    double mcx = 0;
    double ncdex = 0;
    for (const Client& c : day.clients()) {
        mcx += c.deposit[Mcx];
        ncdex += c.deposit[Ncdex];
    }
    // A lakh is 100,000, and rounding goes up: deposits of 1,234,567 make 12.35 lakhs and are
    // stored as 13, while exactly 1,200,000 stays 12. The sums are taken before rounding, so small
    // deposits are not each raised to a full lakh. Deposits with the platform are not part of
    // either sum.
    SaveDeposit(con, StripExchange::Mcx, std::ceil(mcx / kLakh), 0);
    SaveDeposit(con, StripExchange::Ncdex, std::ceil(ncdex / kLakh), 0);

    showPlatformColumns(con);
}

} // namespace sampleday
