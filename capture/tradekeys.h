#pragma once
#include "capture/daytable.h"
#include "capture/loadedvalue.h"

#include <QByteArrayView>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class Con3;

namespace capture {

// Keys (trade number, order number, trade time) of the trades a day's table
// holds, for leaving staged lines out that were read before. Numbers compare
// as exact whole numbers; an empty part of a key matches an empty part, so a
// trade without an order number or time is still read once.
class TradeKeys {
public:
    // Empty when the table does not exist yet.
    static TradeKeys ofDayTable(Con3& con, const DayTable& day);
    // True when the key was held already; otherwise remembers it.
    bool seenBefore(const LoadedValue& tradeNo, const LoadedValue& orderNo, QByteArrayView tradeTime);

private:
    // Open addressing over fixed-size slots: a full day's keys without an
    // allocation per key. Times longer than a slot holds go to `m_long`.
    struct Slot {
        qint64 tradeNo = 0;
        qint64 orderNo = 0;
        quint8 state = 0;       // 0 free; bit 1 used, bit 2 with an order number
        quint8 timeLength = 0;
        char time[14] = {};
    };
    bool insert(qint64 tradeNo, std::optional<qint64> orderNo, QByteArrayView time);
    void grow();

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    std::unordered_set<std::string> m_long;
};

// A whole number written as decimal text ("1000000", "-7", "42.000"), read
// exactly; nothing for any other text or one beyond 64 bits.
std::optional<qint64> exactWholeNumber(QByteArrayView text);

} // namespace capture
