#pragma once
#include <QString>
#include <optional>
#include <vector>

class Con3;

// The margin-benefit pairs of MARGINBENMST: one lot of the first symbol
// against LOTRATIO2 lots of the second earns the pair benefit. A pair is
// added or deleted, never changed.
namespace dailymargin {

struct BenefitPair {
    QString exchange;
    QString symbol1;
    double lotRatio1 = 0;
    QString symbol2;
    double lotRatio2 = 0;
};

// A pair as typed into the master's boxes.
struct PairEntry {
    QString exchange;
    QString symbol1;
    QString lotRatio1;
    QString symbol2;
    QString lotRatio2;
};

// Why a pair is not saved, and the box the user must correct.
struct PairRefusal {
    enum class Box { Symbol1, LotRatio1, Symbol2, LotRatio2 } box;
    QString message;
};

// The pairs stored for one exchange, by symbol.
std::vector<BenefitPair> listBenefitPairs(Con3& con, const QString& exchange);

// Adds the pair, or says why not: a box left empty, a ratio that is not a
// whole number from 1 up, a symbol paired with itself, a symbol longer than
// its column, or a pair of the same two symbols already stored for the
// exchange (in either order). Throws DbError when the database fails.
std::optional<PairRefusal> saveBenefitPair(Con3& con, const PairEntry& entry);

// Deletes every stored pair that matches all five values (ratios compared as
// numbers) and returns how many there were; 0 when a ratio is no number.
qint64 deleteBenefitPair(Con3& con, const PairEntry& entry);

} // namespace dailymargin
