/*
 * Decides which rate reader runs for each exchange in one refresh, first MCX, then NCDEX and the
 * platform's sheet. ImportRates holds the choices, and Step carries the connection, settings and
 * hooks so that each choice is a single call. A reader's messages go to the onMessage hook and the
 * next reader still runs; exceptions are not caught here.
 */
#include "prices/rates/rateimports.h"

#include "prices/rates/broadcastrates.h"
#include "prices/rates/liveworkbook.h"
#include "prices/rates/rateworkbooks.h"

namespace prices::rates {

namespace {

bool yes(const QString& setting)
{
    return setting == QLatin1String("Y");
}

// Keeps references only, so it must not outlive the arguments of ImportRates.
class Step {
public:
    Step(Con3& con, const RateSettings& s, const RateHooks& hooks)
        : m_con(con)
        , m_s(s)
        , m_hooks(hooks)
    {
    }

    void number(const char* n) const
    {
        if (m_hooks.onStep)
            m_hooks.onStep(QString::fromLatin1(n));
    }

    void report(const RateMessages& messages) const
    {
        // Without a hook the messages are dropped.
        if (!m_hooks.onMessage)
            return;
        for (const RateMessage& m : messages)
            m_hooks.onMessage(m);
    }

    void broadcast(const char* exchange) const
    {
        if (m_hooks.clearMarginStatus)
            m_hooks.clearMarginStatus();
        report(RateImport_BR(m_con, QString::fromLatin1(exchange), m_s.WorkDate));
    }

    void workbook(const QString& file, const char* exchange) const
    {
        report(excelimport(m_con, m_s.WorkDate, file, QString::fromLatin1(exchange)));
    }

private:
    Con3& m_con;
    const RateSettings& m_s;
    const RateHooks& m_hooks;
};

} // namespace

void ImportRates(Con3& con, const RateSettings& s, LiveRateWorkbook& liveWorkbook, const RateHooks& hooks)
{
    const Step step(con, s, hooks);
    step.number("3");
    if (s.ignoreImports) {
        // One firm keeps its MCX broadcast rates while imports are ignored.
        if (s.keldan && yes(s.McxEnabled) && yes(s.BroadcastRates))
            step.broadcast("MCX");
        return;
    }
    // Broadcast rates take precedence over the price mode, and while the feeder is reading, no
    // price file is opened for MCX. Mode "I" does nothing unless the copy is ticked and its hook
    // is set.
    if (yes(s.McxEnabled)) {
        if (yes(s.BroadcastRates)) {
            step.broadcast("MCX");
        } else if (!s.broadcastReading) {
            if (s.McxPriceMode == QLatin1String("Y")) {
                liveWorkbook.save();
                step.report(excelimport_MCXNEW(con, s.WorkDate, s.McxPriceFile, QStringLiteral("MCX"), liveWorkbook,
                                               hooks.onStep));
            } else if (s.McxPriceMode == QLatin1String("N")) {
                step.workbook(s.McxPriceFile, "MCX");
            } else if (s.McxPriceMode == QLatin1String("I") && s.copyCnew && hooks.copyCnewPrices) {
                hooks.copyCnewPrices();
            }
        }
    }
    step.number("4");
    // The NCDEX workbook goes by the MCX price mode too: it is read only in mode "N". In mode "Y"
    // the live workbook read above takes NCDEX rows along with the MCX ones.
    if (yes(s.NcdexEnabled) && s.McxPriceMode == QLatin1String("N"))
        step.workbook(s.NcdexPriceFile, "NCDEX");
    else if (yes(s.BroadcastRates))
        step.broadcast("NCDEX");
    if (yes(s.TavroEnabled))
        step.report(excelimport_TAVRO(con, s.WorkDate, s.TavroPriceFile, QStringLiteral("TAVRO")));
}

} // namespace prices::rates
