/*
 * Draws a made-up MCX price day from a seed and writes it, or a book handed in by the caller, as
 * SPAN XML. writeMcxSpanFile derives futures and options from one spot price per symbol and passes
 * the finished SpanBook to writeSpanFile. That walks the book twice, first for the portfolios
 * inside the exchange element, then for the combined commodities after it, and counts the rows on
 * the way. All text goes through one Out object, which holds the nesting depth and a buffer, so
 * opens and closes must pair up in reverse order.
 */
#include "tools/spangen/spanfile.h"

#include "tools/universe/commodities.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace spangen {

namespace {

// Text of the file, flushed to disk in large pieces.
class Out {
public:
    explicit Out(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + path.toStdString());
        // The slack above the chunk size is for leaves: they append without a size check, so the
        // buffer can pass kChunk until the next close.
        m_buffer.reserve(kChunk + 4096);
    }
    ~Out() { flush(); }

    void open(const char* tag)
    {
        indent();
        m_buffer.append('<').append(tag).append(">\n");
        ++m_depth;
    }
    // The depth drops before the indent so that the end tag lines up with its start tag. The tag
    // is not checked against the one opened, so callers must pair them.
    void close(const char* tag)
    {
        --m_depth;
        indent();
        m_buffer.append("</").append(tag).append(">\n");
        spill();
    }
    // The text goes in as it is, without escaping, so it must hold no characters that XML
    // reserves, such as & or <.
    void leaf(const char* tag, const QByteArray& text)
    {
        indent();
        m_buffer.append('<').append(tag).append('>').append(text).append("</").append(tag).append(">\n");
    }
    // A double needs the decimals argument: with two arguments it would convert to qint64 and lose
    // its fraction.
    void leaf(const char* tag, double value, int decimals) { leaf(tag, QByteArray::number(value, 'f', decimals)); }
    void leaf(const char* tag, qint64 value) { leaf(tag, QByteArray::number(value)); }
    void raw(const char* text) { m_buffer.append(text); }

    // A short write counts as a failure. With an empty buffer nothing is written, so a second
    // flush in a row does nothing.
    void flush()
    {
        if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
            throw std::runtime_error("cannot write " + m_file.fileName().toStdString());
        m_buffer.clear();
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    void indent() { m_buffer.append(QByteArray(m_depth, ' ')); }
    void spill()
    {
        if (m_buffer.size() >= kChunk)
            flush();
    }

    QFile m_file;
    QByteArray m_buffer;
    int m_depth = 0;
};

QByteArray ymd(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// The sixteen values are told apart by position alone, so they must stay in the scenario order of
// kMoves. The delta follows them: 1 for physicals and futures, the option's own delta for options.
void riskArray(Out& out, const RiskArray& values, double delta)
{
    out.open("ra");
    out.leaf("r", qint64(1));
    for (double v : values)
        out.leaf("a", v, 2);
    out.leaf("d", delta, 4);
    out.close("ra");
}

// Common head of the three portfolio kinds. They differ here in the id and in valueMeth, which is
// FUT for physicals and futures and PREM for options.
void portfolioHead(Out& out, qint64 pfId, const QByteArray& code, const char* valueMeth)
{
    out.leaf("pfId", pfId);
    out.leaf("pfCode", code);
    out.leaf("name", code);
    out.leaf("currency", "INR");
    out.leaf("cvf", qint64(1));
    out.leaf("priceDl", qint64(2));
    out.leaf("priceFmt", "DECIMAL");
    out.leaf("valueMeth", valueMeth);
    out.leaf("priceMeth", "STD");
    out.leaf("setlMeth", "FUT");
}

// Links a portfolio to the one it is based on: futures name the physical portfolio's id, options
// the futures portfolio's id. The id passed must be the one already written for the same symbol.
void underlying(Out& out, const QByteArray& exchange, qint64 pfId, const QByteArray& code, const char* type)
{
    out.open("undPf");
    out.leaf("exch", exchange);
    out.leaf("pfId", pfId);
    out.leaf("pfCode", code);
    out.leaf("pfType", type);
    out.leaf("s", qint64(1));
    out.leaf("i", qint64(1));
    out.close("undPf");
}

const double kMoves[16] = {0, 0, 1.0 / 3, 1.0 / 3, -1.0 / 3, -1.0 / 3, 2.0 / 3, 2.0 / 3,
                           -2.0 / 3, -2.0 / 3, 1, 1, -1, -1, 3 * 0.35, -3 * 0.35};

double paise(double v)
{
    // Rounds to two decimals, so 123.456 becomes 123.46. Adding 0.0 turns a negative zero, which
    // the two scenarios without a move produce, into a plain zero.
    return std::round(v * 100) / 100 + 0.0;
}

} // namespace

RiskArray futuresRiskArray(double scanRange)
{
    RiskArray out{};
    // The minus sign turns a price rise into a gain, that is a negative loss. With a scan range of
    // 300, the scenario of +1/3 gives -100, that of -1 gives 300 and the last one 315.
    for (int i = 0; i < 16; ++i)
        out[size_t(i)] = paise(-kMoves[i] * scanRange);
    return out;
}

SpanCounts writeSpanFile(const QString& path, const SpanBook& book)
{
    const QByteArray exchange = book.exchange.toLatin1();
    SpanCounts counts;
    Out out(path);
    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.open("spanFile");
    out.leaf("fileFormat", "4.00");
    out.leaf("created", ymd(book.businessDate) + "1830");
    out.open("pointInTime");
    out.leaf("date", ymd(book.businessDate));
    out.leaf("isSetl", qint64(1));
    out.leaf("setlQualifier", "Final");
    out.open("clearingOrg");
    out.leaf("ec", exchange);
    out.leaf("name", exchange + " Clearing");
    out.open("curConv");
    out.leaf("fromCur", "INR");
    out.leaf("toCur", "INR");
    out.leaf("factor", 1.0, 6);
    out.close("curConv");
    out.open("exchange");
    out.leaf("exch", exchange);
    out.leaf("name", exchange);
    // Both ids run on through the whole file and do not restart per symbol, so an id identifies
    // one portfolio or one contract. Zero is never given out.
    qint64 pfId = 0;
    qint64 cId = 0;
    for (const SpanPortfolio& p : book.portfolios) {
        const QByteArray code = p.symbol.toLatin1();
        // Kept in a variable because the futures portfolio and each future refer back to it below.
        const qint64 phyId = ++pfId;
        out.open("phyPf");
        portfolioHead(out, phyId, code, "FUT");
        out.open("phy");
        out.leaf("cId", ++cId);
        out.leaf("pe", ymd(book.businessDate));
        out.leaf("p", p.spot, 2);
        out.leaf("d", qint64(1));
        out.leaf("v", qint64(0));
        out.leaf("cvf", qint64(1));
        out.leaf("sc", qint64(1));
        riskArray(out, p.physicalRisk, 1);
        out.close("phy");
        out.close("phyPf");
        ++counts.physical;

        const qint64 futId = ++pfId;
        out.open("futPf");
        portfolioHead(out, futId, code, "FUT");
        underlying(out, exchange, phyId, code, "PHY");
        for (const SpanFuture& f : p.futures) {
            out.open("fut");
            out.leaf("cId", ++cId);
            out.leaf("pe", ymd(f.expiry));
            out.leaf("p", f.price, 2);
            out.leaf("d", qint64(1));
            out.leaf("v", qint64(0));
            out.leaf("cvf", qint64(1));
            out.leaf("val", f.price, 2);
            out.leaf("sc", qint64(1));
            out.leaf("setlDate", ymd(f.expiry));
            // Time to expiry in years of 365 days: 73 days give 0.2000.
            out.leaf("t", double(book.businessDate.daysTo(f.expiry)) / 365, 4);
            out.open("undC");
            out.leaf("exch", exchange);
            out.leaf("pfId", phyId);
            out.leaf("cId", cId);
            out.leaf("s", qint64(1));
            out.leaf("i", qint64(1));
            out.close("undC");
            out.open("scanRate");
            out.leaf("r", qint64(1));
            out.leaf("priceScan", f.scanRange, 2);
            // The range as a percentage of the price, 4.00 for a range of 40 on 1000. A price of
            // zero would divide by zero, so it gets 0.
            out.leaf("priceScanPct", f.price > 0 ? 100 * f.scanRange / f.price : 0.0, 2);
            out.leaf("volScan", qint64(0));
            out.leaf("volScanPct", qint64(0));
            out.close("scanRate");
            riskArray(out, f.risk, 1);
            out.close("fut");
            ++counts.futures;
        }
        out.close("futPf");

        // A symbol without series gets no option portfolio and uses up no id: with series it takes
        // three ids (1, 2, 3), without them two, and the next symbol carries on from there.
        if (!p.series.empty()) {
            out.open("oofPf");
            portfolioHead(out, ++pfId, code, "PREM");
            underlying(out, exchange, futId, code, "FUT");
            for (const SpanSeries& se : p.series) {
                out.open("series");
                // The series is named by year and month; the exact day stands in setlDate.
                out.leaf("pe", se.expiry.toString(QStringLiteral("yyyyMM")).toLatin1());
                out.leaf("v", qint64(0));
                out.leaf("volSrc", "I");
                out.leaf("setlDate", ymd(se.expiry));
                out.leaf("t", double(book.businessDate.daysTo(se.expiry)) / 365, 4);
                out.leaf("cvf", qint64(1));
                out.leaf("svf", qint64(1));
                out.leaf("sc", qint64(1));
                out.open("intrRate");
                out.leaf("val", 0.07, 4);
                out.leaf("rl", qint64(0));
                out.leaf("cpm", qint64(1));
                out.leaf("exm", qint64(1));
                out.close("intrRate");
                for (const SpanOption& o : se.options) {
                    out.open("opt");
                    out.leaf("cId", ++cId);
                    out.leaf("o", o.call ? "C" : "P");
                    out.leaf("k", o.strike, 2);
                    out.leaf("p", o.premium, 2);
                    out.leaf("d", o.delta, 4);
                    out.leaf("v", 0.15, 4);
                    out.leaf("cvf", qint64(1));
                    out.leaf("val", o.premium, 2);
                    out.leaf("sc", qint64(1));
                    riskArray(out, o.risk, o.delta);
                    out.close("opt");
                    ++counts.options;
                }
                out.close("series");
            }
            out.close("oofPf");
        }
    }
    out.close("exchange");

    // Combined commodities are siblings of the exchange element, not children, so they need a pass
    // of their own after it is closed. They refer to the futures by symbol, not by id.
    for (const SpanPortfolio& p : book.portfolios) {
        const QByteArray code = p.symbol.toLatin1();
        // Starting from the business date keeps the tier valid for a symbol without futures: it
        // then begins and ends on that day. Taking the maximum means the futures need not be
        // sorted.
        QDate lastExpiry = book.businessDate;
        for (const SpanFuture& f : p.futures)
            lastExpiry = std::max(lastExpiry, f.expiry);
        out.open("ccDef");
        out.leaf("cc", code);
        out.leaf("name", code);
        out.leaf("currency", "INR");
        out.leaf("riskExponent", qint64(0));
        out.leaf("capAnov", qint64(0));
        out.leaf("procMeth", "SPAN");
        out.leaf("somMeth", "MAX");
        out.open("pfLink");
        out.leaf("exch", exchange);
        out.leaf("pfCode", code);
        out.leaf("pfType", "FUT");
        out.leaf("sc", qint64(1));
        out.close("pfLink");
        out.open("intraTiers");
        out.open("tier");
        out.leaf("tn", qint64(1));
        out.leaf("sPe", ymd(book.businessDate));
        out.leaf("ePe", ymd(lastExpiry));
        out.close("tier");
        out.close("intraTiers");
        out.open("somTiers");
        out.open("tier");
        out.leaf("tn", qint64(0));
        out.open("rate");
        out.leaf("r", qint64(1));
        out.leaf("val", p.shortOptionMinimum, 2);
        out.close("rate");
        out.close("tier");
        out.close("somTiers");
        // A zero minimum is still written above but not counted, because the new layout gives no
        // row for it.
        counts.shortOptionMinimums += p.shortOptionMinimum != 0 ? 1 : 0;
        out.open("dSpread");
        out.leaf("spread", qint64(1));
        out.leaf("chargeMeth", qint64(10));
        out.open("rate");
        out.leaf("r", qint64(1));
        out.leaf("val", p.spreadRate, 2);
        out.close("rate");
        out.open("tLeg");
        out.leaf("cc", code);
        out.leaf("tn", qint64(1));
        out.leaf("rs", "A");
        out.leaf("i", qint64(1));
        out.close("tLeg");
        out.close("dSpread");
        ++counts.spreadRates;
        out.close("ccDef");
    }
    out.close("clearingOrg");
    out.close("pointInTime");
    out.close("spanFile");
    // The tail of the text, less than a chunk, is still in the buffer; it is written before the
    // counts are returned, and the destructor then finds nothing left.
    out.flush();
    return counts;
}

QString symbol(int index)
{
    return universe::symbolName(QStringLiteral("MCX"), index);
}

// With the default shape this gives 40 physicals, 240 futures, 40 x 4 x 152 x 2 = 48,640 options,
// 40 spread rates and 32 non-zero minimums: 560 rows in the old layout, 49,192 in the new one.
SpanCounts writeMcxSpanFile(const QString& path, const SpanShape& shape)
{
    // One generator serves all symbols in turn, and each option draws sixteen times. Changing the
    // number of series or strikes therefore shifts the spot of every symbol after the first.
    std::mt19937 rng(shape.seed);
    std::uniform_real_distribution<double> level(0.9, 1.1);
    std::uniform_real_distribution<double> noise(0.97, 1.03);
    SpanBook book;
    book.businessDate = shape.businessDate;
    // A negative count would become a huge size_t, hence the floor of zero; the loop below then
    // does not run.
    book.portfolios.reserve(size_t(std::max(0, shape.symbols)));
    for (int s = 0; s < shape.symbols; ++s) {
        const universe::Commodity& c = universe::commodityOf(QStringLiteral("MCX"), s);
        SpanPortfolio p;
        p.symbol = symbol(s);
        p.spot = paise(c.price * level(rng));
        const double scan = p.spot * c.scanPercent / 100;
        p.physicalRisk = futuresRiskArray(scan);
        for (int f = 0; f < shape.futuresPerSymbol; ++f) {
            SpanFuture fut;
            fut.expiry = universe::expiryAfter(c, shape.businessDate, f);
            // Each month further out adds 0.4 % of spot: with a spot of 1000 the futures cost
            // 1004, 1008, 1012 and so on.
            fut.price = paise(p.spot * (1 + 0.004 * (f + 1)));
            fut.scanRange = paise(fut.price * c.scanPercent / 100);
            fut.risk = futuresRiskArray(fut.scanRange);
            p.futures.push_back(fut);
        }
        for (int se = 0; se < shape.seriesPerSymbol; ++se) {
            SpanSeries series;
            // Options on a month's future expire a few days before it.
            series.expiry = universe::expiryAfter(c, shape.businessDate, se).addDays(-3);
            const double step = p.spot * 0.005;
            // Half the strikes lie below spot, counted in steps of 0.5 %. With spot 1000 and 152
            // strikes the step is 5, the lowest strike 1000 - 76 x 5 = 620 and the highest 1375.
            const double lowest = p.spot - step * (shape.strikesPerSeries / 2);
            for (int k = 0; k < shape.strikesPerSeries; ++k) {
                // From 400 strikes on, the ladder would start at zero or below. Such strikes are
                // raised to one step, so several can share that value.
                const double strike = std::max(step, lowest + k * step);
                for (const bool call : {true, false}) {
                    SpanOption o;
                    o.call = call;
                    o.strike = paise(strike);
                    // Intrinsic value plus 1 % of spot: with spot 1000 and strike 950 the call
                    // costs 60 and the put 10.
                    o.premium = paise(std::max(0.0, call ? p.spot - strike : strike - p.spot) + p.spot * 0.01);
                    // In the money gives 0.7 in size, otherwise 0.3. A strike equal to spot counts
                    // as not in the money for both call and put.
                    o.delta = call ? (strike < p.spot ? 0.7 : 0.3) : (strike > p.spot ? -0.7 : -0.3);
                    for (int i = 0; i < 16; ++i)
                        o.risk[size_t(i)] = paise(-kMoves[i] * scan * o.delta * noise(rng));
                    series.options.push_back(o);
                }
            }
            p.series.push_back(std::move(series));
        }
        p.spreadRate = 300.0 + s;
        // Every fifth commodity has no short-option minimum.
        p.shortOptionMinimum = s % 5 != 4 ? 150.0 + s : 0.0;
        book.portfolios.push_back(std::move(p));
    }
    return writeSpanFile(path, book);
}

} // namespace spangen
