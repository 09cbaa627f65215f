#include "positions/positionimport.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "positions/exclusivelock.h"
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

// What a reader makes of a whole file.
struct ReadFile {
    QList<OpeningPosition> rows;
    QList<NcdexPositionRecord> staged; // the NCDEX exchange layout's lines
};

void checkFileDate(const PositionLine& line, int field, const QDate& fileDate)
{
    if (line.number() == 1 && fileDateOf(line, field) != fileDate)
        throw Refusal{kWrongDate};
}

// The MCX exchange layout: one row per line with a position, in lots turned
// into units by the contract's market lot.
ReadFile readMcxExchangeFile(const PositionImportRequest& request, const ContractBook& book)
{
    ReadFile out;
    MissingContracts missing;
    PositionFile(request.filePath).readLines([&](const PositionLine& line) {
        checkFileDate(line, McxPositionFields::fileDate, request.fileDate);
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
        p.line = r.line;
        p.exchange = kMcx;
        p.instrumentType = r.instrumentType;
        p.symbol = r.symbol;
        p.expiry = r.expiry;
        p.strike = r.strike.value_or(0);
        p.optionType = r.optionType.isEmpty() ? QStringLiteral("FF") : r.optionType;
        p.securityName = (r.instrumentType + r.symbol + r.expiryText).toUpper();
        p.price = r.price;
        p.clientCode = r.client;
        p.memberCode = r.memberCode;
        const ContractTerms* terms = book.find(kMcx, p.securityName);
        if (!terms) {
            missing.add(p.securityName, p.line);
            return;
        }
        if (!terms->marketLot) {
            missing.add(p.securityName, p.line, QStringLiteral("no market lot"));
            return;
        }
        p.quantity = rounding::halfToEven(p.quantity, 0) * *terms->marketLot;
        p.multiplier = terms->multiplier;
        out.rows.append(p);
    });
    if (!missing.isEmpty())
        throw missingContracts(missing);
    return out;
}

// The NCDEX exchange layout: every line staged, the opening positions netted.
ReadFile readNcdexExchangeFile(const PositionImportRequest& request, const ContractBook& book)
{
    ReadFile out;
    PositionFile(request.filePath).readLines([&](const PositionLine& line) {
        checkFileDate(line, NcdexPositionFields::fileDate, request.fileDate);
        out.staged.append(readNcdexPositionRecord(line));
    });
    out.rows = netNcdexPositions(out.staged, request.ncdexMemberId);
    MissingContracts missing;
    for (OpeningPosition& p : out.rows) {
        if (const ContractTerms* terms = book.find(kNcdex, p.securityName))
            p.multiplier = terms->multiplier;
        else
            missing.add(p.securityName, p.line);
    }
    if (!missing.isEmpty())
        throw missingContracts(missing);
    return out;
}

// The house layout: contract name and signed quantity as the trade table keeps them.
ReadFile readDovrelFile(const PositionImportRequest& request, const ContractBook& book)
{
    ReadFile out;
    MissingContracts missing;
    PositionFile(request.filePath).readLines([&](const PositionLine& line) {
        const DovrelPositionRecord r = readDovrelPositionRecord(line);
        const ContractTerms* terms = book.find(request.exchange, r.contract);
        if (!terms) {
            missing.add(r.contract, r.line);
            return;
        }
        OpeningPosition p;
        p.line = r.line;
        p.exchange = request.exchange;
        p.instrumentType = r.instrumentType;
        p.symbol = r.symbol;
        p.expiry = r.expiry;
        p.strike = leadingNumber(r.strikeText);
        p.optionType = r.optionType;
        p.securityName = r.contract;
        p.buySell = r.quantity > 0 ? QStringLiteral("1") : QStringLiteral("2");
        p.quantity = r.quantity;
        p.price = r.price;
        p.clientCode = r.client;
        p.multiplier = terms->multiplier;
        out.rows.append(p);
    });
    if (!missing.isEmpty())
        throw missingContracts(missing);
    return out;
}

// The back-office layout: a heading, then MCX lines in lots and NCDEX lines
// in units.
ReadFile readMarvikFile(const PositionImportRequest& request, const ContractBook& book)
{
    ReadFile out;
    MissingContracts missing;
    qint64 lines = 0;
    PositionFile(request.filePath).readLines([&](const PositionLine& line) {
        lines = line.number();
        if (line.number() == 1)
            return; // the heading
        const std::optional<MarvikPositionRecord> r = readMarvikPositionRecord(line);
        if (!r)
            return;
        OpeningPosition p;
        p.line = r->line;
        p.exchange = r->exchange;
        p.securityName = r->contractName();
        const ContractTerms* terms = book.find(r->exchange, p.securityName);
        if (!terms) {
            missing.add(p.securityName, p.line);
            return;
        }
        double lot = 1;
        if (r->exchange == kMcx) {
            if (!terms->marketLot) {
                missing.add(p.securityName, p.line, QStringLiteral("no market lot"));
                return;
            }
            lot = rounding::halfToEven(*terms->marketLot, 0);
        }
        const double net = rounding::halfToEven(r->buyQuantity - r->sellQuantity, 0);
        const double quantity = net * lot;
        if (std::fabs(quantity) > std::numeric_limits<qint32>::max())
            line.fail(QStringLiteral("the quantity %1 x %2 is too large").arg(net).arg(lot));
        p.instrumentType = QStringLiteral("FUTCOM");
        p.symbol = r->symbol;
        p.expiry = r->expiry;
        p.strike = 0;
        p.optionType = QStringLiteral("FF");
        p.buySell = net > 0 ? QStringLiteral("1") : QStringLiteral("2");
        p.quantity = quantity;
        p.price = std::fabs(r->buyPrice - r->sellPrice);
        p.clientCode = r->client;
        p.multiplier = terms->multiplier;
        out.rows.append(p);
    });
    if (lines < 2)
        throw DbError(QStringLiteral("The position file %1 has no line after its heading").arg(request.filePath));
    if (!missing.isEmpty())
        throw missingContracts(missing);
    return out;
}

ReadFile readFile(Con3& con, PositionReader reader, const PositionImportRequest& request)
{
    switch (reader) {
    case PositionReader::McxExchange:
        return readMcxExchangeFile(request, ContractBook::load(con, {kMcx}));
    case PositionReader::NcdexExchange:
        return readNcdexExchangeFile(request, ContractBook::load(con, {kNcdex}));
    case PositionReader::Dovrel:
        return readDovrelFile(request, ContractBook::load(con, {request.exchange}));
    case PositionReader::Marvik:
        return readMarvikFile(request, ContractBook::load(con, {kMcx, kNcdex}));
    case PositionReader::None:
        break;
    }
    return {};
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

PositionImportResult importPositions(Con3& con, const PositionImportRequest& request,
                                     const std::function<void(qint64)>& progress)
{
    using Outcome = PositionImportResult::Outcome;
    const PositionReader reader = readerFor(request.exchange, request.layout);
    if (reader == PositionReader::None)
        return {};
    if (con.inTransaction())
        throw DbError(QStringLiteral("The database connection is in the middle of another step; "
                                     "import the positions again when it has finished."));
    if (!request.positionDate.isValid() || !request.fileDate.isValid())
        throw DbError(QStringLiteral("The file date and the position date must both be dates."));

    ReadFile file;
    if (!request.deleteOnly) {
        if (request.filePath.trimmed().isEmpty() || !QFileInfo(request.filePath).isFile())
            return result(Outcome::Refused, kValidate, kMissingFile);
        try {
            file = readFile(con, reader, request);
        } catch (const Refusal& refusal) {
            return result(Outcome::Refused, kValidate, refusal.message);
        }
        const ColumnWidths widths = ColumnWidths::of(con, QStringLiteral("COTRNMAST"));
        for (const OpeningPosition& row : file.rows)
            widths.check(row, request.filePath);
    }

    const QStringList scope = scopeOf(request);
    Transaction transaction(con);
    lockExclusive(con, kLockKey);
    if (reader == PositionReader::NcdexExchange)
        deleteStagedNcdexLines(con, request.fileDate);
    deleteOpeningPositions(con, scope);
    if (request.deleteOnly) {
        transaction.commit();
        return result(Outcome::Deleted, kMessage, QStringLiteral("Import Cancelled Successfully"));
    }

    qint64 records = 0;
    if (reader == PositionReader::NcdexExchange) {
        stageNcdexPositionLines(con, file.staged, request.fileDate, request.filePath, progress);
        records = file.staged.size();
        writeOpeningPositions(con, request.positionDate, file.rows);
    } else {
        writeOpeningPositions(con, request.positionDate, file.rows, progress);
        records = file.rows.size();
    }
    refreshMultipliers(con, request.positionDate, multiplierScope(reader, request), scope);
    transaction.commit();
    return result(Outcome::Imported, kMessage, QStringLiteral("Position File Imported"), records);
}

} // namespace positions
