/*
 * Walks a SPAN XML file once, from start to end, and collects a flat list of parameter rows. The
 * parse functions follow the nesting of the elements: each loops over the children of the element
 * it was entered on, hands the known ones down and skips the rest. A future or an option needs its
 * fields ahead of the element that makes its row, while physical prices and combined commodities
 * are gathered first and written when their element closes. The layout decides which branches are
 * open and which element dates a future.
 */
#include "margin/riskfiles/spanreader.h"

#include "margin/riskfiles/xmltext.h"

namespace riskfiles {

namespace {

constexpr int kScenarios = 16;

// The walk of one SPAN file. Each parse function is entered on its element's
// start tag and leaves on its end tag.
class SpanReader {
public:
    SpanReader(const QString& path, SpanLayout layout) : m_xml(path), m_layout(layout) {}

    // Good for one call per reader: the rows are moved out at the end and the walker has used up
    // the file.
    std::vector<ParamRow> read()
    {
        // A row takes some 600 bytes of the file; growing the vector row by
        // row would copy it over and over.
        m_rows.reserve(size_t(m_xml.fileSize() / 600) + 16);
        if (m_xml.enterDocument()) {
            while (m_xml.nextChild()) {
                if (m_xml.is(u"pointInTime"))
                    pointInTime();
                else
                    m_xml.skip();
            }
        }
        m_xml.finish();
        return std::move(m_rows);
    }

private:
    // The flag tells an array of sixteen zeros from one that never came, which the values alone
    // could not.
    struct RiskArray {
        std::array<double, kScenarios> values{};
        bool read = false;
    };

    void pointInTime()
    {
        while (m_xml.nextChild()) {
            if (m_xml.is(u"clearingOrg"))
                clearingOrg();
            else
                m_xml.skip();
        }
    }

    void clearingOrg()
    {
        while (m_xml.nextChild()) {
            if (m_xml.is(u"exchange"))
                exchange();
            else if (m_xml.is(u"ccDef"))
                ccDef();
            else
                m_xml.skip();
        }
    }

    // The code from <exch> stays in force after this element ends, because the <ccDef> elements
    // stand beside <exchange> and take their exchange from the last one read. Futures and options
    // do not use it; they take the code from their own <undPf>.
    void exchange()
    {
        while (m_xml.nextChild()) {
            if (m_xml.is(u"exch"))
                m_exchangeInForce = m_xml.text();
            else if (m_xml.is(u"phyPf"))
                phyPf();
            else if (m_xml.is(u"futPf"))
                futPf();
            else if (m_xml.is(u"oofPf") && m_layout == SpanLayout::McxNew)
                oofPf();
            else
                m_xml.skip();
        }
    }

    // Reads the 16 values of a risk array; only its <a> elements count.
    RiskArray riskArray()
    {
        // Taken before the children are walked, so that a wrong count is reported at the start of
        // the array and not at its end.
        const qint64 at = m_xml.line();
        RiskArray ra;
        int count = 0;
        while (m_xml.nextChild()) {
            if (m_xml.is(u"a")) {
                const double v = m_xml.number();
                // Values past the sixteenth are counted but not stored, so an array of 18 stays
                // within bounds and is then refused with its true count.
                if (count < kScenarios)
                    ra.values[count] = v;
                ++count;
            } else {
                m_xml.skip();
            }
        }
        if (count != kScenarios)
            m_xml.fail(at, QStringLiteral("<ra> holds %1 values <a>; a risk array has %2").arg(count).arg(kScenarios));
        ra.read = true;
        return ra;
    }

    // The common start of every row. The spread value is set to 0, so rows that are not spreads
    // store 0 there and not NULL, while fields that no caller fills, such as the expiry of a
    // physical, stay empty and become NULL.
    ParamRow row(const QString& exchange, const QString& symbol, qint64 line) const
    {
        ParamRow r;
        r.exchange = exchange;
        r.symbol = symbol;
        r.line = line;
        r.spreadVal = 0;
        return r;
    }

    // Gives one row per portfolio, pushed once the element has closed, so <pfCode> and <phy> may
    // come in either order. With several prices or arrays the last one read counts.
    void phyPf()
    {
        const qint64 at = m_xml.line();
        QString symbol;
        std::optional<double> price;
        RiskArray ra;
        while (m_xml.nextChild()) {
            if (m_xml.is(u"pfCode")) {
                symbol = m_xml.text();
            } else if (m_xml.is(u"phy")) {
                while (m_xml.nextChild()) {
                    if (m_xml.is(u"p"))
                        price = m_xml.number();
                    else if (m_xml.is(u"ra"))
                        ra = riskArray();
                    else
                        m_xml.skip();
                }
            } else {
                m_xml.skip();
            }
        }
        if (symbol.isEmpty())
            m_xml.fail(at, QStringLiteral("<phyPf> has no <pfCode>"));
        if (!price)
            m_xml.fail(at, QStringLiteral("<phyPf> %1 has no price <p> under <phy>").arg(symbol));
        if (!ra.read)
            m_xml.fail(at, QStringLiteral("<phyPf> %1 has no risk array <ra> under <phy>").arg(symbol));
        // A physical goes in as an OPT row with strike 0 and delta 1. It has no expiry, which sets
        // it apart from the rows of option(), where an expiry is required.
        ParamRow r = row(m_exchangeInForce, symbol, at);
        r.instrumentType = QStringLiteral("C");
        r.indexType = QStringLiteral("OPT");
        r.price = price;
        r.para = ra.values;
        r.delta = 1;
        r.strike = 0;
        m_rows.push_back(std::move(r));
    }

    // An <undPf>: the exchange and symbol of its portfolio's rows.
    void underlying(QString& exchange, QString& symbol)
    {
        const qint64 at = m_xml.line();
        // Cleared first so that a second <undPf> without an <exch> leaves the exchange empty and
        // does not keep the one before it.
        exchange.clear();
        symbol.clear();
        while (m_xml.nextChild()) {
            if (m_xml.is(u"exch"))
                exchange = m_xml.text();
            else if (m_xml.is(u"pfCode"))
                symbol = m_xml.text();
            else
                m_xml.skip();
        }
        if (symbol.isEmpty())
            m_xml.fail(at, QStringLiteral("<undPf> has no <pfCode>"));
    }

    // The names from <undPf> serve the <fut> elements that follow it, up to the next <undPf>,
    // which is why it must come first.
    void futPf()
    {
        QString exchange, symbol;
        while (m_xml.nextChild()) {
            if (m_xml.is(u"undPf")) {
                underlying(exchange, symbol);
            } else if (m_xml.is(u"fut")) {
                if (symbol.isEmpty())
                    m_xml.fail(m_xml.line(), QStringLiteral("<fut> comes before its portfolio's <undPf>"));
                future(exchange, symbol);
            } else {
                m_xml.skip();
            }
        }
    }

    // Shared by the two rows of a future, which agree in exchange, symbol, expiry and strike and
    // differ in price and risk values.
    ParamRow futureRow(const QString& exchange, const QString& symbol, const QDate& expiry, qint64 line) const
    {
        ParamRow r = row(exchange, symbol, line);
        r.instrumentType = QStringLiteral("C");
        r.indexType = QStringLiteral("FUT");
        r.expiry = expiry;
        r.delta = 1;
        r.strike = 0;
        return r;
    }

    // A <fut>: its price row on <setlDate>, its risk row on <ra>.
    void future(const QString& exchange, const QString& symbol)
    {
        // One <fut> normally gives two rows. With price 812.5, a <setlDate> and an <ra>, the first
        // row holds 812.5 and sixteen zeros, the second holds price 0 and the sixteen values of
        // the array.
        const bool datedBySettlement = m_layout == SpanLayout::Ncdex;
        QDate expiry;
        std::optional<double> price;
        while (m_xml.nextChild()) {
            const qint64 line = m_xml.line();
            // In the Ncdex layout a <pe> falls through to the final skip, so it cannot overwrite
            // the settlement date.
            if (m_xml.is(u"pe") && !datedBySettlement) {
                expiry = m_xml.date();
            } else if (m_xml.is(u"p")) {
                price = m_xml.number();
            } else if (m_xml.is(u"setlDate")) {
                // In the MCX layouts the date itself is passed over and the element only marks the
                // point where the price row is due; the expiry must have come from <pe> by then.
                if (datedBySettlement)
                    expiry = m_xml.date();
                else
                    m_xml.skip();
                if (!expiry.isValid())
                    m_xml.fail(line, QStringLiteral("<fut> of %1 has no expiry <pe> before its <setlDate>").arg(symbol));
                if (!price)
                    m_xml.fail(line, QStringLiteral("<fut> of %1 has no price <p> before its <setlDate>").arg(symbol));
                ParamRow r = futureRow(exchange, symbol, expiry, line);
                r.price = price;
                m_rows.push_back(std::move(r));
            } else if (m_xml.is(u"ra")) {
                const RiskArray ra = riskArray();
                if (!expiry.isValid())
                    m_xml.fail(line, QStringLiteral("<fut> of %1 has no expiry %2 before its <ra>")
                                         .arg(symbol, datedBySettlement ? u"<setlDate>" : u"<pe>"));
                ParamRow r = futureRow(exchange, symbol, expiry, line);
                r.price = 0;
                r.para = ra.values;
                m_rows.push_back(std::move(r));
            } else {
                m_xml.skip();
            }
        }
    }

    void oofPf()
    {
        QString exchange, symbol;
        // The flag belongs to the underlying and not to a series. It travels by reference through
        // series() into option(), and a new <undPf> sets it again.
        bool first = true;
        while (m_xml.nextChild()) {
            if (m_xml.is(u"undPf")) {
                underlying(exchange, symbol);
                first = true;
            } else if (m_xml.is(u"series")) {
                if (symbol.isEmpty())
                    m_xml.fail(m_xml.line(), QStringLiteral("<series> comes before its portfolio's <undPf>"));
                series(exchange, symbol, first);
            } else {
                m_xml.skip();
            }
        }
    }

    void series(const QString& exchange, const QString& symbol, bool& first)
    {
        // The expiry covers the options after it in this series only; the next <series> starts
        // without one and needs its own <setlDate>.
        QDate expiry;
        while (m_xml.nextChild()) {
            if (m_xml.is(u"setlDate")) {
                expiry = m_xml.date();
            } else if (m_xml.is(u"opt")) {
                if (!expiry.isValid())
                    m_xml.fail(m_xml.line(), QStringLiteral("<opt> of %1 comes before its series' <setlDate>").arg(symbol));
                option(exchange, symbol, expiry, first);
            } else {
                m_xml.skip();
            }
        }
    }

    // An <opt>: one row, written when its <ra> has been read.
    void option(const QString& exchange, const QString& symbol, const QDate& expiry, bool& first)
    {
        std::optional<QString> kind;
        // Optionals keep a value of 0 apart from a missing one, so an option with delta 0 is
        // accepted.
        std::optional<double> strike, price, delta;
        while (m_xml.nextChild()) {
            if (m_xml.is(u"o")) {
                kind = m_xml.text();
            } else if (m_xml.is(u"k")) {
                strike = m_xml.number();
            } else if (m_xml.is(u"p")) {
                price = m_xml.number();
            } else if (m_xml.is(u"d")) {
                delta = m_xml.number();
            } else if (m_xml.is(u"ra")) {
                const qint64 line = m_xml.line();
                const RiskArray ra = riskArray();
                // Names the first gap in the order o, k, p, d: an option lacking both strike and
                // delta is reported for <k>. Elements that come after the <ra> are too late to
                // count.
                const char16_t* missing = !kind ? u"<o>" : !strike ? u"<k>" : !price ? u"<p>" : !delta ? u"<d>" : nullptr;
                if (missing)
                    m_xml.fail(line, QStringLiteral("<opt> of %1 has no %2 before its <ra>").arg(symbol, missing));
                ParamRow r = row(exchange, symbol, line);
                // Three options spread over two series of one <undPf> are stored with "C", NULL
                // and NULL, as an empty text is written as NULL.
                r.instrumentType = first ? QStringLiteral("C") : QString();
                first = false;
                r.indexType = QStringLiteral("OPT");
                r.expiry = expiry;
                r.price = price;
                r.para = ra.values;
                r.delta = delta;
                r.strike = strike;
                r.callPut = *kind;
                m_rows.push_back(std::move(r));
            } else {
                m_xml.skip();
            }
        }
    }

    // A <ccDef>: spread rows (old layouts) or one short-option-minimum row
    // per <somTiers> (new layout), all under its <cc>.
    void ccDef()
    {
        const qint64 at = m_xml.line();
        QString symbol;
        // Rows wait here without a symbol, because <cc> may come after the rates it names.
        std::vector<ParamRow> rows;
        while (m_xml.nextChild()) {
            if (m_xml.is(u"cc")) {
                symbol = m_xml.text();
            } else if (m_xml.is(u"dSpread") && m_layout != SpanLayout::McxNew) {
                while (m_xml.nextChild()) {
                    // Every <rate> gives a row of its own, so two <dSpread> elements with one rate
                    // each store two rows for the commodity.
                    if (m_xml.is(u"rate")) {
                        ParamRow r = spreadRow(m_xml.line());
                        r.indexType = QStringLiteral("FUT");
                        r.spreadVal = rateValue().val;
                        r.delta = 0;
                        r.strike = 0;
                        rows.push_back(std::move(r));
                    } else {
                        m_xml.skip();
                    }
                }
            } else if (m_xml.is(u"somTiers") && m_layout == SpanLayout::McxNew) {
                if (auto r = shortOptionMinimum())
                    rows.push_back(std::move(*r));
            } else {
                m_xml.skip();
            }
        }
        // Stands before the symbol test, so a <ccDef> that yields no rows may lack its <cc>.
        if (rows.empty())
            return;
        if (symbol.isEmpty())
            m_xml.fail(at, QStringLiteral("<ccDef> has no <cc>"));
        for (ParamRow& r : rows) {
            r.symbol = symbol;
            m_rows.push_back(std::move(r));
        }
    }

    // Takes the exchange in force at the time of the call and leaves the symbol empty for ccDef to
    // fill in.
    ParamRow spreadRow(qint64 line) const
    {
        ParamRow r = row(m_exchangeInForce, QString(), line);
        r.instrumentType = QStringLiteral("S");
        r.price = 0;
        return r;
    }

    // Spread rows use the first field alone; the second exists for the zero test in
    // shortOptionMinimum.
    struct Rate {
        double val = 0;       // its <val>
        double last = 0;      // the last element read under it
    };

    Rate rateValue()
    {
        Rate rate;
        while (m_xml.nextChild()) {
            const bool isVal = m_xml.is(u"val");
            // Every child is read as a number whatever its name, since any of them may turn out to
            // be the last.
            rate.last = m_xml.number();
            if (isVal)
                rate.val = rate.last;
        }
        return rate;
    }

    // The value of the last <rate> of the last <tier>; no row when the last
    // element under that rate is 0.
    std::optional<ParamRow> shortOptionMinimum()
    {
        const qint64 at = m_xml.line();
        // Each rate of each tier overwrites the one before: tiers with the values 100 and 250 give
        // a single row with 250.
        std::optional<Rate> last;
        while (m_xml.nextChild()) {
            if (!m_xml.is(u"tier")) {
                m_xml.skip();
                continue;
            }
            while (m_xml.nextChild()) {
                if (m_xml.is(u"rate"))
                    last = rateValue();
                else
                    m_xml.skip();
            }
        }
        // The test is on the last element and not on <val>: a <val> of 50 followed by an element
        // of 0 gives no row, while an element of 1 followed by a <val> of 50 gives a row with 50.
        if (!last || last->last == 0)
            return std::nullopt;
        // Delta and strike are left unset and go in as NULL, unlike the old layouts' spread rows,
        // which store 0 in both.
        ParamRow r = spreadRow(at);
        r.indexType = QStringLiteral("OPT");
        r.spreadVal = last->val;
        return r;
    }

    XmlWalker m_xml;
    SpanLayout m_layout;
    // Empty until the first <exch> is read, and changed only by the next one.
    QString m_exchangeInForce;
    std::vector<ParamRow> m_rows;
};

} // namespace

std::vector<ParamRow> readSpanFile(const QString& path, SpanLayout layout)
{
    return SpanReader(path, layout).read();
}

} // namespace riskfiles
