#pragma once
#include "tests/support/boxrecorder.h"
#include "tests/support/dbfixture.h"

// A desk database as a new installation has it; the local settings file is
// the test's own.
class DeskTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The PARAMETER row's column set to a value (an invalid QVariant for NULL).
    void setParameter(const QString& column, const QVariant& value);
    void setCompany(const QString& company);
};
