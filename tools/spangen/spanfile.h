#pragma once
#include <QDate>
#include <QString>

// A deterministic MCX SPAN risk-parameter file in the clearing houses' XML
// layout, with the elements a real file carries around the ones the desk
// reads: per symbol a physical portfolio, futures, options on futures in
// series of calls and puts, and a combined commodity with a spread rate and a
// short-option-minimum rate.
namespace spangen {

struct SpanShape {
    int symbols = 40;
    int futuresPerSymbol = 6;
    int seriesPerSymbol = 4;
    int strikesPerSeries = 152;   // each strike gives a call and a put
    QDate businessDate = QDate(2024, 1, 15);
    quint32 seed = 20240115;
};

// The rows each layout gives for the file.
struct SpanCounts {
    qint64 physical = 0;
    qint64 futures = 0;             // two rows each
    qint64 options = 0;
    qint64 spreadRates = 0;         // old layout: one row per <dSpread> rate
    qint64 shortOptionMinimums = 0; // new layout: non-zero <somTiers> only
    qint64 oldLayoutRows() const { return physical + 2 * futures + spreadRates; }
    qint64 newLayoutRows() const { return physical + 2 * futures + options + shortOptionMinimums; }
};

// Symbol i of the file ("SYM00", "SYM01", ...).
QString symbol(int index);

// Writes the file; throws std::runtime_error when it cannot be written.
SpanCounts writeMcxSpanFile(const QString& path, const SpanShape& shape = {});

} // namespace spangen
