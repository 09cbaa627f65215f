/*
 * Turns the NCDEX contract-master XML into staged records, and those into parameter rows. One
 * column table drives the reader, the list of staging columns and the lookup of a value's
 * position, so the three keep the same order. Numbers and dates are converted while the file is
 * read, so the later steps work on typed values or NULL and never parse text again. The database
 * is touched only by the check of the staged values and by the preparation of the tables; deriving
 * the rows works in memory alone.
 */
#include "margin/riskfiles/contractmaster.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "foundation/schema/columntypes.h"
#include "foundation/columnfit.h"
#include "margin/riskfiles/xmltext.h"

#include <QHash>
#include <cmath>

namespace riskfiles {

namespace {

enum class ValueKind { Text, Decimal, Whole, Date };

// A staging column and the element of its record that fills it (none for
// the columns a record kind always sets itself).
struct StageColumn {
    const char* column;
    const char16_t* element;
    StagedRecord::Kind kind;
    ValueKind valueKind;
};

constexpr auto CM = StagedRecord::Kind::ContractMaster;
constexpr auto LP = StagedRecord::Kind::LegPriority;

// The staging columns the import widens where the table is narrower.
// SQLite keeps a column's first declared type, so the checks of the
// staged values take these.
struct Widened {
    const char* column;
    const char* type;
};
const Widened kWidenedStaging[] = {
    {"OCM_TOKN_NM", "VARCHAR2(50)"},
    {"OCM_UNDRLNG_TOKN_NM", "VARCHAR2(50)"},
    {"OCM_STRK_PRC", "NUMBER(15,6)"},
};

// NUMBER(15,6) columns keep six decimals.
constexpr int kDecimalScale = 6;
// MF_NMR and MF_DMR of the parameter table keep four.
constexpr int kMultiplierScale = 4;

// The order of the entries fixes where each value sits in a record, so the reader, at() and
// stagingColumns() all follow a change made here. Column and element names can differ:
// OCM_MAX_RISK_VAL is filled from <OCM_PSR> and OLP_LAG1 from <OLP_LEG1>.
const std::vector<StageColumn>& columnTable()
{
    static const std::vector<StageColumn> columns = {
        {"OCM_TOKN_NM", u"OCM_TOKN_NM", CM, ValueKind::Text},
        {"OCM_INS_TYPE", u"OCM_INST_TYP", CM, ValueKind::Text},
        {"OCM_SMBL", u"OCM_SMBL", CM, ValueKind::Text},
        {"OCM_EXP_DT", u"OCM_EXP_DT", CM, ValueKind::Date},
        {"OCM_OPTN_TYP", u"OCM_OPTN_TYP", CM, ValueKind::Text},
        {"OCM_STRK_PRC", u"OCM_STRK_PRC", CM, ValueKind::Decimal},
        {"OCM_UNDRLNG_TOKN_NM", u"OCM_UNDRLNG_TOKN_NM", CM, ValueKind::Text},
        {"OCM_FUT_OPT_FLG", u"OCM_FUT_OPT_FLG", CM, ValueKind::Text},
        {"OCM_MF_NMR", u"OCM_MF_NMR", CM, ValueKind::Decimal},
        {"OCM_MF_DMR", u"OCM_MF_DMR", CM, ValueKind::Decimal},
        {"OCM_ISUE_MTRTY_DATE", u"OCM_ISUE_MTRTY_DATE", CM, ValueKind::Date},
        {"OCM_LTP", u"OCM_LTP", CM, ValueKind::Decimal},
        {"OCM_MAX_RISK_VAL", u"OCM_PSR", CM, ValueKind::Decimal},
        {"OCM_STLMNT_PRCE", u"OCM_STLMNT_PRCE", CM, ValueKind::Decimal},
        {"OCM_LNG_ADHC_MRGN_PRCNTG", u"OCM_LNG_ADHC_MRGN_PRCNTG", CM, ValueKind::Decimal},
        {"OCM_SHRT_ADHC_MRGN_PRCNTG", u"OCM_SHRT_ADHC_MRGN_PRCNTG", CM, ValueKind::Whole},
        {"OLP_SMBL", u"OLP_SMBL", LP, ValueKind::Text},
        {"OLP_LAG1", u"OLP_LEG1", LP, ValueKind::Whole},
        {"OLP_LAG2", u"OLP_LEG2", LP, ValueKind::Whole},
        {"OLP_LAG3", u"OLP_LEG3", LP, ValueKind::Whole},
        {"OLP_LAG4", u"OLP_LEG4", LP, ValueKind::Whole},
        {"OLP_LAG5", nullptr, LP, ValueKind::Whole},
        {"OLP_PRIO", u"OLP_PRIO", LP, ValueKind::Whole},
        {"OLP_IM_MULT", nullptr, LP, ValueKind::Decimal},
        {"OLP_EM_MULT", nullptr, LP, ValueKind::Decimal},
        {"OCM_MAX_RISK_VAL_SHRT", u"OCM_MAX_RISK_VAL_SHRT", CM, ValueKind::Decimal},
        {"OCM_IM_MULT", u"OCM_IM_MULT", CM, ValueKind::Decimal},
    };
    return columns;
}

// Index of a column in a record's values (TAG_NAME is 0).
int at(const char* column)
{
    // Built on the first call and kept. OCM_SMBL is the third entry, so its index is 3, after
    // TAG_NAME at 0.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto& cols = columnTable();
        for (size_t i = 0; i < cols.size(); ++i)
            h.insert(QLatin1String(cols[i].column), int(i) + 1);
        return h;
    }();
    // A name the table lacks gives -1, which must not be used to index a record's values, so
    // callers pass only names from columnTable().
    return index.value(QLatin1String(column), -1);
}

QString tagName(StagedRecord::Kind kind)
{
    return kind == CM ? QStringLiteral("OPM_CNTR_MSTR") : QStringLiteral("OPM_LEG_PRIO");
}

std::optional<double> numberOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// Good for a single read: read() moves the collected records out of the object.
class ContractMasterReader {
public:
    explicit ContractMasterReader(const QString& path) : m_xml(path) {}

    std::vector<StagedRecord> read()
    {
        if (m_xml.enterDocument()) {
            while (m_xml.nextChild()) {
                if (m_xml.is(u"OPM_CNTR_MSTR"))
                    m_records.push_back(record(CM));
                else if (m_xml.is(u"OPM_LEG_PRIO"))
                    m_records.push_back(record(LP));
                else
                    m_xml.skip();
            }
        }
        // Runs also when there was no document to enter, and before any record is handed out.
        m_xml.finish();
        // The move is needed because returning a member would otherwise copy the whole vector.
        return std::move(m_records);
    }

private:
    // Gives the list its full length first and then fills it by position, so the elements may come
    // in any order. Columns of the other kind, and elements the record does not have, stay NULL.
    StagedRecord record(StagedRecord::Kind kind)
    {
        const auto& cols = columnTable();
        StagedRecord r;
        r.kind = kind;
        r.line = m_xml.line();
        r.values.reserve(qsizetype(cols.size()) + 1);
        r.values << tagName(kind);
        // In a leg-priority record this sets OLP_LAG5, OLP_IM_MULT and OLP_EM_MULT to 0 instead of
        // NULL.
        for (const StageColumn& c : cols)
            r.values << (c.kind == kind && !c.element ? QVariant(0) : QVariant());
        std::vector<bool> seen(cols.size(), false);
        while (m_xml.nextChild()) {
            const qint64 line = m_xml.line();
            size_t i = 0;
            // The kind is part of the match, so an element that belongs to the other kind of
            // record is skipped like an unknown one. A column without an element matches nothing,
            // so a file that holds <OLP_IM_MULT> cannot replace its 0.
            while (i < cols.size() && !(cols[i].kind == kind && cols[i].element && m_xml.name() == cols[i].element))
                ++i;
            if (i == cols.size()) {
                m_xml.skip();
                continue;
            }
            // Tracked apart from the values, because an empty element leaves NULL behind and its
            // repetition would otherwise go unnoticed.
            if (seen[i])
                m_xml.fail(line, QStringLiteral("<%1> appears twice in one <%2>").arg(m_xml.name(), tagName(kind)));
            seen[i] = true;
            r.values[qsizetype(i) + 1] = value(cols[i], line);
        }
        return r;
    }

    // The element's text converted to its column's type; empty is NULL.
    QVariant value(const StageColumn& c, qint64 line)
    {
        const QString text = m_xml.text();
        // Texts keep their surrounding spaces, so one made of spaces alone is stored as it is. For
        // numbers and dates the same content counts as empty and gives NULL.
        if (c.valueKind == ValueKind::Text)
            return text.isEmpty() ? QVariant() : QVariant(text);
        const QString t = text.trimmed();
        if (t.isEmpty())
            return {};
        switch (c.valueKind) {
        // Already answered above; the case only keeps the switch complete.
        case ValueKind::Text:
            break;
        case ValueKind::Date: {
            const auto d = parseYearMonthDay(t);
            if (!d)
                m_xml.fail(line, QStringLiteral("<%1> holds \"%2\", which is not a date written yyyy-mm-dd")
                                     .arg(m_xml.name(), text));
            return *d;
        }
        case ValueKind::Decimal:
        case ValueKind::Whole: {
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (!ok || !std::isfinite(v))
                m_xml.fail(line, QStringLiteral("<%1> holds \"%2\", which is not a number").arg(m_xml.name(), text));
            if (c.valueKind == ValueKind::Whole) {
                // Beyond 64 bits no whole-number column holds it; the
                // column's own size is checked before anything is written.
                if (std::fabs(v) >= 9.2e18)
                    m_xml.fail(line, QStringLiteral("<%1> holds %2, which is too large").arg(m_xml.name(), t));
                // A fraction is rounded and not refused, so 2.5 becomes 3. The limit above lies
                // below the largest qint64, about 9.223e18, so the conversion cannot overflow.
                return qint64(rounding::halfAwayFromZero(v, 0));
            }
            // Rounded already here, so the checks and the derived rows see the value at the
            // column's scale: 0.1234567 becomes 0.123457.
            return rounding::halfAwayFromZero(v, kDecimalScale);
        }
        }
        return {};
    }

    XmlWalker m_xml;
    std::vector<StagedRecord> m_records;
};

// Fills what the price row and the risk row of one contract have in common; the caller adds
// instrument type, strike, option flag and amounts. A missing symbol gives an empty text and a
// missing expiry an invalid date.
ParamRow contractRow(const StagedRecord& s)
{
    const QVariantList& v = s.values;
    ParamRow r;
    r.exchange = QStringLiteral("NCDEX");
    r.symbol = v[at("OCM_SMBL")].toString();
    // Only the first three characters count, so a type such as FUTCOM would give FUT, the index
    // type the leg spread rows carry.
    r.indexType = v[at("OCM_INS_TYPE")].toString().left(3);
    r.expiry = v[at("OCM_EXP_DT")].toDate();
    r.delta = 1;
    // Reduces the six staged decimals to four before the price is converted. A numerator of
    // 0.00004 therefore becomes 0 and is refused like a written 0 when there is a price to
    // convert.
    const auto multiplier = [&](const char* column) -> std::optional<double> {
        const auto n = numberOf(v[at(column)]);
        return n ? std::optional(rounding::halfAwayFromZero(*n, kMultiplierScale)) : std::nullopt;
    };
    r.mfNmr = multiplier("OCM_MF_NMR");
    r.mfDmr = multiplier("OCM_MF_DMR");
    r.line = s.line;
    return r;
}

} // namespace

const QStringList& stagingColumns()
{
    static const QStringList columns = [] {
        QStringList c{"TAG_NAME"};
        for (const StageColumn& s : columnTable())
            c << QLatin1String(s.column);
        return c;
    }();
    return columns;
}

std::vector<StagedRecord> readContractMaster(const QString& path)
{
    return ContractMasterReader(path).read();
}

void checkStagedValues(Con3& con, const std::vector<StagedRecord>& records, const QString& path)
{
    ColumnFit fit(con, QStringLiteral("NCDEX_BMS_RPF"));
    for (const Widened& w : kWidenedStaging)
        fit.setType(QLatin1String(w.column), QLatin1String(w.type));
    const QStringList& cols = stagingColumns();
    // Columns and values are paired by position, so each record must hold one value for every
    // staging column, NULL included.
    for (const StagedRecord& r : records)
        for (qsizetype i = 0; i < cols.size(); ++i)
            fit.require(cols[i], r.values[i], path, r.line, cols[i]);
}

// Goes through the records once for each group of rows, because the groups must follow one another
// while the file may mix its records.
std::vector<ParamRow> deriveParamRows(const std::vector<StagedRecord>& records, const QString& path)
{
    std::vector<ParamRow> rows;
    // An upper bound: a contract gives a price row and a risk row, a leg-priority record one row
    // at most.
    rows.reserve(records.size() * 2);
    // Leg spread rows: the leg-priority records of legs 1 and 2.
    for (const StagedRecord& s : records) {
        const QVariantList& v = s.values;
        // Only the pair of legs 1 and 2 gives a row; a record for legs 2 and 3, or one with either
        // leg missing, is passed over.
        if (s.kind != LP || v[at("OLP_LAG1")].isNull() || v[at("OLP_LAG2")].isNull()
            || v[at("OLP_LAG1")].toLongLong() != 1 || v[at("OLP_LAG2")].toLongLong() != 2)
            continue;
        ParamRow r;
        r.exchange = QStringLiteral("NCDEX");
        r.instrumentType = QStringLiteral("S");
        r.symbol = v[at("OLP_SMBL")].toString();
        r.indexType = QStringLiteral("FUT");
        r.price = 0;
        // The reader stages 0 in this column for leg-priority records, so their rows carry a
        // spread value of 0 and not NULL.
        r.spreadVal = numberOf(v[at("OLP_IM_MULT")]);
        r.line = s.line;
        rows.push_back(std::move(r));
    }
    // Contract price rows: the last price in the exchange's units.
    for (const StagedRecord& s : records) {
        if (s.kind != CM)
            continue;
        const QVariantList& v = s.values;
        ParamRow r = contractRow(s);
        r.instrumentType = QStringLiteral("C");
        r.spreadVal = numberOf(v[at("OCM_IM_MULT")]);
        r.strike = numberOf(v[at("OCM_STRK_PRC")]);
        const QString optionType = v[at("OCM_OPTN_TYP")].toString();
        // XX is stored as FF, the flag the risk rows use as well; other types are taken unchanged.
        r.callPut = optionType == QLatin1String("XX") ? QStringLiteral("FF") : optionType;
        const auto ltp = numberOf(v[at("OCM_LTP")]);
        // The price is set only when the last price and both multipliers are present. A last price
        // of 500 with numerator 5 and denominator 1 gives 500 * 1 / 5 = 100. The test for 0 stands
        // inside, so a contract without a last price is not refused for its numerator.
        if (ltp && r.mfNmr && r.mfDmr) {
            if (*r.mfNmr == 0)
                throw DbError(QStringLiteral("Line %1 of %2: the contract %3 has a price multiplier numerator "
                                             "<OCM_MF_NMR> of 0, so its price cannot be converted.")
                                  .arg(s.line)
                                  .arg(path, v[at("OCM_TOKN_NM")].toString()));
            r.price = *ltp * *r.mfDmr / *r.mfNmr;
        }
        rows.push_back(std::move(r));
    }
    // Contract risk rows: the price scan range and its negative.
    for (const StagedRecord& s : records) {
        if (s.kind != CM)
            continue;
        ParamRow r = contractRow(s);
        r.instrumentType = QStringLiteral("C");
        r.price = 0;
        r.spreadVal = 0;
        r.strike = 0;
        r.callPut = QStringLiteral("FF");
        // A range of 120 gives 120 and -120. Subtracting from 0 keeps a range of 0 from turning
        // into a negative zero.
        if (const auto psr = numberOf(s.values[at("OCM_MAX_RISK_VAL")])) {
            r.para[0] = *psr;
            r.para[1] = 0 - *psr;
        } else {
            // A missing range sets the two low bits here in place of the two amounts, so it stays
            // distinct from a staged range of 0.
            r.nullPara = 0b11;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

void prepareContractMasterTables(Con3& con)
{
    const auto addWhenMissing = [&](const QString& table, const QString& column, const QString& type) {
        if (!con.columnExists(table, column))
            con.addColumn(table, column, schema::sqlType(con, type));
    };
    // Both sides of the comparison are in normalised form, so a mere difference in spelling does
    // not cause the column to be altered.
    const auto changeWhenOther = [&](const QString& table, const QString& column, const QString& type) {
        const QString target = schema::sqlType(con, type);
        if (schema::columnType(con, table, column) != schema::normalisedType(target))
            con.alterColumnType(table, column, target);
    };
    const QString staging = QStringLiteral("NCDEX_BMS_RPF");
    const QString params = QStringLiteral("REPCAT$_PARAM_FILE_NCDEX");
    // This column and OCM_IM_MULT below are part of stagingColumns(), so the staging table must
    // have them before records are written to it.
    addWhenMissing(staging, "OCM_MAX_RISK_VAL_SHRT", "NUMBER(15,6)");
    for (const Widened& w : kWidenedStaging)
        changeWhenOther(staging, QLatin1String(w.column), QLatin1String(w.type));
    changeWhenOther(params, "CALLPUTFLAG", "VARCHAR2(2)");
    addWhenMissing(staging, "OCM_IM_MULT", "NUMBER(15,6)");
    addWhenMissing(params, "MF_NMR", "NUMBER(14,4)");
    addWhenMissing(params, "MF_DMR", "NUMBER(14,4)");
}

} // namespace riskfiles
