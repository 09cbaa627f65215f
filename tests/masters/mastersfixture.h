#pragma once
#include "tests/support/boxrecorder.h"
#include "tests/support/dbfixture.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <ostream>

class TestDeskContext;
class QFileDialog;

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Answers the open-file dialog that the next browse button shows.
void answerFileDialog(const std::function<void(QFileDialog&)>& answer);
// Takes `path` as the dialog's choice, as if typed into its name box.
void chooseFile(QFileDialog& dialog, const QString& path);

// A desk database as a new installation has it, with MCX switched off so that
// a refresh reads no trade file unless a test sets one; the local settings
// file and the data folder are the test's own.
class MastersTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void setParameter(const QString& column, const QVariant& value);
    QVariant parameter(const QString& column);
    // Every column the parameter screen edits set to NULL.
    void clearScreenColumns();
    // Back-office connections in the local settings file, as an installation
    // lists them.
    void writeLinks(const QStringList& names);

    // A desk context on this database with the stored settings in force.
    std::unique_ptr<TestDeskContext> startDesk();
};
