/*
 * Recognises trades already held by keeping a set of their keys. ofDayTable() fills it from the
 * day's table, and seenBefore() tests and adds staged trades through the same insert(), so a
 * repeat among the staged lines is caught as well. Keys with short times sit in a linear-probing
 * table that grow() enlarges, the others in a string set. The length of the time alone decides
 * between them, so equal keys meet in the same place.
 */
#include "capture/tradekeys.h"

#include "foundation/con3.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace capture {
namespace {

std::optional<qint64> wholeNumber(const LoadedValue& v)
{
    switch (v.kind) {
    case LoadedValue::Kind::Integer: return v.integer;
    case LoadedValue::Kind::Real:
        // Below 9.0e15 a double still holds each whole number exactly (the limit is 2^53, about
        // 9.007e15). 12.0 gives 12; 12.5, NaN and infinity give nothing.
        return v.real == std::floor(v.real) && std::fabs(v.real) < 9.0e15 ? std::optional<qint64>(qint64(v.real))
                                                                           : std::nullopt;
    default: return std::nullopt;
    }
}

size_t slotHash(qint64 tradeNo, qint64 orderNo, QByteArrayView time)
{
    size_t h = size_t(tradeNo) * 0x9E3779B97F4A7C15ULL;
    h ^= size_t(orderNo) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    for (char c : time)
        h = (h ^ uchar(c)) * 0x100000001B3ULL;
    // Folds high bits into the low ones, as the callers' mask keeps only the low bits.
    return h ^ (h >> 29);
}

} // namespace

std::optional<qint64> exactWholeNumber(QByteArrayView t)
{
    qsizetype i = 0;
    qsizetype n = t.size();
    while (i < n && t[i] == ' ')
        ++i;
    while (n > i && t[n - 1] == ' ')
        --n;
    bool negative = false;
    if (i < n && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    const qsizetype digits = i;
    quint64 value = 0;
    for (; i < n && t[i] >= '0' && t[i] <= '9'; ++i) {
        if (value > (quint64(1) << 62))
            return std::nullopt;
        value = value * 10 + quint64(t[i] - '0');
    }
    // At least one digit is needed, so "", "-" and ".5" give nothing. A NULL order number, read as
    // empty text, thereby becomes a missing one in ofDayTable().
    if (i == digits)
        return std::nullopt;
    // Only zeros may follow the point: "42.5" stops at the 5, short of the end, and is refused
    // below.
    if (i < n && t[i] == '.') {
        for (++i; i < n && t[i] == '0'; ++i) {}
    }
    if (i != n || value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(value) : qint64(value);
}

bool TradeKeys::insert(qint64 tradeNo, std::optional<qint64> orderNo, QByteArrayView time)
{
    // Both numbers and the order flag take a fixed 17 bytes ahead of the time, so two different
    // keys cannot run together into the same string.
    if (time.size() > qsizetype(sizeof(Slot::time))) {
        std::string k(reinterpret_cast<const char*>(&tradeNo), sizeof tradeNo);
        const qint64 order = orderNo.value_or(0);
        k.append(reinterpret_cast<const char*>(&order), sizeof order);
        k.push_back(orderNo ? '1' : '0');
        k.append(time.data(), size_t(time.size()));
        return m_long.insert(std::move(k)).second;
    }
    // Keeps the table at most 70% full, so that probing always meets a free slot and ends: 1024
    // slots take 716 keys, and the 717th doubles them. It also makes the first slots, before the
    // mask is taken from the size.
    if ((m_used + 1) * 10 > m_slots.size() * 7)
        grow();
    const qint64 order = orderNo.value_or(0);
    // An order number of 0 and a missing one are both stored as 0; only the state (3 or 1) tells
    // them apart.
    const quint8 state = quint8(1 | (orderNo ? 2 : 0));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = slotHash(tradeNo, order, time) & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        // Slots are not freed one by one, so the first free slot on the path proves that the key
        // is absent.
        if (slot.state == 0) {
            slot.tradeNo = tradeNo;
            slot.orderNo = order;
            slot.state = state;
            slot.timeLength = quint8(time.size());
            std::copy(time.begin(), time.end(), slot.time);
            ++m_used;
            return true;
        }
        if (slot.tradeNo == tradeNo && slot.orderNo == order && slot.state == state
            && QByteArrayView(slot.time, slot.timeLength) == time)
            return false;
    }
}

void TradeKeys::grow()
{
    // Starting at 1024 and doubling keeps the size a power of two, which masking with size - 1
    // relies on.
    std::vector<Slot> old(std::max<size_t>(1024, m_slots.size() * 2));
    old.swap(m_slots);
    m_used = 0;
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.state == 0)
            continue;
        // The mask has grown, so each key's place is worked out anew. The old keys are all
        // different and need no comparing.
        size_t i = slotHash(s.tradeNo, s.orderNo, QByteArrayView(s.time, s.timeLength)) & mask;
        while (m_slots[i].state != 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
        ++m_used;
    }
}

TradeKeys TradeKeys::ofDayTable(Con3& con, const DayTable& day)
{
    TradeKeys keys;
    if (!con.tableExists(day.name()))
        return keys;
    // As text: a server's NUMERIC read as a double is neither exact nor
    // always written as digits.
    QSqlQuery q = con.exec(day.sql(u"SELECT CAST(TRADENO AS VARCHAR(40)), CAST(ORDERNO AS VARCHAR(40)), "
                                   u"TRADE_TIME FROM {day}"));
    while (q.next()) {
        const std::optional<qint64> tradeNo = exactWholeNumber(q.value(0).toString().toLatin1());
        if (!tradeNo)
            continue; // no staged line can equal it
        const QVariant order = q.value(1);
        const std::optional<qint64> orderNo = exactWholeNumber(order.toString().toLatin1());
        // An order number that is there but cannot be read must not pass for a missing one, or the
        // row would match staged trades that have none.
        if (!order.isNull() && !orderNo)
            continue;
        keys.insert(*tradeNo, orderNo, q.value(2).toString().toUtf8());
    }
    return keys;
}

bool TradeKeys::seenBefore(const LoadedValue& tradeNo, const LoadedValue& orderNo, QByteArrayView tradeTime)
{
    const std::optional<qint64> trade = wholeNumber(tradeNo);
    // Without a whole trade number there is no key: the line counts as new and nothing is
    // remembered.
    if (!trade)
        return false;
    return !insert(*trade, wholeNumber(orderNo), tradeTime);
}

} // namespace capture
