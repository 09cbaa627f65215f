#pragma once
#include <QString>
#include <QtGlobal>
#include <algorithm>

// The generators' numbers: splitmix64, a small, well-mixed generator, so
// that the same seed and index give the same data on every platform.
namespace gensupport {

constexpr quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A number for a text that is the same in every run: Qt's own string hash
// is seeded per process.
inline quint64 stableHash(const QString& text, quint64 salt = 0)
{
    quint64 h = 0xCBF29CE484222325ULL ^ salt; // FNV-1a over the UTF-16 units
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 0x100000001B3ULL;
    }
    return mix(h);
}

// A stream of numbers for one thing of a generated day (a line, a trade, a
// client), fixed by the day's seed and the thing's index.
class SeededRandom {
public:
    SeededRandom(quint64 seed, quint64 index) : m_state(mix(seed ^ mix(index))) {}
    quint64 next() { return m_state = mix(m_state); }
    // 0 to n - 1; 0 when n is not above 1.
    int below(int n) { return int(next() % quint64(std::max(1, n))); }
    // A fraction in [0, 1).
    double unit() { return double(next() >> 11) / double(1ULL << 53); }

private:
    quint64 m_state;
};

} // namespace gensupport
