/*
 * Loads an exchange's contract file into COCONTRACTS, with a ContractLayout table saying where
 * each value stands in a line. A run takes its locks, applies the expiry clean-up, loads the keys
 * of the contracts already held, and then sorts the file's lines into inserts, updates and, for
 * MCX, empty price rows kept in memory. Writing starts only after the last line has been read and
 * checked, and one commit ends the run. The held keys steer the whole run: a key found there means
 * an update or nothing, a new key means an insert if the contract expires late enough.
 */
#include "prices/contractfiles.h"

#include "foundation/con3.h"
#include "foundation/delimitedfile.h"
#include "foundation/functions.h"
#include "foundation/schema/columntypes.h"
#include "prices/columnsources.h"
#include "prices/contractname.h"
#include "prices/pricelookup.h"
#include "foundation/columnfit.h"
#include "prices/writelocks.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace prices {
namespace {

using C = ColumnSource;

// Field positions count from 0, and -1 stands for no field. The tables below fill this struct by
// position, so a member added or moved here must be added or moved in each of them.
struct ContractLayout {
    const char* exchange;
    bool header;
    // One more than the highest position read before a line is known to be written: MCX has its
    // expiry at 9 and so needs 10 fields.
    int lineFields;  // every line
    // Covers the highest position of the insert map and the update fields: NCDEX reads up to 28
    // and needs 29, MCX reads up to 49 and needs 50.
    int writeFields; // a line that is inserted or updated
    int takenField;  // -1: every line is taken
    // Unused places stay null, and isTaken skips them.
    std::array<QByteArrayView, 3> taken;
    bool takenTrimmed;
    QByteArrayView insertOnly; // when set, only lines whose taken field is exactly this are inserted
    const char* fixedInstrument; // nullptr: the instrument field
    int instrumentField;
    int symbolField;
    int expiryField;
    DateReader expiryReader;
    bool findBySymbolAndExpiry; // the platform finds its futures by symbol and expiry, not by name
    bool updatesExisting;       // multiplier and market lot of a contract already held
    int lotField;
    int multiplierNumerator;
    int multiplierDenominator;
    ColumnMap insert;
};

// The tables are function statics, built once and kept until the program ends, so a ContractRun
// can hold a plain reference to one.
const ContractLayout& layoutOf(ContractFile file, bool dayStart)
{
    // NCDEX takes every line and never updates a held contract, so its lot and multiplier
    // positions count only through the insert map.
    static const ContractLayout ncdex{
        "NCDEX", false, 4, 29, -1, {}, false, {}, nullptr, 1, 2, 3, readDayMonthYear, false, false, 13, 7, 8,
        {
            {"INSTRUMENT_TYPE", C::AsRead, 1},
            {"SYMBOL", C::AsRead, 2},
            {"EXPIRYDATE", C::Expiry},
            {"CONTNAME", C::Name},
            {"OPTIONTYPE", C::AsRead, 5},
            {"MULTINUM", C::Number, 7},
            {"MULTIDENO", C::Number, 8},
            {"PRICEUNIT", C::AsRead, 9},
            {"QTY", C::AsRead, 10},
            {"DELVLOT", C::Number, 11},
            {"DELVUNIT", C::AsRead, 12},
            {"MKTLOT", C::Number, 13},
            {"CONTINTRODATE", C::Date, 14, -1, nullptr, 0, readDayMonthYear},
            {"CONTMATDATE", C::Date, 15, -1, nullptr, 0, readDayMonthYear},
            {"CONTEXPFLAG", C::AsRead, 18},
            {"MKTTYPE", C::AsRead, 19},
            {"CONTOPENPRICE", C::Number, 20},
            {"CONTHIGHPRICE", C::Number, 21},
            {"CONTLOWPRICE", C::Number, 22},
            {"CONTCLOSPRICE", C::Number, 23},
            {"CONTUNDERCOMMODITY", C::AsRead, 27},
            {"CONTUNDERSERIES", C::AsRead, 28},
            {"EXCHANGE", C::Fixed, -1, -1, "NCDEX"},
            {"COMULTIPLIER", C::Quotient, 7, 8},
            {"STARTDATE", C::Date, 14, -1, nullptr, 0, readDayMonthYear},
            {"CONTSETTLEPRICE", C::Number, 24},
            {"CONTUNDERPRICE", C::Number, 25},
        }};
    // Every MCX contract is inserted with option type 'FF' and a MULTINUM and MULTIDENO of 1; the
    // file's real ratio, field 48 over field 49, goes into COMULTIPLIER.
    static const ContractLayout mcx{
        "MCX", false, 10, 50, 0, {"FUTCOM", "OPTFUT", "FUTIDX"}, false, {}, nullptr, 0, 4, 9, readDayMonthYear,
        false, true, 18, 48, 49,
        {
            {"INSTRUMENT_TYPE", C::AsRead, 0},
            {"SYMBOL", C::Trimmed, 4},
            {"EXPIRYDATE", C::Expiry},
            {"CONTNAME", C::Name},
            {"OPTIONTYPE", C::Fixed, -1, -1, "FF"},
            {"MULTINUM", C::FixedNumber, -1, -1, nullptr, 1},
            {"MULTIDENO", C::FixedNumber, -1, -1, nullptr, 1},
            {"PRICEUNIT", C::Trimmed, 12},
            {"QTY", C::Trimmed, 13},
            {"DELVLOT", C::Number, 18},
            {"DELVUNIT", C::Trimmed, 13},
            {"MKTLOT", C::Number, 18},
            {"MKTTYPE", C::Fixed, -1, -1, "F"},
            {"EXCHANGE", C::Fixed, -1, -1, "MCX"},
            {"COMULTIPLIER", C::Quotient, 48, 49},
        }};
    // Field 10 is both the market lot and the multiplier's denominator: 5000 in field 51 and 50 in
    // field 10 give a lot of 50 and a multiplier of 100. A lot of 0 therefore stops the import at
    // that line.
    static const ContractLayout tavro{
        "TAVRO", true, 7, 52, 0, {"1", {}, {}}, true, "1", "FUTCOM", -1, 4, 6, readSlashDate, true, true, 10, 51, 10,
        {
            {"INSTRUMENT_TYPE", C::Fixed, -1, -1, "FUTCOM"},
            {"SYMBOL", C::Trimmed, 4},
            {"EXPIRYDATE", C::Expiry},
            {"CONTNAME", C::Name},
            {"OPTIONTYPE", C::Fixed, -1, -1, "FF"},
            {"MULTINUM", C::FixedNumber, -1, -1, nullptr, 1},
            {"MULTIDENO", C::FixedNumber, -1, -1, nullptr, 1},
            {"MKTLOT", C::Number, 10},
            {"MKTTYPE", C::Fixed, -1, -1, "F"},
            {"EXCHANGE", C::Fixed, -1, -1, "TAVRO"},
            {"COMULTIPLIER", C::Quotient, 51, 10},
            {"UNIQUEID", C::TrimmedUpper, 2},
        }};
    // The day-start run loads and refreshes the MCX futures alone and gives
    // every NCDEX contract the futures' option type.
    static const ContractLayout mcxDayStart = [] {
        ContractLayout l = mcx;
        // With the third place null, OPTFUT lines are no longer taken.
        l.taken = {"FUTCOM", "FUTIDX", {}};
        return l;
    }();
    static const ContractLayout ncdexDayStart = [] {
        ContractLayout l = ncdex;
        // The entry is replaced where it stands, so the column keeps its place in both the column
        // list and the rows.
        for (auto& column : l.insert)
            if (QByteArrayView(column.column) == "OPTIONTYPE")
                column = {"OPTIONTYPE", C::Fixed, -1, -1, "FF"};
        return l;
    }();
    switch (file) {
    case ContractFile::Ncdex: return dayStart ? ncdexDayStart : ncdex;
    case ContractFile::Mcx: return dayStart ? mcxDayStart : mcx;
    case ContractFile::Tavro: return tavro;
    }
    return mcx;
}

// The MCX price rows the contract file seeds: one empty price per line.
const ColumnMap& seedMap()
{
    // seed() reads the strike as row[1] and the option type as row[3], so the order of the first
    // four entries must not change without it.
    static const ColumnMap map{
        {"CONTNAME", C::Name},
        {"STRIKEPRICE", C::NumberOrZero, 8},
        {"EXPIRYDATE", C::Expiry},
        {"OPTIONTYPE", C::OrFF, 7},
        {"EXCHANGE", C::Fixed, -1, -1, "MCX"},
        {"CODE", C::WholeNumber, 2},
    };
    return map;
}

bool isTaken(const ContractLayout& l, const DelimitedFile& line)
{
    if (l.takenField < 0)
        return true;
    const QByteArrayView field = l.takenTrimmed ? line.raw(l.takenField).trimmed() : line.raw(l.takenField);
    for (QByteArrayView t : l.taken)
        if (!t.isNull() && field == t)
            return true;
    return false;
}

// Needed before anything names UNIQUEID, which the Tavro insert map does. It runs ahead of the
// import's transaction, even when no file name was given.
void ensureUniqueIdColumn(Con3& con)
{
    if (!ColumnExists(con, QStringLiteral("COCONTRACTS"), QStringLiteral("UNIQUEID")))
        con.addColumn(QStringLiteral("COCONTRACTS"), QStringLiteral("UNIQUEID"),
                      schema::sqlType(con, QStringLiteral("VARCHAR2(10)")));
}

// Serves a single run: the lists and indexes start empty and are never cleared, so go() is meant
// to be called once per object.
class ContractRun {
public:
    ContractRun(Con3& con, const ContractImport& run, const ImportHooks& hooks)
        : m_con(con), m_run(run), m_layout(layoutOf(run.file, run.dayStart)), m_exchange(QString::fromLatin1(m_layout.exchange)),
          m_counter(hooks), m_seeding(run.file == ContractFile::Mcx && run.seedMcxPrices && !run.dayStart)
    {
    }

    ImportResult go()
    {
        if (m_run.file == ContractFile::Tavro)
            ensureUniqueIdColumn(m_con);
        if (m_run.path.isEmpty())
            return {true};
        const QDate businessDate = m_run.dayStart ? m_run.expiringAfter : GetOraDate(m_run.businessDate);
        // An invalid QDate sorts before every valid one, so the expiry test in readLines would let
        // every contract through.
        if (m_run.dayStart && !businessDate.isValid())
            throw DbError(QStringLiteral("No date to load contracts after"));
        // The business date is the screen's; from here on an error names the file.
        return namingFile(m_run.path, [&] { return importFile(businessDate); });
    }

private:
    ImportResult importFile(const QDate& businessDate)
    {
        DelimitedFile line(m_run.path, ',');
        // Opened before the transaction, so a file that cannot be opened holds up no table.
        line.open();
        if (m_run.file != ContractFile::Ncdex)
            m_counter.show();

        Transaction tx(m_con);
        // The locks come before the held contracts are read, so that another run taking the same
        // lock cannot add contracts between that read and the commit. The contract lock is taken
        // before the price lock; code that needs both should keep this order, or two runs could
        // wait for each other.
        m_con.lockExclusive(kContractTableLock);
        if (m_seeding)
            m_con.lockExclusive(kPriceTableLock);
        // Must precede loadHeldContracts: a contract removed here would otherwise still count as
        // held, and its line in the file would not insert it again.
        applyCleanup(m_con, m_run.cleanup);
        loadHeldContracts();
        readLines(line, businessDate);
        // Nothing is written for a file without one line of the layout: the
        // clean-up and the seeding's emptied prices are undone with it.
        if (m_takenLines == 0)
            throw DbError(QStringLiteral("The file %1 holds no %2 contract line; nothing was changed.")
                              .arg(m_run.path, m_exchange));
        write();
        tx.commit();
        m_counter.show();
        // The count covers new contracts only; refreshed ones are not in it.
        return {false, m_counter.count(), m_replacedPrices};
    }

    // The values are bound in order to the marks of the UPDATE in write(): four when the contract
    // is found by symbol and expiry, three when it is found by name.
    struct Update {
        QVariantList values; // COMULTIPLIER, MKTLOT, then the key
    };

    // Gives for example "GOLD|2024-02-05". loadHeldContracts builds the same form from the table,
    // and the two must stay alike or held contracts would be inserted again.
    QString keyOf(const DelimitedFile& line, const QDate& expiry) const
    {
        return line.trimmed(m_layout.symbolField) + QLatin1Char('|') + expiry.toString(Qt::ISODate);
    }

    void loadHeldContracts()
    {
        // Only FUTCOM rows are loaded here, the same restriction as in the UPDATE of write().
        if (m_layout.findBySymbolAndExpiry) {
            QSqlQuery q = m_con.exec(QStringLiteral("SELECT SYMBOL, EXPIRYDATE FROM COCONTRACTS "
                                                    "WHERE EXCHANGE = ? AND INSTRUMENT_TYPE = 'FUTCOM'"),
                                     {m_exchange});
            while (q.next())
                m_held.insert(q.value(0).toString() + QLatin1Char('|')
                              + Con3::toDate(q.value(1)).toString(Qt::ISODate));
            return;
        }
        QSqlQuery q = m_con.exec(QStringLiteral("SELECT CONTNAME FROM COCONTRACTS WHERE EXCHANGE = ?"), {m_exchange});
        while (q.next())
            m_held.insert(q.value(0).toString());
    }

    void readLines(DelimitedFile& line, const QDate& businessDate)
    {
        if (m_layout.header && !line.next())
            throw DbError(QStringLiteral("The file %1 has no heading line").arg(line.path()));
        // Each limit list names its columns in the order of the values it will check, because
        // check() hands over bare rows.
        const RowFit insertLimits(m_con, QStringLiteral("COCONTRACTS"), columnsOf(m_layout.insert));
        const RowFit updateLimits(m_con, QStringLiteral("COCONTRACTS"), {"COMULTIPLIER", "MKTLOT"});
        const RowFit seedLimits(m_con, QStringLiteral("CODAILYPRICE"), columnsOf(seedMap()));
        while (line.next()) {
            // Applies to every line, including those isTaken then passes over.
            line.need(m_layout.lineFields);
            if (!isTaken(m_layout, line))
                continue;
            // Counted before the held and expiry tests, so a file whose contracts are all held or
            // expired still counts as a file of this layout.
            ++m_takenLines;
            LineFacts facts;
            facts.expiry = requiredDate(line, m_layout.expiryField, m_layout.expiryReader, QStringLiteral("the expiry date"));
            const QString instrument = m_layout.fixedInstrument ? QString::fromLatin1(m_layout.fixedInstrument)
                                                                : line.trimmed(m_layout.instrumentField);
            // FUTCOM, GOLD and 5 February 2024 give "FUTCOMGOLD05FEB2024".
            facts.name = contractName(instrument, line.trimmed(m_layout.symbolField), facts.expiry);
            // Stands before the held and expiry tests, so held and expired contracts get their
            // empty price row too.
            if (m_seeding)
                seed(line, facts, seedLimits);
            const QString key = m_layout.findBySymbolAndExpiry ? keyOf(line, facts.expiry) : facts.name;
            if (!m_held.contains(key)) {
                const bool insertable = m_layout.insertOnly.isNull() || line.is(m_layout.takenField, m_layout.insertOnly);
                // A contract expiring on the business date itself is not added: with 05-02-2024,
                // the first expiry accepted is 06-02-2024.
                if (!insertable || facts.expiry <= businessDate)
                    continue;
                // Asked only of lines that will be written, so a shorter line of an expired
                // contract does not stop the import.
                line.need(m_layout.writeFields);
                const QVariantList row = rowOf(m_layout.insert, line, facts);
                check(line, insertLimits, row);
                m_inserts.push_back(row);
                // A later line of the same contract now counts as held: it becomes an update where
                // the layout refreshes contracts and is ignored for NCDEX.
                m_held.insert(key);
                m_counter.add();
            } else if (m_layout.updatesExisting) {
                line.need(m_layout.writeFields);
                QVariantList values{quotientOf(line, m_layout.multiplierNumerator, m_layout.multiplierDenominator),
                                    numberOrNull(line, m_layout.lotField, QStringLiteral("the market lot"))};
                // Checked before the key is appended, because updateLimits knows only the first
                // two columns.
                check(line, updateLimits, values);
                if (m_layout.findBySymbolAndExpiry)
                    values << line.trimmed(m_layout.symbolField) << facts.expiry;
                else
                    values << facts.name;
                addUpdate(key, values);
            }
        }
    }

    static void check(const DelimitedFile& line, const RowFit& limits, const QVariantList& row)
    {
        if (const std::optional<QString> problem = limits.problem(row))
            line.fail(*problem);
    }

    // A contract refreshed by several lines keeps the last line's values.
    void addUpdate(const QString& key, const QVariantList& values)
    {
        const auto found = m_updateIndex.constFind(key);
        if (found != m_updateIndex.cend()) {
            m_updates[size_t(*found)].values = values;
            return;
        }
        // The size before push_back is the new element's position. Positions are stored rather
        // than pointers, since a growing vector moves its elements. seed() does the same.
        m_updateIndex.insert(key, qsizetype(m_updates.size()));
        m_updates.push_back({values});
    }

    // Lines with the same price identity leave one row: the later line takes the earlier one's
    // place and is counted as replaced.
    void seed(const DelimitedFile& line, const LineFacts& facts, const RowFit& limits)
    {
        QVariantList row = rowOf(seedMap(), line, facts);
        check(line, limits, row);
        const PriceIdentity identity = priceIdentity(m_exchange, facts.name, row[1], row[3].toString());
        const auto found = m_seedIndex.constFind(identity);
        if (found != m_seedIndex.cend()) {
            m_seeds[size_t(*found)] = row;
            ++m_replacedPrices;
            return;
        }
        m_seedIndex.insert(identity, qsizetype(m_seeds.size()));
        m_seeds.push_back(row);
    }

    // Contracts are inserted before the updates run, since an update may refer to a contract that
    // the same file has just added.
    void write()
    {
        if (m_seeding) {
            // Removes the MCX prices of every date, not just today's.
            m_con.exec(QStringLiteral("DELETE FROM CODAILYPRICE WHERE EXCHANGE = 'MCX'"));
            // Dated by the workstation's clock, not the business date.
            const QDate today = QDate::currentDate();
            // WDATE is put in front of both the column list and each row, so the two stay in step.
            const auto seeds = m_con.bulkInsert(QStringLiteral("CODAILYPRICE"), QStringList{"WDATE"} + columnsOf(seedMap()));
            for (const QVariantList& row : m_seeds)
                seeds->addRow(QVariantList{today} + row);
            seeds->finish();
        }
        const auto contracts = m_con.bulkInsert(QStringLiteral("COCONTRACTS"), columnsOf(m_layout.insert));
        for (const QVariantList& row : m_inserts)
            contracts->addRow(row);
        contracts->finish();
        if (m_updates.empty())
            return;
        // The exchange comes from the layout table and is set into the text, which leaves exactly
        // the contents of Update::values to bind.
        QSqlQuery update = m_con.prepare(
            m_layout.findBySymbolAndExpiry
                ? QStringLiteral("UPDATE COCONTRACTS SET COMULTIPLIER = ?, MKTLOT = ? WHERE EXCHANGE = '%1' "
                                 "AND INSTRUMENT_TYPE = 'FUTCOM' AND SYMBOL = ? AND EXPIRYDATE = ?")
                      .arg(m_exchange)
                : QStringLiteral("UPDATE COCONTRACTS SET COMULTIPLIER = ?, MKTLOT = ? WHERE EXCHANGE = '%1' "
                                 "AND CONTNAME = ?")
                      .arg(m_exchange));
        for (const Update& u : m_updates)
            Con3::execPrepared(update, u.values);
    }

    Con3& m_con;
    const ContractImport& m_run;
    // Must stay declared before m_exchange, whose initialiser reads it: members are initialised in
    // the order of their declaration.
    const ContractLayout& m_layout;
    const QString m_exchange;
    ProgressCounter m_counter;
    const bool m_seeding;
    // Holds contract names, or keyOf() keys for a layout found by symbol and expiry; it covers the
    // table's contracts and those queued for insertion.
    QSet<QString> m_held;
    std::vector<QVariantList> m_inserts;
    std::vector<Update> m_updates;
    QHash<QString, qsizetype> m_updateIndex;
    std::vector<QVariantList> m_seeds;
    QHash<PriceIdentity, qsizetype> m_seedIndex;
    qint64 m_replacedPrices = 0;
    qint64 m_takenLines = 0;
};

} // namespace

// Deletes by the clean-up's own exchange, not the run's. It neither opens nor commits a
// transaction, so the caller decides whether the deletion stands.
void applyCleanup(Con3& con, const ExpiryCleanup& cleanup)
{
    if (!cleanup.newExpiry.isValid())
        return;
    con.exec(QStringLiteral("DELETE FROM COCONTRACTS WHERE EXPIRYDATE = ? AND EXCHANGE = ?"),
             {cleanup.newExpiry, cleanup.exchange});
}

// The run object keeps references to the arguments, which is sound because it lives only for this
// statement.
ImportResult importContracts(Con3& con, const ContractImport& run, const ImportHooks& hooks)
{
    return ContractRun(con, run, hooks).go();
}

} // namespace prices
