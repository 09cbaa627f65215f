/*
 * Imports a margin file in one of three comma-separated layouts into FOMARGIN. The first line
 * gives the file's date, which the MCX layouts must share with the work date. Each line to be
 * stored is then parsed and checked against the column limits, and only when the whole file has
 * passed are the old rows deleted and the new ones written in one transaction. A wrong choice of
 * file or date comes back as a refusal in the result, while unreadable content throws DbError.
 */
#include "margin/riskfiles/mg13.h"

#include "foundation/filecheck.h"
#include "capture/linereader.h"
#include "foundation/linetext.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/functions.h"
#include "foundation/rounding.h"
#include "foundation/columnfit.h"

#include <QFileInfo>
#include <vector>

namespace riskfiles {

namespace {

const QString kTable = QStringLiteral("FOMARGIN");

// An amount left without a value is one the layout does not supply, and it is stored as NULL and
// not as 0.
struct MarginLine {
    QDate date;
    QString clientCode;
    double margin = 0;
    std::optional<double> initMargin, mtmValue, splMargin, spreadBenefit, totalMargin;
    QString mirror;
    qint64 line = 0;
};

// The fields each layout reads; a shorter line cannot be stored.
int fieldsRead(Mg13Layout layout)
{
    // Each count is one more than the highest index marginLine() reads: Ncdex reads up to f[5],
    // Mcx up to f[10] and McxNew up to f[12]. Reading a further field there means raising the
    // count here, or a short line would be indexed past its end.
    switch (layout) {
    case Mg13Layout::Ncdex: return 6;
    case Mg13Layout::Mcx: return 11;
    case Mg13Layout::McxNew: return 13;
    }
    return 0;
}

// Both MCX layouts share one exchange, so an import in either replaces the rows the other stored
// for the file's date.
QString exchangeOf(Mg13Layout layout)
{
    return layout == Mg13Layout::Ncdex ? QStringLiteral("NCDEX") : QStringLiteral("MCX");
}

[[noreturn]] void failLine(const QString& path, qint64 line, const QString& what)
{
    throw DbError(QStringLiteral("Line %1 of %2: %3.").arg(line).arg(path, what));
}

// A line's margin date as its layout writes it.
QDate dateOf(Mg13Layout layout, const QStringList& fields, const QString& path, qint64 line)
{
    // Counted from 0, as in the message below: McxNew has its date in the second field, the others
    // in the first.
    const int field = layout == Mg13Layout::McxNew ? 1 : 0;
    if (fields.size() <= field)
        failLine(path, line, QStringLiteral("the line has no margin date in field %1").arg(field));
    const QString text = fields[field];
    std::optional<QDate> d;
    switch (layout) {
    case Mg13Layout::Ncdex:
        // The error is dropped on purpose: d stays empty, and the failure below then names the
        // line and the text.
        try {
            d = GetOraDate(text);
        } catch (const DbError&) {
        }
        break;
    // Day, month and year at fixed places; what follows them is not read.
    case Mg13Layout::Mcx: d = dates::parse(text.left(9), QStringLiteral("DDMONYYYY")); break;
    case Mg13Layout::McxNew: d = dates::parse(text.left(8), QStringLiteral("ddmmyyyy")); break;
    }
    if (!d)
        failLine(path, line, QStringLiteral("\"%1\" is not a margin date").arg(text));
    // Reached only with a date, since failLine() does not return.
    return *d;
}

MarginLine marginLine(Mg13Layout layout, const QString& text, const QStringList& f, const QDate& fileDate,
                      const QString& path, qint64 line)
{
    // Must come before the switch, which indexes the fields without further tests.
    if (f.size() < fieldsRead(layout))
        failLine(path, line, QStringLiteral("the line has %1 fields; the margin file's layout reads %2")
                           .arg(f.size())
                           .arg(fieldsRead(layout)));
    MarginLine m;
    m.mirror = text;
    m.line = line;
    switch (layout) {
    case Mg13Layout::Ncdex:
        m.date = dateOf(layout, f, path, line);
        m.clientCode = f[1];
        m.margin = leadingNumber(f[2]);
        m.initMargin = leadingNumber(f[4]);
        m.mtmValue = leadingNumber(f[5]);
        break;
    case Mg13Layout::Mcx:
        m.date = dateOf(layout, f, path, line);
        m.clientCode = f[4];
        m.margin = leadingNumber(f[5]);
        m.splMargin = leadingNumber(f[7]);
        m.spreadBenefit = leadingNumber(f[9]);
        m.totalMargin = leadingNumber(f[10]);
        break;
    case Mg13Layout::McxNew:
        // The stored lines of this layout are not read for a date of their own; they take the one
        // from the file's first line.
        m.date = fileDate;
        m.clientCode = f[3];
        m.margin = leadingNumber(f[4]);
        m.splMargin = leadingNumber(f[5]);
        m.spreadBenefit = leadingNumber(f[9]);
        m.totalMargin = leadingNumber(f[12]);
        break;
    }
    return m;
}

// Every value of the line must fit its column, on both engines alike.
void requireFits(const ColumnFit& fit, const MarginLine& m, const QString& text, const QString& path)
{
    // The client code is listed twice because it is written to two columns, each with its own
    // limit.
    fit.require(path, m.line,
                {{"ACTUALCODE", m.clientCode, "client code"},
                 {"CLIENTCD", m.clientCode, "client code"},
                 {"RECORDMIRROR", text, "line"},
                 {"WDATE", m.date, "margin date"},
                 {"MARGIN", m.margin, "margin"},
                 {"INITMARGIN", numberOrNull(m.initMargin), "initial margin"},
                 {"MTMVALUE", numberOrNull(m.mtmValue), "MTM value"},
                 {"SPLMGN", numberOrNull(m.splMargin), "special margin"},
                 {"SPREADBEN", numberOrNull(m.spreadBenefit), "spread benefit"},
                 {"TOTALMGN", numberOrNull(m.totalMargin), "total margin"}});
}

Mg13Result refused(const QString& text, const QString& title, bool critical)
{
    Mg13Result r;
    r.refusal = Mg13Refusal{text, title, critical};
    return r;
}

void addNumber(BulkInserter& out, const std::optional<double>& v)
{
    if (v)
        out.addReal(*v);
    else
        out.addNull();
}

// Deleting and inserting share one transaction, so a failure part way does not commit the deletion
// alone. The lines must have passed their checks before this is called.
void storeLines(Con3& con, Mg13Layout layout, const QDate& fileDate, const std::vector<MarginLine>& lines,
                const Progress& progress)
{
    Transaction t(con);
    con.lockExclusive(kTable);
    // Limited to the file's date, this exchange and type MG13, so rows of other files in the table
    // stay.
    con.exec(QStringLiteral("DELETE FROM FOMARGIN WHERE WDATE = %1 AND EXCHANGE = ? AND FILETYPE = 'MG13'")
                 .arg(con.dateParameter()),
             {fileDate, exchangeOf(layout)});
    // Serials first: no other statement may run while the rows stream in.
    const std::vector<qint64> serials = con.takeSerials(qint64(lines.size()));
    // The values of each row below must be added in exactly this column order.
    auto out = con.bulkInsert(kTable, {"WDATE", "EXCHANGE", "FILETYPE", "SLNO", "ACTUALCODE", "CLIENTCD", "MARGIN",
                                       "INITMARGIN", "MTMVALUE", "SPLMGN", "SPREADBEN", "TOTALMGN", "RECORDMIRROR"});
    const QByteArray exchange = exchangeOf(layout).toUtf8();
    qint64 done = 0;
    for (const MarginLine& m : lines) {
        const QByteArray code = m.clientCode.toUtf8();
        const QByteArray mirror = m.mirror.toUtf8();
        out->addDate(m.date);
        out->addText(exchange);
        out->addText("MG13");
        // The rows written so far serve as the index, so the serials follow the order of the
        // file's lines.
        out->addInteger(serials[size_t(done)]);
        // Fills ACTUALCODE and CLIENTCD with the same code, or both with NULL when the line has
        // none.
        for (int twice = 0; twice < 2; ++twice) {
            if (code.isEmpty())
                out->addNull();
            else
                out->addText(code);
        }
        out->addReal(m.margin);
        addNumber(*out, m.initMargin);
        addNumber(*out, m.mtmValue);
        addNumber(*out, m.splMargin);
        addNumber(*out, m.spreadBenefit);
        addNumber(*out, m.totalMargin);
        if (mirror.isEmpty())
            out->addNull();
        else
            out->addText(mirror);
        out->endRow();
        ++done;
        // Reports every 1000 rows, and the total once more after the commit: 2500 rows give 1000,
        // 2000 and 2500.
        if (progress && done % 1000 == 0)
            progress(done);
    }
    // The row stream is closed before the transaction is committed.
    out->finish();
    t.commit();
    if (progress)
        progress(done);
}

Mg13Result importFile(Con3& con, Mg13Layout layout, const QString& path, const QString& workDate,
                      const Progress& progress)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return refused((layout == Mg13Layout::Ncdex ? QStringLiteral("Margin File is Missing or Invalid")
                                                    : QStringLiteral("Missing or Invalid Margin File"))
                           + notAFileNote(path),
                       QStringLiteral("Import"), true);
    if (layout == Mg13Layout::McxNew && path.contains(QLatin1String("MARGIN")))
        return refused(QStringLiteral("Invalid Margin File (Old Format)"), QStringLiteral("Import"), true);

    capture::LineReader reader(path);
    if (!reader.open())
        throw DbError(QStringLiteral("Cannot open %1: %2").arg(path, reader.error()));
    QByteArrayView raw;
    if (!reader.next(raw))
        throw DbError(QStringLiteral("The margin file %1 is empty.").arg(path));
    QString text = lineText(raw);
    QStringList fields = text.split(QLatin1Char(','));
    // Taken from the first line in every layout, even where that line is not stored itself.
    const QDate fileDate = dateOf(layout, fields, path, 1);
    // The NCDEX layout is not compared with the work date.
    if (layout != Mg13Layout::Ncdex && GetOraDate(workDate) != fileDate)
        return refused(QStringLiteral("File Does not Belong to Given Trade Date "), QStringLiteral("Validate"), false);

    const ColumnFit fit(con, kTable);
    std::vector<MarginLine> lines;
    // The first line is already in hand, so the body handles the current line before it reads the
    // next; otherwise the first would be lost.
    for (;;) {
        const qint64 line = reader.lineNumber();
        // Only McxNew passes over lines, keeping those whose first field is 30. In the other
        // layouts every line is a record, so a blank one fails for its number of fields.
        const bool stored = layout != Mg13Layout::McxNew
                            || (!text.trimmed().isEmpty() && fields.value(0) == QLatin1String("30"));
        if (stored) {
            lines.push_back(marginLine(layout, text, fields, fileDate, path, line));
            requireFits(fit, lines.back(), text, path);
        }
        if (!reader.next(raw))
            break;
        text = lineText(raw);
        fields = text.split(QLatin1Char(','));
    }
    // Nothing has been written up to here, so a bad line anywhere in the file leaves the table as
    // it was.
    storeLines(con, layout, fileDate, lines, progress);
    Mg13Result r;
    r.stored = qint64(lines.size());
    return r;
}

} // namespace

Mg13Result importMg13(Con3& con, Mg13Layout layout, const QString& path, const QString& workDate,
                      const Progress& progress)
{
    return namingFile(path, [&] { return importFile(con, layout, path, workDate, progress); });
}

} // namespace riskfiles
