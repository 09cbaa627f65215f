// Reads one file with one of the desk's readers, in a process of its own
// with bounded memory and time, so that a reader that crashes, runs out of
// memory or reads for ever fails its test instead of ending the test run.
//
//   hostile_probe <reader> <file>
//
// Prints what the reader said. Exit status: 0 refused with a DbError, 1 read
// without complaint, 2 any other exception (memory ran short), 3 bad use.
#include "foundation/delimitedfile.h"
#include "foundation/dberror.h"
#include "foundation/workbook/workbook.h"
#include "margin/riskfiles/contractmaster.h"
#include "margin/riskfiles/spanreader.h"

#include <QCoreApplication>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr rlim_t kMemory = rlim_t(1) << 30; // 1 GiB of address space
constexpr rlim_t kSeconds = 60;

void limit(int resource, rlim_t value)
{
    const rlimit l{value, value};
    setrlimit(resource, &l);
}

void read(const QString& reader, const QString& path)
{
    if (reader == QLatin1String("workbook")) {
        workbook::readFirstSheet(path);
    } else if (reader == QLatin1String("span")) {
        riskfiles::readSpanFile(path, riskfiles::SpanLayout::McxNew);
    } else if (reader == QLatin1String("contractmaster")) {
        riskfiles::readContractMaster(path);
    } else if (reader == QLatin1String("lines")) {
        DelimitedFile file(path, ',');
        file.open();
        while (file.next()) {
        }
    } else {
        throw std::invalid_argument("unknown reader");
    }
}

} // namespace

int main(int argc, char** argv)
{
    limit(RLIMIT_AS, kMemory);
    limit(RLIMIT_CPU, kSeconds);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: hostile_probe <workbook|span|contractmaster|lines> <file>\n", stderr);
        return 3;
    }
    try {
        read(args[1], args[2]);
    } catch (const DbError& e) {
        std::fputs(e.message().toUtf8().constData(), stdout);
        return 0;
    } catch (const std::invalid_argument& e) {
        std::fputs(e.what(), stderr);
        return 3;
    } catch (const std::exception& e) {
        std::fputs(errorText(e).toUtf8().constData(), stdout);
        return 2;
    }
    std::fputs("read", stdout);
    return 1;
}
