#include "tools/spangen/spanfile.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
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
        m_buffer.reserve(kChunk + 4096);
    }
    ~Out() { flush(); }

    void open(const char* tag)
    {
        indent();
        m_buffer.append('<').append(tag).append(">\n");
        ++m_depth;
    }
    void close(const char* tag)
    {
        --m_depth;
        indent();
        m_buffer.append("</").append(tag).append(">\n");
        spill();
    }
    void leaf(const char* tag, const QByteArray& text)
    {
        indent();
        m_buffer.append('<').append(tag).append('>').append(text).append("</").append(tag).append(">\n");
    }
    void leaf(const char* tag, double value, int decimals) { leaf(tag, QByteArray::number(value, 'f', decimals)); }
    void leaf(const char* tag, qint64 value) { leaf(tag, QByteArray::number(value)); }
    void raw(const char* text) { m_buffer.append(text); }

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

// The risk array of a contract: losses of a long position over the 16 scenarios.
void riskArray(Out& out, std::mt19937& rng, double scan, double delta)
{
    static const double moves[16] = {0,     0,     1.0 / 3, 1.0 / 3, -1.0 / 3, -1.0 / 3, 2.0 / 3, 2.0 / 3,
                                     -2.0 / 3, -2.0 / 3, 1, 1, -1, -1, 3 * 0.35, -3 * 0.35};
    std::uniform_real_distribution<double> noise(0.97, 1.03);
    out.open("ra");
    out.leaf("r", qint64(1));
    for (double m : moves)
        out.leaf("a", -m * scan * delta * noise(rng), 2);
    out.leaf("d", delta, 4);
    out.close("ra");
}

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

void underlying(Out& out, qint64 pfId, const QByteArray& code, const char* type)
{
    out.open("undPf");
    out.leaf("exch", "MCX");
    out.leaf("pfId", pfId);
    out.leaf("pfCode", code);
    out.leaf("pfType", type);
    out.leaf("s", qint64(1));
    out.leaf("i", qint64(1));
    out.close("undPf");
}

QDate monthEnd(const QDate& from, int monthsAhead)
{
    const QDate m = from.addMonths(monthsAhead);
    return QDate(m.year(), m.month(), 1).addMonths(1).addDays(-5);
}

} // namespace

QString symbol(int index)
{
    return QStringLiteral("SYM%1").arg(index, 2, 10, QLatin1Char('0'));
}

SpanCounts writeMcxSpanFile(const QString& path, const SpanShape& shape)
{
    std::mt19937 rng(shape.seed);
    std::uniform_real_distribution<double> priceOf(500, 70000);
    SpanCounts counts;
    Out out(path);
    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.open("spanFile");
    out.leaf("fileFormat", "4.00");
    out.leaf("created", ymd(shape.businessDate) + "1830");
    out.open("pointInTime");
    out.leaf("date", ymd(shape.businessDate));
    out.leaf("isSetl", qint64(1));
    out.leaf("setlQualifier", "Final");
    out.open("clearingOrg");
    out.leaf("ec", "MCX");
    out.leaf("name", "Multi Commodity Clearing");
    out.open("curConv");
    out.leaf("fromCur", "INR");
    out.leaf("toCur", "INR");
    out.leaf("factor", 1.0, 6);
    out.close("curConv");
    out.open("exchange");
    out.leaf("exch", "MCX");
    out.leaf("name", "MCX");
    qint64 pfId = 0;
    qint64 cId = 0;
    for (int s = 0; s < shape.symbols; ++s) {
        const QByteArray code = symbol(s).toLatin1();
        const double spot = priceOf(rng);
        const double scan = spot * 0.06;
        const qint64 phyId = ++pfId;
        out.open("phyPf");
        portfolioHead(out, phyId, code, "FUT");
        out.open("phy");
        out.leaf("cId", ++cId);
        out.leaf("pe", ymd(shape.businessDate));
        out.leaf("p", spot, 2);
        out.leaf("d", qint64(1));
        out.leaf("v", qint64(0));
        out.leaf("cvf", qint64(100));
        out.leaf("sc", qint64(1));
        riskArray(out, rng, scan, 1);
        out.close("phy");
        out.close("phyPf");
        ++counts.physical;

        const qint64 futId = ++pfId;
        out.open("futPf");
        portfolioHead(out, futId, code, "FUT");
        underlying(out, phyId, code, "PHY");
        for (int f = 0; f < shape.futuresPerSymbol; ++f) {
            const QDate expiry = monthEnd(shape.businessDate, f);
            const double price = spot * (1 + 0.004 * (f + 1));
            out.open("fut");
            out.leaf("cId", ++cId);
            out.leaf("pe", ymd(expiry));
            out.leaf("p", price, 2);
            out.leaf("d", qint64(1));
            out.leaf("v", qint64(0));
            out.leaf("cvf", qint64(100));
            out.leaf("val", price * 100, 2);
            out.leaf("sc", qint64(1));
            out.leaf("setlDate", ymd(expiry));
            out.leaf("t", double(shape.businessDate.daysTo(expiry)) / 365, 4);
            out.open("undC");
            out.leaf("exch", "MCX");
            out.leaf("pfId", phyId);
            out.leaf("cId", cId);
            out.leaf("s", qint64(1));
            out.leaf("i", qint64(1));
            out.close("undC");
            out.open("scanRate");
            out.leaf("r", qint64(1));
            out.leaf("priceScan", scan, 2);
            out.leaf("priceScanPct", 6.0, 2);
            out.leaf("volScan", qint64(0));
            out.leaf("volScanPct", qint64(0));
            out.close("scanRate");
            riskArray(out, rng, scan, 1);
            out.close("fut");
            ++counts.futures;
        }
        out.close("futPf");

        out.open("oofPf");
        portfolioHead(out, ++pfId, code, "PREM");
        underlying(out, futId, code, "FUT");
        for (int se = 0; se < shape.seriesPerSymbol; ++se) {
            const QDate expiry = monthEnd(shape.businessDate, se).addDays(-3);
            out.open("series");
            out.leaf("pe", expiry.toString(QStringLiteral("yyyyMM")).toLatin1());
            out.leaf("v", qint64(0));
            out.leaf("volSrc", "I");
            out.leaf("setlDate", ymd(expiry));
            out.leaf("t", double(shape.businessDate.daysTo(expiry)) / 365, 4);
            out.leaf("cvf", qint64(100));
            out.leaf("svf", qint64(1));
            out.leaf("sc", qint64(1));
            out.open("intrRate");
            out.leaf("val", 0.07, 4);
            out.leaf("rl", qint64(0));
            out.leaf("cpm", qint64(1));
            out.leaf("exm", qint64(1));
            out.close("intrRate");
            const double step = spot * 0.005;
            const double lowest = spot - step * (shape.strikesPerSeries / 2);
            for (int k = 0; k < shape.strikesPerSeries; ++k) {
                const double strike = std::max(step, lowest + k * step);
                for (const char* kind : {"C", "P"}) {
                    const bool call = kind[0] == 'C';
                    const double intrinsic = std::max(0.0, call ? spot - strike : strike - spot);
                    const double premium = intrinsic + spot * 0.01;
                    const double delta = call ? (strike < spot ? 0.7 : 0.3) : (strike > spot ? -0.7 : -0.3);
                    out.open("opt");
                    out.leaf("cId", ++cId);
                    out.leaf("o", kind);
                    out.leaf("k", strike, 2);
                    out.leaf("p", premium, 2);
                    out.leaf("d", delta, 4);
                    out.leaf("v", 0.15, 4);
                    out.leaf("cvf", qint64(100));
                    out.leaf("val", premium * 100, 2);
                    out.leaf("sc", qint64(1));
                    riskArray(out, rng, scan, delta);
                    out.close("opt");
                    ++counts.options;
                }
            }
            out.close("series");
        }
        out.close("oofPf");
    }
    out.close("exchange");

    for (int s = 0; s < shape.symbols; ++s) {
        const QByteArray code = symbol(s).toLatin1();
        out.open("ccDef");
        out.leaf("cc", code);
        out.leaf("name", code);
        out.leaf("currency", "INR");
        out.leaf("riskExponent", qint64(0));
        out.leaf("capAnov", qint64(0));
        out.leaf("procMeth", "SPAN");
        out.leaf("somMeth", "MAX");
        out.open("pfLink");
        out.leaf("exch", "MCX");
        out.leaf("pfCode", code);
        out.leaf("pfType", "FUT");
        out.leaf("sc", qint64(1));
        out.close("pfLink");
        out.open("intraTiers");
        out.open("tier");
        out.leaf("tn", qint64(1));
        out.leaf("sPe", ymd(shape.businessDate));
        out.leaf("ePe", ymd(monthEnd(shape.businessDate, shape.futuresPerSymbol)));
        out.close("tier");
        out.close("intraTiers");
        out.open("somTiers");
        out.open("tier");
        out.leaf("tn", qint64(0));
        out.open("rate");
        out.leaf("r", qint64(1));
        // Every fifth commodity has no short-option minimum.
        const bool minimum = s % 5 != 4;
        out.leaf("val", minimum ? 150.0 + s : 0.0, 2);
        out.close("rate");
        out.close("tier");
        out.close("somTiers");
        counts.shortOptionMinimums += minimum ? 1 : 0;
        out.open("dSpread");
        out.leaf("spread", qint64(1));
        out.leaf("chargeMeth", qint64(10));
        out.open("rate");
        out.leaf("r", qint64(1));
        out.leaf("val", 300.0 + s, 2);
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
    out.flush();
    return counts;
}

} // namespace spangen
