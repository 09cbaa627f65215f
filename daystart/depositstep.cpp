/*
 * Runs the deposit step from start to end: it gathers rows from a file or the back office, adds
 * the short codes if wanted, and passes them all to one ledger write. Both public imports share
 * one routine and differ only in how back-office rows are read. Failures come back as a result
 * with a message. The short-basis reader is shared by the whole process, so it affects each run,
 * whoever starts it.
 */
#include "daystart/depositstep.h"

#include "daystart/backoffice.h"
#include "daystart/backofficedeposits.h"
#include "daystart/ledger.h"
#include "foundation/con3.h"

#include <optional>

namespace daystart {
namespace {

// Holds the one attached reader. Being local to the function, it is built on first use and does
// not depend on the order in which other statics start.
std::function<bool()>& shortBasisBox()
{
    static std::function<bool()> box;
    return box;
}

void say(const std::function<void(const QString&)>& hook, const QString& text)
{
    if (hook)
        hook(text);
}

// Matters in back-office mode only; a file run gives the same rows under either value.
enum class Rule { Plain, Least };

std::vector<DepositRow> fileRows(const DepositStepArgs& args)
{
    std::vector<DepositRow> rows;
    for (DepositLine& line : ReadDepositFile(args.FileName, StepRecordRules(args.Layout)))
        rows.push_back({std::move(line.exchange), std::move(line.client), line.balance});
    return rows;
}

// Takes the date from the database, not from this machine's clock, so desks whose clocks differ
// still date file deposits alike.
QDate serverDate(Con3& con)
{
    const QDate today = Con3::toDate(con.scalar(QStringLiteral("SELECT ") + con.currentDateExpr()));
    if (!today.isValid())
        throw DbError(QStringLiteral("The database gave no current date"));
    return today;
}

DepositStepResult run(Rule rule, Con3& con, const DepositStepDesk& desk, const DepositStepArgs& args,
                      const DepositStepHooks& hooks)
{
    DepositStepResult result;
    bool counting = false;
    try {
        // Read once, so that ticking or clearing the box during the run cannot separate opening
        // the link from using it below.
        const bool shortBasis = ShortBasisTicked();
        DepositWrite write;
        // Only an exact "N" replaces; "n" or an empty string leaves the existing rows and adds to
        // them.
        write.replaces = args.AppendOnly == QLatin1String("N") ? LedgerScope::everything() : LedgerScope::nothing();
        std::optional<BackOfficeLink> link;
        // A file run needs the link too when short codes are wanted.
        if (args.FromBO || shortBasis)
            link.emplace(con, desk.ComLink);
        if (args.FromBO) {
            if (!desk.WorkDate.isValid())
                throw DbError(QStringLiteral("The working date is not set"));
            say(hooks.StepNo, QStringLiteral("2"));
            const BackOfficeOwners owners{desk.LinkSchema, desk.SchemaOwner};
            if (rule == Rule::Least) {
                write.rows = ReadLeastDeposits(*link, owners, args.IncludeMargin);
            } else {
                write.rows = ReadBackOfficeDeposits(
                    *link, owners,
                    {args.IncludeMargin, args.AddAdjustAmt, args.CashMarginAC, args.SecValue, args.IgnoreCodes});
            }
            write.date = desk.WorkDate;
            say(hooks.StepNo, QStringLiteral("3"));
        } else {
            write.rows = fileRows(args);
            write.date = serverDate(con);
        }
        if (shortBasis)
            write.shortCodes = ReadShortCodes(*link, desk.LinkSchema);
        // Everything from the back office is in memory by now, so the link is given up before the
        // ledger's transaction begins.
        link.reset();

        say(hooks.Counter, QStringLiteral("0"));
        // From here the label shows this run's count, so a failure must set it back to 0. An
        // earlier failure leaves the label alone.
        counting = true;
        // Step "4" is announced with each row, so a run without rows stays at "3".
        result.rows = WriteDeposits(con, write, [&](int count, const QString&) {
            if (args.FromBO)
                say(hooks.StepNo, QStringLiteral("4"));
            say(hooks.Counter, QString::number(count));
        });
    } catch (const std::exception& e) {
        result.ok = false;
        // A DbError carries its text as a QString; any other exception offers only what(), read in
        // the local 8-bit encoding.
        const auto* db = dynamic_cast<const DbError*>(&e);
        result.error = db ? db->message() : QString::fromLocal8Bit(e.what());
        result.rows = 0;
        // Nothing of the run was kept.
        if (counting)
            say(hooks.Counter, QStringLiteral("0"));
    }
    return result;
}

} // namespace

DepositStepResult ImportDeposits(Con3& con, const DepositStepDesk& desk, const DepositStepArgs& args,
                                 const DepositStepHooks& hooks)
{
    return run(Rule::Plain, con, desk, args, hooks);
}

DepositStepResult ImportDepositsLeast(Con3& con, const DepositStepDesk& desk, const DepositStepArgs& args,
                                      const DepositStepHooks& hooks)
{
    return run(Rule::Least, con, desk, args, hooks);
}

void AttachShortBasisBox(std::function<bool()> ticked)
{
    shortBasisBox() = std::move(ticked);
}

void DetachShortBasisBox()
{
    shortBasisBox() = {};
}

bool ShortBasisTicked()
{
    const auto& box = shortBasisBox();
    // The first test covers the detached state, as calling an empty std::function would throw.
    return box && box();
}

} // namespace daystart
