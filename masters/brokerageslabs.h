#pragma once
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class Con3;

// Brokerage slabs, COBROKSLAB: per client (or any code, such as "COMMON"),
// brokerage type and exchange, periods with a rate, a minimum and an expiry
// rate, from which trade entry computes a trade's brokerage.
namespace masters {

// "NN", "DL" or "SD" for "Normal", "Delivery", "Same Day"; any other type
// ("C/F") has no code of its own and keeps `previous`.
QString brokTypeCode(const QString& typeText, const QString& previous);

// One slab as the grid shows it: texts, dates as dd-mm-yyyy, the figures
// with 6, 2 and 6 decimals. `rowId` is NULL for a slab not yet stored.
struct Slab {
    QVariant rowId;
    QString from;
    QString to;
    QString symbol;
    QString brokType;
    QString fixedBrok;
    QString fixMin;
    QString optionExpiry;
};

struct SlabKey {
    QString code;
    QString typeCode;
    QString exchange;
};

struct StoredSlabs {
    std::vector<Slab> slabs;
    QString sideFlag; // SLB_SIDEFLAG of the first slab ("" when none)
};

// The stored slabs of the key, in the order they were stored. Throws DbError.
StoredSlabs loadSlabs(Con3& con, const SlabKey& key);

// What a save writes with every slab.
struct SlabSave {
    SlabKey key;
    QString sideFlag;   // "S", "B" or "" (NULL)
    QString instrument; // "AllTyp"
    bool slabId = false; // marks the slabs with SLABIDFLAG "S"
};

// A grid cell that cannot be saved: 0-based slab and the grid's column
// (1 "Slab Date From" .. 7 "Expiry Brok (%)").
struct SlabRefusal {
    int slab = 0;
    int column = 0;
    QString message;
};

// What is wrong with the first value that cannot be stored (a date that is
// not dd-mm-yyyy, a figure that is not a number, a value too wide or too
// large for its column), or nothing. Throws DbError.
std::optional<SlabRefusal> checkSlabs(Con3& con, const SlabSave& save, const std::vector<Slab>& slabs);

// Checks every value first (as checkSlabs), then writes in one
// transaction: a slab without a row identity is inserted, one with it has
// its dates, side, figures, instrument, type and flag changed (its client,
// type, exchange and symbol stay). The symbol typed in the grid is never
// stored. Throws DbError when a statement fails; nothing is written then.
std::optional<SlabRefusal> saveSlabs(Con3& con, const SlabSave& save, const std::vector<Slab>& slabs);

// The rule for a slab's first day: it must come after the last day of the
// slab above. True when `to` above is empty.
bool startsAfter(const QString& from, const QString& aboveTo);

} // namespace masters
