/*
 * Turns a stored company name into independent flags by testing how it begins, so several can hold
 * at once: "DOVR X" sets both dov and dovr.
 */
#include "foundation/context/edition.h"

Edition Edition::fromCompanyName(const QString& name)
{
    auto begins = [&name](const char* prefix) {
        return name.startsWith(QLatin1String(prefix), Qt::CaseSensitive);
    };
    Edition e;
    e.ydk = begins("YDK");
    // The one test that ignores case: "Ydk Portfolio" sets this flag but leaves ydk false.
    e.ydkPortfolio = name.toUpper().startsWith(QLatin1String("YDK PORTFOLIO"));
    e.keldan = begins("KELDAN");
    e.muro = begins("MURO");
    e.zerv = begins("ZERV");
    e.dashZerv = begins("-ZERV");
    e.gorla = begins("GORLA");
    e.edK = begins("ED K");
    e.dov = begins("DOV");
    e.dovr = begins("DOVR");
    return e;
}
