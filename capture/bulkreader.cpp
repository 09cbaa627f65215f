/*
 * Brings the trades of an exchange file that the day's table does not hold yet into that table, by
 * way of a staging table private to the connection. loadNewBulkTrades stages the lines and
 * collects their distinct date, expiry, strike and contract texts in a NewTrades.
 * requireStorableTrades checks those texts, stagedDate and stagedTradeDateIs turn them into SQL,
 * and addNewBulkTrades inserts the staged rows. The order matters: stagedDate relies on texts
 * already checked, and the insert on a staging table still filled by the load.
 */
#include "capture/bulkreader.h"

#include "capture/bulkloader.h"
#include "capture/daysteps.h"
#include "capture/loaderverdict.h"
#include "capture/tradekeys.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/filecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <cctype>
#include <cmath>

namespace capture {

namespace {

// In milliseconds, as tryLock takes it. The timeout message divides it by 60000, so 300000 reads
// as 5 minutes and a part of a minute would be dropped.
constexpr int kLoaderWaitMs = 5 * 60 * 1000;

} // namespace

std::optional<CaptureMessage> missingTradeFile(const QString& exchange, const QString& path)
{
    const std::optional<QString> why = notAFile(path);
    if (!why)
        return std::nullopt;
    return CaptureMessage{QStringLiteral("Missing or Invalid Trade File!\n\n%1 trade file: %2\n"
                                         "The trade files are set under Master > Parameters.")
                              .arg(exchange, *why),
                          QStringLiteral("Validate"), CaptureMessage::Icon::Information};
}

std::optional<CaptureMessage> loadTradeFile(Con3& con, const QString& folder, const LoaderFiles& files,
                                            const ControlWriter& writeControl, const LoadTarget& target,
                                            const SkipRule& skip, LoadReport* report, const QString& file)
{
    // The empty name needs its own test, because QDir takes an empty path as the working
    // directory, which exists.
    if (folder.isEmpty() || !QDir(folder).exists())
        throw DbError(QStringLiteral("The loader's folder \"%1\" does not exist").arg(folder));
    const QString control = QDir(folder).filePath(files.control);
    const QString log = QDir(folder).filePath(files.log);
    // Every desk of one user writes the same control and log files: one load
    // at a time, or a desk reads another's control file or verdict.
    QLockFile lock(control + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a long load is no crashed one; a dead holder's lock is still taken over
    if (!lock.tryLock(kLoaderWaitMs))
        throw DbError(QStringLiteral("The loader's folder \"%1\" stayed in use by another desk for %2 minutes; "
                                     "the trade file was not imported")
                          .arg(folder)
                          .arg(kLoaderWaitMs / 60000));
    writeControl(control);
    const LoadReport loaded = runBulkLoad(con, control, log, target, skip);
    // Filled before the verdict is read, so the caller has the report even when a message is
    // returned or the missing verdict throws.
    if (report)
        *report = loaded;

    const LoaderVerdict verdict = readLoaderVerdict(log);
    switch (verdict.kind) {
    case LoaderVerdict::Kind::Error:
        return CaptureMessage{verdict.line + QStringLiteral(" Import Aborted"), QStringLiteral("Error"),
                              CaptureMessage::Icon::Exclamation};
    case LoaderVerdict::Kind::None:
        throw DbError(QStringLiteral("The loader's log %1 holds no verdict; the trade file was not imported").arg(log));
    case LoaderVerdict::Kind::Summary:
        break;
    }
    // Reached only with a summary, with or without rejected lines. After an error line or no
    // verdict the control file stays in the folder.
    QFile::remove(control);
    // One rejected line is enough for a message, although the other lines are in the target table
    // by now. The caller must stop on the message instead of using them.
    if (verdict.rejected != 0) {
        // Why, not only that: the first line refused, as the log has it.
        QString why = QStringLiteral("import Aborted\n\nThe loader refused %1 line(s) of the %2.")
                          .arg(verdict.rejected)
                          .arg(file.isEmpty() ? QStringLiteral("trade file") : file);
        if (!loaded.firstRejection.isEmpty())
            why += QStringLiteral("\n%1").arg(loaded.firstRejection);
        why += QStringLiteral("\nThe loader's log: %1").arg(log);
        return CaptureMessage{why, QString(), CaptureMessage::Icon::None};
    }
    return std::nullopt;
}

bool isPlainNumber(const QString& text)
{
    // Accepts "12", "12.", ".5" and " -3.25 "; refuses an empty text, "1e5" and "1,000". The
    // pattern is static, so it is built once and not for each value.
    static const QRegularExpression plain(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return plain.match(text).hasMatch();
}

// The COALESCE calls keep one missing part from making the whole name NULL. When all three parts
// are empty, NULLIF makes the name NULL, which equals no CONTNAME in the join. The load builds the
// same name byte by byte for NewTrades, so a change here must be made there too.
QString stagedContractName(const BulkLayout& layout)
{
    return QStringLiteral("NULLIF(COALESCE(t.INSTRUMENT_TYPE, '') || COALESCE(t.SYMBOL, '') || COALESCE(")
           + (layout.upperCaseExpiryInName ? QStringLiteral("upper(t.EXPIRYDATE)") : QStringLiteral("t.EXPIRYDATE"))
           + QStringLiteral(", ''), '')");
}

namespace {

// Characters 13 to 20 of a staged trade date-time: the trade time.
QByteArrayView tradeTimeOf(const LoadedValue& tradeDate)
{
    // The time starts after 11 characters of date and one separator, so a text of 12 or fewer has
    // none. A text of 20 characters gives 8, one of 15 gives the 3 that are left.
    if (tradeDate.kind != LoadedValue::Kind::Text || tradeDate.text.size() <= 12)
        return {};
    return tradeDate.text.sliced(12, std::min<qsizetype>(8, tradeDate.text.size() - 12));
}

void remember(NewTrades::Texts& set, QByteArrayView text)
{
    // Looked up as a view first, so a string is allocated only for a text not met before. Empty
    // texts stay out, and so are never checked as dates or numbers later.
    const std::string_view v(text.data(), size_t(text.size()));
    if (!v.empty() && set.find(v) == set.end())
        set.emplace(v);
}

} // namespace

// Loading, deleting and inserting all reach the table through this name. The CREATE statement in
// freshPrivateStaging spells the CAPTURE_ prefix itself, so the two must change together.
QString privateStaging(const Con3& con, const BulkLayout& layout)
{
    return con.tempTable(QStringLiteral("CAPTURE_") + layout.staging);
}

namespace {

// A fresh private copy of the staging table, with its columns as they are now.
QString freshPrivateStaging(Con3& con, const BulkLayout& layout)
{
    const QString staging = privateStaging(con, layout);
    con.exec(QStringLiteral("DROP TABLE IF EXISTS ") + staging);
    // Without the shared table there is nothing to copy; the loader says so.
    if (con.tableExists(layout.staging))
        con.exec(QStringLiteral("CREATE TEMP TABLE CAPTURE_") + Con3::checkedIdentifier(layout.staging)
             + QStringLiteral(" AS SELECT * FROM ") + layout.staging + QStringLiteral(" WHERE 1 = 0"));
    return staging;
}

} // namespace

std::optional<CaptureMessage> loadNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& tradeFile,
                                                const QString& loaderFolder, const DayTable& day,
                                                const AcceptedIds& accepted, TradeFileMark& mark,
                                                NewTrades& seen)
{
    // Read whole, the file is compared with every key held; read on from the
    // mark, the few new lines are compared in the database afterwards.
    TradeKeys held = mark.wholeFile() ? TradeKeys::ofDayTable(con, day) : TradeKeys{};
    const QString staging = freshPrivateStaging(con, layout);
    const bool filtered = accepted.hasUserIds || accepted.hasClientIds;
    // The skip rule reads these by position, v[0] to v[6]. With a strike column the strike is v[7]
    // and the user ids start at v[8]; without one the user ids start at v[7], so v[strike] may be
    // read only when strikeColumn is set.
    QStringList columns = {"TRADENO", "ORDERNO", "TRADEDATE", "ORGCLIENTID", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE"};
    const int strike = int(columns.size());
    if (!layout.strikeColumn.isEmpty())
        columns << layout.strikeColumn;
    const int userIds = int(columns.size());
    columns += layout.userIdColumns;
    // Kept outside the rule so that its buffer is reused from line to line.
    std::string name;
    // Lines the day's table holds never reach the staging table: the
    // comparison with the day's keys happens while loading.
    const SkipRule skip{columns, [&](const LoadedValue* v) {
        // False lets the line into the staging table, true leaves it out.
        if (v[0].isNull())
            return false; // loaded, never taken
        // Such a line is staged, but its texts are not remembered, so a bad date in a trade nobody
        // here accepts cannot stop the import. addNewBulkTrades filters it out again by the
        // accepted ids.
        if (filtered && !accepted.accepts(layout.userIdOf(v + userIds), v[3].toVariant().toString()))
            return false;
        if (held.seenBefore(v[0], v[1], tradeTimeOf(v[2])))
            return true;
        // The first 11 characters are the date part, "dd MON yyyy". The minimum is needed because
        // first() must not be asked for more than the text holds.
        remember(seen.tradeDates, v[2].text.first(std::min<qsizetype>(11, v[2].text.size())));
        remember(seen.expiries, v[6].text);
        if (!layout.strikeColumn.isEmpty())
            remember(seen.strikes, v[strike].text);
        name.assign(v[4].text.data(), size_t(v[4].text.size()));
        name.append(v[5].text.data(), size_t(v[5].text.size()));
        // Upper-casing starts here, so only the expiry part changes: "GOLD" and "05feb2024" give
        // "GOLD05FEB2024", while a lower-case symbol would stay as it is.
        const size_t expiryAt = name.size();
        name.append(v[6].text.data(), size_t(v[6].text.size()));
        if (layout.upperCaseExpiryInName)
            for (size_t i = expiryAt; i < name.size(); ++i)
                name[i] = char(std::toupper(uchar(name[i])));
        remember(seen.contracts, QByteArrayView(name.data(), qsizetype(name.size())));
        return false;
    }};
    LoadTarget target;
    // The shared table is the one expected in the control file; the rows themselves go into the
    // private copy.
    target.expectedTable = layout.staging;
    target.into = staging;
    target.limits = upgradedLimits(layout.staging);
    target.from = mark.from();
    target.linesBefore = mark.linesBefore();
    target.completeLinesOnly = true;
    target.settledEnd = mark.settledEnd();
    target.consumer = mark.consumer();
    LoadReport report;
    if (auto message = loadTradeFile(con, loaderFolder, layout.files,
                                     [&](const QString& control) { layout.writeControl(control, tradeFile); }, target,
                                     skip, &report, exchangeCode(layout.exchange) + QStringLiteral(" trade file ") + tradeFile))
        return message;
    seen.staged = report.loaded;
    seen.readEnd = report.readEnd;
    seen.linesEnd = report.linesEnd;
    // Needed only when reading on from the mark, where no held keys were loaded. Position 13 in
    // SQL is offset 12 in tradeTimeOf, so both take the same time. The texts in seen were
    // collected before this, and may still include those of rows deleted here.
    if (!mark.wholeFile() && seen.staged > 0 && con.tableExists(day.name())) {
        con.exec(day.sql(QStringLiteral("DELETE FROM ") + staging + QStringLiteral(" AS t WHERE EXISTS (SELECT 1 FROM {day} d WHERE ")
                         + heldTradeKeySql(QStringLiteral("t.ORDERNO"), QStringLiteral("NULLIF(substr(t.TRADEDATE, 13, 8), '')"))
                         + QStringLiteral(")")));
        // Counts what is left in staging, including rows without a trade number or with ids not
        // accepted, so it can exceed what addNewBulkTrades adds.
        seen.staged = con.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + staging).toLongLong();
    }
    return std::nullopt;
}

void requireStorableTrades(Con3& con, const BulkLayout& layout, const NewTrades& seen)
{
    auto require = [](const NewTrades::Texts& values, const std::function<bool(const QString&)>& valid,
                      const char* what) {
        for (const std::string& v : values) {
            const QString text = QString::fromUtf8(v.data(), qsizetype(v.size()));
            if (!valid(text))
                throw DbError(QStringLiteral("The trade file holds %1 \"%2\"; its new trades were not imported")
                                  .arg(QLatin1String(what), text));
        }
    };
    require(seen.tradeDates, [](const QString& v) { return dates::parse(v, "dd MON yyyy").has_value(); },
            "a trade date that is not a date in the form dd MON yyyy");
    require(seen.expiries, [](const QString& v) { return dates::parse(v, "DDMONYYYY").has_value(); },
            "an expiry date that is not a date in the form ddMONyyyy");
    // Without a strike column the set is empty and nothing is checked.
    require(seen.strikes, isPlainNumber, "a strike price that is not a number");

    // A contract held twice would match a staged trade twice in the insert's join and add it
    // twice. Only names met in this load count; other doubles in the master do not stop the
    // import.
    QSqlQuery twice = con.exec("SELECT CONTNAME FROM COCONTRACTS WHERE EXCHANGE = ? GROUP BY CONTNAME HAVING COUNT(*) > 1",
                               {exchangeCode(layout.exchange)});
    while (twice.next())
        if (seen.contracts.count(twice.value(0).toString().toStdString()) > 0)
            throw DbError(QStringLiteral("The contract master holds contract %1 of %2 more than once")
                              .arg(twice.value(0).toString(), exchangeCode(layout.exchange)));
}

CopiedColumn stagedDate(const Con3& con, const QString& column, const QString& expr, const NewTrades::Texts& texts,
                        const char* mask)
{
    // A handful of distinct texts: comparing whole texts is much cheaper
    // than taking every row's text apart.
    CopiedColumn c{column, QStringLiteral("NULL")};
    // A CASE without any WHEN is not valid SQL, so without texts the column is plain NULL.
    if (texts.empty())
        return c;
    c.expression = QStringLiteral("CASE ") + expr;
    for (const std::string& t : texts) {
        const QString text = QString::fromUtf8(t.data(), qsizetype(t.size()));
        c.expression += QStringLiteral(" WHEN ? THEN ") + con.dateParameter();
        // Two texts bind four values: text, date, text, date, in the order of their marks. The
        // parse result is used unchecked, so requireStorableTrades must have passed these texts. A
        // row whose text is not among them gets NULL, as there is no ELSE.
        c.params << text << *dates::parse(text, mask);
    }
    c.expression += QStringLiteral(" END");
    return c;
}

CopiedColumn stagedTradeDateIs(const NewTrades& seen, const QDate& date)
{
    // Stays false for every row when no text seen is of the date, since an empty IN list is not
    // portable SQL.
    CopiedColumn c{QString(), QStringLiteral("1 = 0")};
    QStringList marks;
    for (const std::string& t : seen.tradeDates) {
        const QString text = QString::fromUtf8(t.data(), qsizetype(t.size()));
        if (dates::parse(text, "dd MON yyyy") == date) {
            marks << QStringLiteral("?");
            c.params << text;
        }
    }
    if (!marks.isEmpty())
        c.expression = QStringLiteral("substr(t.TRADEDATE, 1, 11) IN (") + marks.join(", ") + QStringLiteral(")");
    return c;
}

qint64 addNewBulkTrades(Con3& con, const BulkLayout& layout, const TradeRows& rows, const AcceptedIds& accepted,
                      const QList<CopiedColumn>& dayRow)
{
    QStringList names = {QStringLiteral("IMP_FLAG")};
    QStringList values = {rows.flagWhenAdded()};
    QVariantList dayRowParams;
    for (const CopiedColumn& c : dayRow) {
        names << c.column;
        values << c.expression;
        // Values bind by position, so they are gathered in the order of the expressions in the
        // SELECT list.
        dayRowParams += c.params;
    }
    // The left join keeps a trade whose contract the master lacks. Only dayRowParams is bound, so
    // the join and the filters must bring no marks of their own.
    return con.execCounted(rows.sql(QStringLiteral("INSERT INTO {day} (") + names.join(", ") + QStringLiteral(") SELECT ")
                     + values.join(", ") + QStringLiteral(" FROM ") + privateStaging(con, layout)
                     + QStringLiteral(" t LEFT JOIN COCONTRACTS c ON c.EXCHANGE = '") + rows.exchangeCode()
                     + QStringLiteral("' AND c.CONTNAME = ") + stagedContractName(layout)
                     + QStringLiteral(" WHERE t.TRADENO IS NOT NULL")
                     + accepted.sql(layout.userIdExpr, QStringLiteral("t.ORGCLIENTID"))),
             dayRowParams);
}

} // namespace capture
