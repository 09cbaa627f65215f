/*
 * Builds and replaces the routine that the feeder calls, and makes those calls.
 * PutLiveRatesInPlace readies the tables first, since updateRoutine writes one UPDATE per
 * broadcast table from the columns it finds there. LiveRateCall then prepares a call with the
 * signature's count of values and runs it once per tick. The parameter list in updateRoutine,
 * argumentCount and the value list in send must agree in count and order.
 */
#include "daystart/liverates.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/schema/schema.h"

#include <QDate>

namespace daystart {
namespace {

const QString kPackage = QStringLiteral("RMSPKG");
const QString kRoutine = QStringLiteral("UPD_LRATE");

// Each row gives the routine one UPDATE. Both run on every call, and the test of EXCH in the WHERE
// clause lets at most one of them touch rows.
struct BroadcastTable {
    QString table;
    QString exchange; // the EXCH that chooses it
    QDate epoch;      // of its tick times
};

const BroadcastTable kBroadcastTables[] = {
    {QStringLiteral("SECUMCX"), QStringLiteral("M"), QDate(1970, 1, 1)},
    {QStringLiteral("SECUNCDX"), QStringLiteral("L"), QDate(1980, 1, 1)},
};

// The update of one table, for the table's columns as they stand: SQLite
// enforces no declared scale or width, so the routine does it there.
QString updateStatement(Con3& con, const BroadcastTable& t)
{
    const QHash<QString, ColumnLimits> limits = declaredLimits(con, t.table);
    auto stored = [&](const QString& parameter, const QString& column) {
        const ColumnLimits l = limits.value(column);
        return column + QStringLiteral(" = ")
            + con.routineStoredNumber(QLatin1Char(':') + parameter, l.precision, l.scale, column);
    };
    const QStringList sets{
        stored(QStringLiteral("LRATE"), QStringLiteral("RATE")),
        stored(QStringLiteral("LHIGHRATE"), QStringLiteral("HIGH")),
        stored(QStringLiteral("LLOWRATE"), QStringLiteral("LOW")),
        stored(QStringLiteral("LAVGRATE"), QStringLiteral("AVGRATE")),
        stored(QStringLiteral("LTRDQTY"), QStringLiteral("TRDQTY")),
        stored(QStringLiteral("LCLOSERATE"), QStringLiteral("CLOSERATE")),
        stored(QStringLiteral("LTTIME"), QStringLiteral("LTIME")),
        QStringLiteral("TRNDATE = ") + con.secondsAfterExpr(t.epoch, QStringLiteral(":LTTIME")),
    };
    // The test on :EXCH compares the parameter with a constant, not a column: with 'L' the SECUMCX
    // statement matches no row.
    return QStringLiteral("UPDATE %1 SET %2 WHERE :EXCH = '%3' AND TOKEN = :LTOKEN")
        .arg(t.table, sets.join(QStringLiteral(", ")), t.exchange);
}

PackageRoutine updateRoutine(Con3& con, LiveRateSignature signature)
{
    using Type = PackageRoutine::Type;
    PackageRoutine routine{kPackage, kRoutine, {}, {}};
    routine.parameters = {{"LTOKEN", Type::Number},    {"LRATE", Type::Number},     {"EXCH", Type::Char},
                          {"LHIGHRATE", Type::Number}, {"LLOWRATE", Type::Number},  {"LAVGRATE", Type::Number},
                          {"LTRDQTY", Type::Number},   {"LCLOSERATE", Type::Number}, {"LTTIME", Type::Number}};
    // The two extra parameters go last, so the first nine keep their places in both signatures.
    if (signature == LiveRateSignature::New)
        routine.parameters += {{"LTURNOVER", Type::Number}, {"LQTYTRADE", Type::Number}};
    for (const BroadcastTable& t : kBroadcastTables)
        routine.statements << updateStatement(con, t);
    return routine;
}

} // namespace

int argumentCount(LiveRateSignature signature)
{
    return signature == LiveRateSignature::New ? 11 : 9;
}

void PutLiveRatesInPlace(Con3& con, LiveRateSignature signature)
{
    // Must come before updateRoutine, which reads the declared limits of these tables' columns.
    CreateBroadcastTables(con);
    const PackageRoutine routine = updateRoutine(con, signature);
    Transaction tx(con);
    // Two desks pressing at once take turns; the second replaces the first's.
    con.lockExclusive(kPackage);
    // Asked only under the lock, so another desk cannot create or drop the routine between the
    // answer and the drop.
    if (PackageExists(con, kPackage))
        con.dropPackage(kPackage);
    con.createRoutine(routine);
    tx.commit();
}

LiveRateCall::LiveRateCall(Con3& con, LiveRateSignature signature)
    : m_signature(signature)
    , m_call(con.prepare(con.routineCall(kPackage, kRoutine, argumentCount(signature))))
{
}

std::optional<LiveRateSignature> LiveRateCall::signatureInPlace(Con3& con)
{
    // Each engine refuses a call of the other count as it prepares it.
    for (LiveRateSignature s : {LiveRateSignature::New, LiveRateSignature::Old}) {
        // Constructing the call only prepares it, so the probe changes no rate. A DbError of
        // whatever cause counts as "not this signature".
        try {
            LiveRateCall call(con, s);
            return s;
        } catch (const DbError&) {
        }
    }
    return std::nullopt;
}

void LiveRateCall::send(const LiveTick& tick)
{
    // The values are bound by position, in the order of updateRoutine's parameters. The exchange
    // goes as a string rather than a QChar.
    QVariantList values{tick.token, tick.rate,           QString(tick.exchange), tick.high, tick.low,
                        tick.average, tick.tradedQuantity, tick.close,            tick.time};
    if (m_signature == LiveRateSignature::New)
        values << tick.turnover << tick.quantityTraded;
    Con3::execPrepared(m_call, values);
    // Ends the executed statement but keeps it prepared for the next tick.
    m_call.finish();
}

} // namespace daystart
