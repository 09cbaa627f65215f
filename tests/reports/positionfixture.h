#pragma once
#include "foundation/gridrows.h"
#include "tests/reports/reportsfixture.h"

#include <QStringList>

class GridModel;

// One small day of net positions, contracts and margins for the position and
// margin reports.
class PositionReportsTest : public ReportsTest {
protected:
    void SetUp() override;
    void party(const QString& code, const QString& name, const QString& group);
    void netpos(const QVariantList& values);
    void contract(const QString& exchange, const QString& type, const QString& symbol, const QDate& expiry,
                  const QString& name, double lot);
    void margin(const QString& table, const QVariantList& values);
};

// The texts a grid shows, row by row, empty rows left out.
QStringList shown(const GridModel* grid);

// Each row as "a|b|3|..": numbers in general form, empty cells empty.
QStringList rowTexts(const GridRows& rows, int unused = 0);
