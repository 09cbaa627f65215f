/*
 * Replaces the stored risk parameters of one exchange from one file. Each import holds the parsed
 * file in memory, compares it with the table's columns and only then enters replaceRows, where
 * deletes and inserts share one lock and one commit. A DbError from any of these steps passes
 * through unchangedOnFailure on its way to the caller.
 */
#include "margin/riskfiles/riskimport.h"

#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"
#include "margin/riskfiles/contractmaster.h"
#include "margin/riskfiles/paramwriter.h"

namespace riskfiles {

namespace {

const QString kStagingTable = QStringLiteral("NCDEX_BMS_RPF");

// Runs `import`; any failure is reported, naming the file, with the
// assurance that nothing changed.
template <class F>
qint64 unchangedOnFailure(const QString& path, F import)
{
    try {
        return namingFile(path, import);
    } catch (const DbError& e) {
        // The added sentence holds only while nothing touches the parameter rows outside
        // replaceRows; a delete moved ahead of it would make the message untrue.
        throw DbError(e.message() + QStringLiteral("\nNothing was imported: the risk parameters in use are unchanged."));
    }
}

// Empties `tables` and writes their new rows in one transaction. The lock,
// named after the first table, keeps two desks from importing into it at once.
template <class Write>
void replaceRows(Con3& con, const QStringList& tables, Write write)
{
    Transaction t(con);
    con.lockExclusive(tables.first());
    // DELETE rather than TRUNCATE: other desks go on reading the old rows
    // until the new ones are committed.
    for (const QString& table : tables)
        con.exec(QStringLiteral("DELETE FROM %1").arg(Con3::checkedIdentifier(table)));
    // An exception thrown in here skips the commit, so the deletes above are not kept without
    // their new rows.
    write();
    t.commit();
}

} // namespace

void prepareRiskFileTables(Con3& con)
{
    if (con.columnNames(kStagingTable).isEmpty())
        con.exec(schema::createTableSql(con, schema::deskTable(kStagingTable)));
    const QString params = tableName(ParamTable::Ncdex);
    for (const char* column : {"MF_NMR", "MF_DMR"})
        if (!con.columnExists(params, QLatin1String(column)))
            con.addColumn(params, QLatin1String(column), schema::sqlType(con, QStringLiteral("NUMBER(14,4)")));
}

// Not to be run twice over the same rows: 31 August becomes 30 August, and a second pass would
// make it 29 August. The symbol must be exactly COPPER, and rows without an expiry, such as
// physical prices, are passed over.
void moveCopperExpiries(std::vector<ParamRow>& rows)
{
    for (ParamRow& r : rows)
        if (r.symbol == QLatin1String("COPPER") && r.expiry.isValid())
            r.expiry = r.expiry.addDays(-1);
}

qint64 importSpanFile(Con3& con, const QString& path, SpanLayout layout, const QDate& workDate,
                      const Progress& progress)
{
    return unchangedOnFailure(path, [&] {
        if (!workDate.isValid())
            throw DbError(QStringLiteral("The working date is not set."));
        std::vector<ParamRow> rows = readSpanFile(path, layout);
        // An empty result has to stop here, or the replacement would delete the parameters in use
        // and insert nothing.
        if (rows.empty())
            throw DbError(QStringLiteral("The file %1 holds no risk parameters in the SPAN layout.").arg(path));
        const ParamTable table = layout == SpanLayout::Ncdex ? ParamTable::Ncdex : ParamTable::Mcx;
        if (table == ParamTable::Ncdex)
            moveCopperExpiries(rows);
        checkParamRows(con, table, rows, path);
        replaceRows(con, {tableName(table)}, [&] { insertParamRows(con, table, rows, workDate, false, progress); });
        return qint64(rows.size());
    });
}

qint64 importNcdexContractMaster(Con3& con, const QString& path, const Progress& progress)
{
    return unchangedOnFailure(path, [&] {
        const std::vector<StagedRecord> records = readContractMaster(path);
        if (records.empty())
            throw DbError(QStringLiteral("The file %1 holds no contract-master record OPM_CNTR_MSTR or OPM_LEG_PRIO.")
                              .arg(path));
        std::vector<ParamRow> rows = deriveParamRows(records, path);
        moveCopperExpiries(rows);
        // Comes before the checks, which look at the multiplier columns created here, and before
        // the transaction is opened.
        prepareRiskFileTables(con);
        prepareContractMasterTables(con);
        checkStagedValues(con, records, path);
        checkParamRows(con, ParamTable::Ncdex, rows, path);
        const QDate serverDate = GetServerDate(con);
        // The parameter table stands first because the lock takes its name: a SPAN import for
        // NCDEX locks the same name, so the two imports exclude each other.
        replaceRows(con, {tableName(ParamTable::Ncdex), kStagingTable}, [&] {
            auto staging = con.bulkInsert(kStagingTable, stagingColumns());
            qint64 staged = 0;
            for (const StagedRecord& r : records) {
                staging->addRow(r.values);
                if (progress && ++staged % 1000 == 0)
                    progress(staged);
            }
            staging->finish();
            // No progress is passed, since the count on screen is of staged records and the
            // derived rows would start it over.
            insertParamRows(con, ParamTable::Ncdex, rows, serverDate, true, {});
            if (progress)
                progress(qint64(records.size()));
        });
        return qint64(records.size());
    });
}

} // namespace riskfiles
