#pragma once
#include "tests/support/boxrecorder.h"
#include "tests/support/dbfixture.h"

#include <QDate>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A prepared desk database, with a local settings file of the test's own.
class ReportsTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString settingsPath() const { return tempPath("kelvora.ini"); }
    void setLocal(const QString& key, const QString& value);
};

QDate dmy(const char* ddmmyyyy);
