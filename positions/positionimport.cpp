#include "positions/positionimport.h"

#include "foundation/filecheck.h"
#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "positions/ncdexstaging.h"
#include "positions/openingpositions.h"
#include "positions/positionfile.h"
#include "positions/positionrecords.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

namespace positions {

namespace {

const QString kValidate = QStringLiteral("Validate");
const QString kMessage = QStringLiteral("Message");
const QString kLockKey = QStringLiteral("opening positions");

// A file the import does not take; the message goes to the user as it stands.
struct Refusal {
    QString message;
};

const QString kWrongDate = QStringLiteral("File Doesn't Belong to given Date");
const QString kMissingFile = QStringLiteral("Invalid or Missing File!");

Refusal missingContracts(const MissingContracts& missing)
{
    return {QStringLiteral("Import Latest Contract Master File!\n\n%1").arg(missing.listing())};
}

// What a reader needs while it writes, inside the import's transaction.
struct Import {
    Con3& con;
    const PositionImportRequest& request;
    const ContractBook& book;
    const OpeningPositionFit& fit;
    const std::function<void(qint64)>& progress;
};

// The day start compares the first line's date with nothing.
void checkFileDate(const PositionLine& line, int field, const PositionImportRequest& request)
{
    if (request.dayStart || line.number() != 1)
        return;
    const QDate dated = fileDateOf(line, field);
    if (dated != request.fileDate)
        throw Refusal{QStringLiteral("%1\n\nLine 1 of %2 is dated %3; the date given is %4")
                          .arg(kWrongDate, request.filePath, dated.toString(QStringLiteral("dd-MM-yyyy")),
                               request.fileDate.toString(QStringLiteral("dd-MM-yyyy")))};
}

// What a day-start row takes of a contract the master lacks: no multiplier.
const ContractTerms kUnknownContract;

// Where a reader's rows go: each looked up in the contract master and
// checked against the trade table's columns, then written. A contract the
// master lacks is noted and the reading goes on, so that the refusal lists
// every one; nothing more is written after the first.
class Rows {
public:
    Rows(const Import& in, std::function<void(qint64)> progress, const QString& file)
        : m_in(in), m_writer(in.con, in.request.positionDate, std::move(progress)), m_file(file)
    {
    }

    // The contract's terms, or nothing when the master lacks it (or its
    // market lot, where the file counts in lots). The day start looks a
    // contract up only where lots become units.
    const ContractTerms* contract(const QString& exchange, const QString& name, qint64 line, bool inLots = false)
    {
        const ContractTerms* terms = m_in.book.find(exchange, name);
        if (terms && (!inLots || terms->marketLot))
            return terms;
        if (!inLots && m_in.request.dayStart)
            return terms ? terms : &kUnknownContract;
        m_missing.add(name, line, terms ? QStringLiteral("no market lot") : QString());
        return nullptr;
    }

    void add(const OpeningPosition& p)
    {
        if (const std::optional<QString> why = m_in.fit.problem(p))
            throw DbError(QStringLiteral("%1: %2").arg(where(p.line), *why));
        if (m_missing.isEmpty())
            m_writer.add(p);
    }

    // The rows written; a file with a missing contract is refused, and the
    // transaction undoes what was written.
    qint64 finish()
    {
        if (!m_missing.isEmpty())
            throw missingContracts(m_missing);
        m_writer.finish();
        return m_writer.written();
    }

private:
    QString where(qint64 line) const
    {
        return line > 0 ? QStringLiteral("Line %1 of %2").arg(line).arg(m_file) : m_file;
    }

    const Import& m_in;
    OpeningPositionWriter m_writer;
    QString m_file;
    MissingContracts m_missing;
};

// The MCX exchange layout: one row per line with a position, in lots turned
// into units by the contract's market lot.
qint64 importMcxExchangeFile(const Import& in)
{
    Rows rows(in, in.progress, in.request.filePath);
    const bool dayStart = in.request.dayStart.has_value();
    PositionFile(in.request.filePath).readLines([&](const PositionLine& line) {
        checkFileDate(line, McxPositionFields::fileDate, in.request);
        const McxPositionRecord r = readMcxPositionRecord(line);
        if (r.longLots == 0 && r.shortLots == 0)
            return;
        OpeningPosition p;
        // The long side wins over the short one when a line carries both.
        if (r.shortLots != 0) {
            p.quantity = -r.shortLots;
            p.buySell = QStringLiteral("2");
        }
        if (r.longLots != 0) {
            p.quantity = r.longLots;
            p.buySell = QStringLiteral("1");
        }
        // The day start keeps the file's case, and an empty strike.
        const QString& name = dayStart ? r.contractNameAsRead : r.contractName;
        const ContractTerms* terms = rows.contract(kMcx, name, r.line, true);
        if (!terms)
            return;
        p.line = r.line;
        p.securityName = name;
        p.exchange = kMcx;
        p.instrumentType = r.instrumentType;
        p.symbol = r.symbol;
        p.expiry = r.expiry;
        p.strike = dayStart ? r.strike : r.strike.value_or(0);
        p.optionType = r.optionType.isEmpty() ? QStringLiteral("FF") : r.optionType;
        p.price = r.price;
        p.clientCode = r.client;
        p.memberCode = r.memberCode;
        p.quantity = rounding::halfToEven(p.quantity, 0) * *terms->marketLot;
        p.multiplier = terms->multiplier;
        rows.add(p);
    });
    return rows.finish();
}

// The NCDEX exchange layout: every line staged, the opening positions netted
// from the staged lines. The count is of lines staged.
qint64 importNcdexExchangeFile(const Import& in)
{
    // The day start stages its lines under the day it writes.
    const QDate stagingDate = in.request.dayStart ? in.request.positionDate : in.request.fileDate;
    NcdexStaging staging(in.con, stagingDate, in.request.filePath, in.progress);
    NcdexNetting netting(in.request.ncdexMemberId);
    PositionFile(in.request.filePath).readLines([&](const PositionLine& line) {
        checkFileDate(line, NcdexPositionFields::fileDate, in.request);
        const NcdexPositionRecord r = readNcdexPositionRecord(line);
        staging.add(r);
        netting.add(r);
    });
    staging.finish();
    Rows rows(in, {}, in.request.filePath);
    for (OpeningPosition& p : netting.positions()) {
        if (const ContractTerms* terms = rows.contract(kNcdex, p.securityName, p.line)) {
            p.multiplier = terms->multiplier;
            rows.add(p);
        }
    }
    rows.finish();
    return staging.staged();
}

// The house layout: contract name and signed quantity as the trade table keeps them.
qint64 importDovrelFile(const Import& in)
{
    Rows rows(in, in.progress, in.request.filePath);
    const DayStartReading dayStart = in.request.dayStart.value_or(DayStartReading{});
    PositionFile(in.request.filePath).readLines([&](const PositionLine& line) {
        const DovrelPositionRecord r = readDovrelPositionRecord(line);
        const ContractTerms* terms = rows.contract(in.request.exchange, r.contract, r.line);
        if (!terms)
            return;
        OpeningPosition p;
        p.line = r.line;
        p.exchange = in.request.exchange;
        p.instrumentType = r.instrumentType;
        p.symbol = r.symbol;
        p.expiry = r.expiry;
        p.strike = leadingNumber(QStringView(r.strikeText));
        p.optionType = r.optionType;
        if (dayStart.emptyStrikeKept)
            p.strike = line.optionalNumber(DovrelPositionFields::strike, QStringLiteral("strike price"));
        if (dayStart.asFutures) {
            p.instrumentType = QStringLiteral("FUTCOM");
            p.strike = 0;
            p.optionType = QStringLiteral("FF");
        }
        p.securityName = r.contract;
        p.buySell = r.quantity > 0 ? QStringLiteral("1") : QStringLiteral("2");
        p.quantity = r.quantity;
        p.price = r.price;
        p.clientCode = r.client;
        p.multiplier = terms->multiplier;
        rows.add(p);
    });
    return rows.finish();
}

// The back-office layout: a heading, then MCX lines in lots and NCDEX lines
// in units.
qint64 importMarvikFile(const Import& in)
{
    Rows rows(in, in.progress, in.request.filePath);
    const bool dayStart = in.request.dayStart.has_value();
    qint64 lines = 0;
    bool anyRecord = false;
    PositionFile(in.request.filePath).readLines([&](const PositionLine& line) {
        lines = line.number();
        if (line.number() == 1)
            return; // the heading
        const std::optional<MarvikPositionRecord> r = readMarvikPositionRecord(line);
        if (!r)
            return;
        anyRecord = true;
        // A day-start step reads its own exchange's lines.
        if (dayStart && r->exchange != in.request.exchange)
            return;
        const bool inLots = r->exchange == kMcx;
        const ContractTerms* terms = rows.contract(r->exchange, r->contractName, r->line, inLots);
        if (!terms)
            return;
        const double lot = inLots ? rounding::halfToEven(*terms->marketLot, 0) : 1;
        // Lots are whole; the day start keeps the fractions of units.
        const double net = inLots || !dayStart ? rounding::halfToEven(r->buyQuantity - r->sellQuantity, 0)
                                               : rounding::halfAwayFromZero(r->buyQuantity - r->sellQuantity, 4);
        const double quantity = net * lot;
        if (std::fabs(quantity) > std::numeric_limits<qint32>::max())
            line.fail(QStringLiteral("the quantity %1 x %2 is too large").arg(net).arg(lot));
        OpeningPosition p;
        p.line = r->line;
        p.exchange = r->exchange;
        p.instrumentType = QStringLiteral("FUTCOM");
        p.symbol = r->symbol;
        p.expiry = r->expiry;
        p.strike = 0;
        p.optionType = QStringLiteral("FF");
        p.securityName = r->contractName;
        p.buySell = net > 0 ? QStringLiteral("1") : QStringLiteral("2");
        p.quantity = quantity;
        p.price = std::fabs(r->buyPrice - r->sellPrice);
        p.clientCode = r->client;
        p.multiplier = terms->multiplier;
        rows.add(p);
    });
    if (lines < 2)
        throw DbError(QStringLiteral("The position file %1 has no line after its heading").arg(in.request.filePath));
    // The positions of both exchanges are replaced: a file without one line
    // of either replaces nothing.
    if (!anyRecord)
        throw DbError(QStringLiteral("The position file %1 holds no MCX or NCDEX line; the positions are unchanged")
                          .arg(in.request.filePath));
    return rows.finish();
}

qint64 importFile(PositionReader reader, const Import& in)
{
    switch (reader) {
    case PositionReader::McxExchange: return importMcxExchangeFile(in);
    case PositionReader::NcdexExchange: return importNcdexExchangeFile(in);
    case PositionReader::Dovrel: return importDovrelFile(in);
    case PositionReader::Marvik: return importMarvikFile(in);
    case PositionReader::None: break;
    }
    return 0;
}

// The rows dated the position date whose multiplier the import refreshes:
// those of the exchanges it covers, or of every exchange for the back-office
// layout, whose file names the exchange on each line.
QStringList multiplierScope(PositionReader reader, const PositionImportRequest& request)
{
    return reader == PositionReader::Marvik ? QStringList{} : scopeOf(request);
}

PositionImportResult result(PositionImportResult::Outcome outcome, const QString& title, const QString& message,
                            qint64 records = 0)
{
    return {outcome, title, message, records};
}

} // namespace

PositionReader readerFor(const QString& exchange, PositionLayout layout)
{
    switch (layout) {
    case PositionLayout::Exchange:
        if (exchange == kMcx)
            return PositionReader::McxExchange;
        if (exchange == kNcdex)
            return PositionReader::NcdexExchange;
        return PositionReader::None;
    case PositionLayout::Dovrel:
        return exchange.isEmpty() ? PositionReader::None : PositionReader::Dovrel;
    case PositionLayout::Marvik:
        return PositionReader::Marvik;
    }
    return PositionReader::None;
}

QStringList scopeOf(const PositionImportRequest& request)
{
    if (request.dayStart)
        return {request.exchange};
    switch (readerFor(request.exchange, request.layout)) {
    case PositionReader::McxExchange:
        return {kMcx};
    case PositionReader::NcdexExchange:
        return {kNcdex};
    case PositionReader::Dovrel:
        return {request.exchange};
    case PositionReader::Marvik:
        return {kMcx, kNcdex};
    case PositionReader::None:
        break;
    }
    return {};
}

bool alreadyImported(Con3& con, const PositionImportRequest& request)
{
    const PositionReader reader = readerFor(request.exchange, request.layout);
    if (reader == PositionReader::None)
        return false;
    // The NCDEX file is known by its staged lines, dated the file's date.
    if (reader == PositionReader::NcdexExchange)
        return stagedNcdexLinesExist(con, request.fileDate);
    return openingPositionsExist(con, scopeOf(request), request.positionDate);
}

namespace {

// Replaces what the request covers with what `write` writes, in one
// transaction: the rows written, or a throw and nothing changed. No other
// desk replaces the same positions meanwhile.
qint64 replaceInOneTransaction(Con3& con, const PositionImportRequest& request, PositionReader reader,
                               const std::function<qint64()>& write)
{
    if (con.inTransaction())
        throw DbError(QStringLiteral("The database connection is in the middle of another step; "
                                     "import the positions again when it has finished."));
    const QStringList scope = scopeOf(request);
    const bool appendOnly = request.dayStart && request.dayStart->appendOnly;
    Transaction transaction(con);
    con.lockExclusive(kLockKey);
    // The day start's NCDEX step replaces the lines staged on any day.
    if (request.dayStart && request.exchange == kNcdex)
        deleteStagedNcdexLines(con, std::nullopt);
    else if (reader == PositionReader::NcdexExchange)
        deleteStagedNcdexLines(con, request.fileDate);
    if (!appendOnly)
        deleteOpeningPositions(con, scope);
    // The rows kept or of the day first: the positions written next carry
    // their multiplier.
    if (request.dayStart && appendOnly)
        refreshOpeningMultipliers(con, scope);
    else if (!request.dayStart && !request.deleteOnly)
        refreshMultipliers(con, request.positionDate, multiplierScope(reader, request));
    const qint64 records = write();
    transaction.commit();
    return records;
}

PositionImportResult importRequest(Con3& con, const PositionImportRequest& request,
                                   const std::function<void(qint64)>& progress)
{
    using Outcome = PositionImportResult::Outcome;
    const PositionReader reader = readerFor(request.exchange, request.layout);
    if (reader == PositionReader::None)
        return {};
    if (!request.positionDate.isValid() || (!request.dayStart && !request.fileDate.isValid()))
        throw DbError(QStringLiteral("The file date and the position date must both be dates."));
    if (!request.deleteOnly && (request.filePath.trimmed().isEmpty() || !QFileInfo(request.filePath).isFile()))
        return result(Outcome::Refused, kValidate, kMissingFile + notAFileNote(request.filePath));

    if (request.deleteOnly) {
        replaceInOneTransaction(con, request, reader, [] { return qint64(0); });
        return result(Outcome::Deleted, kMessage, QStringLiteral("Import Cancelled Successfully"));
    }
    // A file names the contracts of the exchanges whose positions it replaces.
    const ContractBook book = ContractBook::load(con, scopeOf(request));
    const OpeningPositionFit fit(con);
    try {
        const qint64 records = replaceInOneTransaction(con, request, reader, [&] {
            return importFile(reader, Import{con, request, book, fit, progress});
        });
        return result(Outcome::Imported, kMessage, QStringLiteral("Position File Imported"), records);
    } catch (const Refusal& refusal) {
        return result(Outcome::Refused, kValidate, refusal.message);
    }
}

} // namespace

PositionImportResult importPositions(Con3& con, const PositionImportRequest& request,
                                     const std::function<void(qint64)>& progress)
{
    return namingFile(request.filePath, [&] { return importRequest(con, request, progress); });
}

qint64 writeOpeningPositions(Con3& con, const PositionImportRequest& request, QList<OpeningPosition> rows,
                             const std::function<void(qint64)>& progress)
{
    if (!request.dayStart || !request.positionDate.isValid())
        throw DbError(QStringLiteral("Opening positions read elsewhere are written by a day-start step on a date."));
    const ContractBook book = ContractBook::load(con, scopeOf(request));
    const OpeningPositionFit fit(con);
    const Import in{con, request, book, fit, progress};
    return replaceInOneTransaction(con, request, PositionReader::None, [&] {
        Rows written(in, progress, request.filePath);
        for (OpeningPosition& p : rows) {
            p.multiplier = written.contract(p.exchange, p.securityName, p.line)->multiplier;
            written.add(p);
        }
        return written.finish();
    });
}

} // namespace positions
