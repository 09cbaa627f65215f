/*
 * Replaces the MCX rows of COMTMPER with the contracts of a percentage file. importFile loads the
 * column limits and has readExposureFile parse and check the whole file before the transaction
 * begins; only then are the old rows deleted and the new ones inserted, under one lock. Repeated
 * contracts are not merged: each data line becomes a row.
 */
#include "margin/dailymargin/exposurefile.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "foundation/columnfit.h"
#include "prices/rates/cellvalues.h"

#include <QDate>

namespace dailymargin {

namespace {

struct ExposureLine {
    QString symbol;
    QDate expiry;
    double percent = 0;
};

std::vector<ExposureLine> readExposureFile(const QString& path, const ColumnFit& fit)
{
    const std::vector<CommaLine> lines = readCommaLines(path);
    // Stops a file with only a heading before importFile could delete the MCX rows and put nothing
    // in their place.
    if (lines.empty())
        throw DbError(QStringLiteral("%1 holds no data line after its heading line").arg(path));
    std::vector<ExposureLine> out;
    out.reserve(lines.size());
    for (const CommaLine& line : lines) {
        // Field 7 is the last one read, so a line needs at least eight; longer lines are accepted.
        if (line.fields.size() < 8)
            badLine(path, line.number,
                    QStringLiteral("the line has %1 fields; the file needs 8").arg(line.fields.size()));
        ExposureLine e;
        e.symbol = field(line, 3).trimmed();
        if (e.symbol.isEmpty())
            badLine(path, line.number, QStringLiteral("field 3 holds no symbol"));
        if (const auto misfit = fit.textMisfit("INSTRUMENT", e.symbol))
            badLine(path, line.number, misfit->heldText());
        const auto expiry = prices::rates::cellDate(field(line, 4).trimmed());
        if (!expiry)
            badLine(path, line.number, QStringLiteral("the expiry \"%1\" in field 4 is not a date").arg(field(line, 4)));
        e.expiry = *expiry;
        // Only the leading number is taken, so text after it does not stop the import, whereas an
        // expiry that cannot be read does.
        e.percent = leadingNumber(field(line, 7));
        if (const auto misfit = fit.numberMisfit("MTMVALPER", e.percent))
            badLine(path, line.number, misfit->heldText());
        // Keeps the rounded value, since that is the one numberMisfit compared with the column's
        // range.
        e.percent = fit.rounded("MTMVALPER", e.percent);
        out.push_back(std::move(e));
    }
    return out;
}

qint64 importFile(Con3& con, const QString& path, const Progress& progress)
{
    const ColumnFit fit(con, QStringLiteral("COMTMPER"));
    const std::vector<ExposureLine> lines = readExposureFile(path, fit);

    Transaction tx(con);
    con.lockExclusive(QStringLiteral("COMTMPER"));
    con.exec(QStringLiteral("DELETE FROM COMTMPER WHERE EXCHANGE = 'MCX'"));
    const std::unique_ptr<BulkInserter> out =
        con.bulkInsert(QStringLiteral("COMTMPER"), {"EXCHANGE", "INSTRUMENT", "EXPIRYDATE", "MTMVALPER", "LOTSIZE"});
    for (const ExposureLine& e : lines)
        out->addRow({QStringLiteral("MCX"), e.symbol, e.expiry, e.percent, 0.0});
    out->finish();
    tx.commit();
    if (progress)
        progress(qint64(lines.size()));
    return qint64(lines.size());
}

} // namespace

qint64 importMcxExposurePercentages(Con3& con, const QString& path, const Progress& progress)
{
    return namingFile(path, [&] { return importFile(con, path, progress); });
}

} // namespace dailymargin
