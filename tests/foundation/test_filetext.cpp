/*
 * Checks the wording users see about files: notAFile gives a reason or no value, notAFileNote
 * turns part of that into a message suffix, and readableText cuts and cleans text before it is
 * shown.
 */
#include "foundation/filecheck.h"
#include "foundation/linetext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileCheck, SaysWhyAPathIsNoFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("day.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Nothing is written, so the next check also shows that a zero-byte file counts as a file.
    f.close();
    EXPECT_FALSE(notAFile(file).has_value());
    EXPECT_EQ(notAFile(" "), "No file is named.");
    EXPECT_EQ(notAFile(dir.path()), dir.path() + " is a folder, not a file.");
    EXPECT_EQ(notAFile(dir.filePath("none.csv")), dir.filePath("none.csv") + " does not exist.");
    EXPECT_EQ(notAFile("/dev/null"), "/dev/null is not a plain file.");
    // Added to the "missing file" boxes only for what is there but no file.
    EXPECT_EQ(notAFileNote(dir.filePath("none.csv")), "");
    EXPECT_EQ(notAFileNote(file), "");
    EXPECT_EQ(notAFileNote(dir.path()), "\n\n" + dir.path() + " is a folder, not a file.");
}

TEST(ReadableText, ABoxNeverShowsAFilesUnreadableBytes)
{
    // Inside quotes, one bad byte replaces the whole quoted part, quotes included; outside, a run
    // of three control characters shrinks to one "?". Text over the limit keeps 200 characters
    // plus dots.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"Line 2 of a.csv: the price \"12x\" is not a number", "Line 2 of a.csv: the price \"12x\" is not a number"},
        {QString("the date \"") + QChar(0x89) + "PNG" + QChar(0x1a) + QChar(0) + "\" is not a date",
         "the date (unreadable bytes) is not a date"},
        {QString("bad ") + QChar(1) + QChar(2) + QChar(3) + " here", "bad ? here"},
        {QString("keeps\ttabs and\nlines, é and ₹"), QString("keeps\ttabs and\nlines, é and ₹")},
        {QString(300, 'x'), QString(200, 'x') + "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readableText(c.text), c.shown) << c.text.toStdString();
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QString::number(i);
    // 100 lines joined hold 99 breaks, of which 40 survive.
    EXPECT_EQ(readableText(many.join('\n')).count('\n'), 40);
}
