#pragma once
#include <QDate>
#include <QString>
#include <array>
#include <vector>

// SPAN risk-parameter files in the clearing houses' XML layout, with the
// elements a real file carries around the ones the desk reads: per symbol a
// physical portfolio, futures, options on futures in series of calls and
// puts, and a combined commodity with a spread rate and a short-option-minimum
// rate.
namespace spangen {

// Losses of one long unit over the sixteen SPAN scenarios.
using RiskArray = std::array<double, 16>;

// The risk array of a future whose price may move by `scanRange` either way:
// price moves of a third, two thirds and the whole range up and down (each
// twice, with volatility up and down, which does not move a future), and the
// two extreme moves of three ranges, of which 35 % counts. Values to the paisa.
RiskArray futuresRiskArray(double scanRange);

struct SpanOption {
    bool call = true;
    double strike = 0;
    double premium = 0;
    double delta = 0;
    RiskArray risk{};
};

struct SpanSeries {
    QDate expiry;
    std::vector<SpanOption> options;
};

struct SpanFuture {
    QDate expiry;       // <pe> and <setlDate>
    double price = 0;
    double scanRange = 0;
    RiskArray risk{};
};

// One symbol of the file.
struct SpanPortfolio {
    QString symbol;
    double spot = 0;
    RiskArray physicalRisk{};
    std::vector<SpanFuture> futures;
    std::vector<SpanSeries> series;
    double spreadRate = 0;          // calendar-spread charge per unit
    double shortOptionMinimum = 0;  // 0: none
};

struct SpanBook {
    QString exchange = QStringLiteral("MCX"); // <exch> and <ec>
    QDate businessDate;
    std::vector<SpanPortfolio> portfolios;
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

// Writes the book; throws std::runtime_error when the file cannot be written.
SpanCounts writeSpanFile(const QString& path, const SpanBook& book);

// A generated MCX file of the shared contract universe: `symbols` symbols
// (the universe's MCX names), each with its futures of the months after the
// business date, on the universe's expiry days, and option series.
struct SpanShape {
    int symbols = 40;
    int futuresPerSymbol = 6;
    int seriesPerSymbol = 4;
    int strikesPerSeries = 152;   // each strike gives a call and a put
    QDate businessDate = QDate(2024, 1, 5);
    quint32 seed = 20240115;
};

// Symbol i of the generated file: the universe's MCX symbol i.
QString symbol(int index);

SpanCounts writeMcxSpanFile(const QString& path, const SpanShape& shape = {});

} // namespace spangen
