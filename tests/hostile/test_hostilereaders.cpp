// Files that once crashed the desk, exhausted its memory or made a reader
// read for ever. Each is read by hostile_probe in a process of its own with
// 1 GiB of memory and a time limit: a reader that is not bounded fails its
// case here and the test run goes on.
#include "tests/hostile/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace hostilefiles;

namespace {

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    bool crashed = false;
    QString output;
};

Outcome probe(const QString& reader, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral(KELVORA_HOSTILE_PROBE), {reader, path});
    Outcome o;
    o.finished = p.waitForFinished(60000);
    if (!o.finished) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.crashed = p.exitStatus() == QProcess::CrashExit;
    o.exitCode = p.exitCode();
    o.output = QString::fromUtf8(p.readAllStandardOutput());
    return o;
}

// A span file whose <exch> text holds `inner`.
QByteArray spanWith(const QByteArray& inner)
{
    return "<?xml version=\"1.0\"?><spanFile><pointInTime><clearingOrg><exchange><exch>" + inner
           + "</exch></exchange></clearingOrg></pointInTime></spanFile>";
}

QByteArray masterWith(const QByteArray& inner)
{
    return "<?xml version=\"1.0\"?><NCDEX_BMS><OPM_CNTR_MSTR><OCM_SMBL>" + inner
           + "</OCM_SMBL></OPM_CNTR_MSTR></NCDEX_BMS>";
}

struct Case {
    const char* name;
    const char* reader;
    // Makes the file at the path given; false when it cannot.
    std::function<bool(const QString&)> make;
    QString refusal; // what the reader's message must say
};

} // namespace

TEST(HostileReaders, AreRefusedWithinBoundsInAProcessOfTheirOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One value at A and one at XFD on each of 20,000 rows.
    QByteArray wideRows;
    for (int r = 1; r <= 20000; ++r)
        wideRows += rowXml(r, {"A" + QByteArray::number(r), "XFD" + QByteArray::number(r)});
    const Case cases[] = {
        // Column letters past int: a negative column once crashed the reader.
        {"column letters past int", "workbook",
         [](const QString& p) { return writeSheetXml(p, rowXml(1, {"A1"}) + rowXml(2, {"FXSHRXX2"})); },
         "beyond column XFD"},
        {"column ZZZZZZ", "workbook",
         [](const QString& p) { return writeSheetXml(p, rowXml(1, {"A1"}) + rowXml(2, {"ZZZZZZ2"})); },
         "beyond column XFD"},
        {"A and XFD on 20,000 rows", "workbook", [&](const QString& p) { return writeSheetXml(p, wideRows); },
         "more than the 2000000 the desk reads from a sheet"},
        {"a sheet that inflates past its bound", "workbook",
         [](const QString& p) {
             return writeSheetXml(p, rowXml(1, {"A1"}) + QByteArray(70 * 1024 * 1024, ' ') + rowXml(2, {"A2"}));
         },
         "inflates to"},
        {"100,000 elements nested in a SPAN text", "span",
         [](const QString& p) { return write(p, spanWith(nested(100000))); }, "nest more than 256 deep"},
        {"100,000 elements nested in a contract-master text", "contractmaster",
         [](const QString& p) { return write(p, masterWith(nested(100000))); }, "nest more than 256 deep"},
        {"an attribute of 8 MB", "span",
         [](const QString& p) {
             return write(p, spanWith("<n a=\"" + QByteArray(8 * 1024 * 1024, 'a') + "\"/>"));
         },
         "runs on for more than 1048576 bytes"},
        {"a text of 200,000 characters", "span",
         [](const QString& p) { return write(p, spanWith(QByteArray(200000, 'a'))); },
         "runs on for more than 65536 characters"},
        {"a line of 10 MB", "lines", [](const QString& p) { return write(p, QByteArray(10 * 1024 * 1024, 'a')); },
         "longer than 65536 bytes"},
        {"a FIFO", "lines", [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         "is not a plain file"},
        {"a device", "lines", nullptr, "is not a plain file"},
        {"a folder", "lines", [](const QString& p) { return QDir().mkdir(p); }, "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        if (c.make)
            ASSERT_TRUE(c.make(path));
        else
            path = QStringLiteral("/dev/zero");
        const Outcome o = probe(QLatin1String(c.reader), path);
        ASSERT_TRUE(o.finished) << "the reader was still reading after a minute";
        EXPECT_FALSE(o.crashed) << "the reader crashed";
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
        EXPECT_TRUE(o.output.contains(c.refusal)) << o.output.toStdString();
        EXPECT_TRUE(o.output.contains(path)) << o.output.toStdString();
    }
}
