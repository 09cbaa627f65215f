/*
 * Runs the enabled trade-file readers one after another on the same connection and settings,
 * handing out each result as it comes and returning them all at the end.
 */
#include "capture/capture.h"

#include "foundation/dberror.h"

namespace capture {

CaptureResult captureMcx(Con3& con, const CaptureSettings& settings)
{
    // The comparison is exact: an empty text or "n" also chooses the alternative layout.
    return settings.McxOtherFormat == QLatin1String("N") ? mcximportCSV(con, settings)
                                                         : mcximportTXT_other(con, settings);
}

QList<CaptureResult> ImportTradeFiles(Con3& con, const CaptureSettings& settings,
                                      const std::function<void(const QString&)>& onStep,
                                      const std::function<void(const CaptureResult&)>& onResult)
{
    QList<CaptureResult> results;
    auto step = [&](const char* number) {
        if (onStep)
            onStep(QString::fromLatin1(number));
    };
    auto run = [&](CaptureResult (*reader)(Con3&, const CaptureSettings&), const QString& file) {
        // If a reader throws, the later ones do not run and no list is returned, but onResult
        // already had the earlier results.
        results.push_back(namingFile(file, [&] { return reader(con, settings); }));
        if (onResult)
            onResult(results.back());
    };
    step("1");
    if (settings.McxEnabled == QLatin1String("Y"))
        run(captureMcx, settings.McxTradeFile);
    // Reported even when both readers below are off.
    step("2");
    if (settings.NcdexEnabled == QLatin1String("Y"))
        run(NCDEXCSVIMPORT, settings.NcdexTradeFile);
    if (settings.TavroEnabled == QLatin1String("Y"))
        run(TAVROImport, settings.TavroTradeFile);
    return results;
}

} // namespace capture
