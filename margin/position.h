#pragma once
#include <QDate>
#include <QString>
#include <optional>

// One NETPOS row as the margin engine reads it: the net position of a client in
// one contract. Numbers that are NULL in the table read as 0, which is what the
// sums over them make of a NULL; a NULL strike stays apart, since it matches no
// strike.
namespace margin {

struct Position {
    QString client;          // CODE
    QString exchange;        // 'MCX', 'NCDEX', 'TAVRO'
    QString symbol;
    QString instrumentType;  // "FUTCOM", "OPTFUT", ...
    QDate expiry;            // invalid for NULL
    QString optionType;      // 'FF', 'CE', 'PE'; empty for NULL
    std::optional<double> strike;
    double netQty = 0;       // signed, in units on MCX and the platform
    double multiplier = 0;
    double mktLot = 0;       // MCX and platform: net lots; NCDEX: the net quantity
    double closeRate = 0;
    double expo = 0;         // signed value at the closing rate
    double addMargin = 0;
    // Marks of the pair benefit; every pass starts from none.
    bool benFlag = false;
    std::optional<double> mgnQty;

    // The first three characters of the instrument type, which risk rows
    // carry as their INDEXTYPE.
    QStringView indexType() const { return QStringView(instrumentType).left(3); }
    bool isFuture() const { return instrumentType.startsWith(QLatin1String("FUT")); }
    bool isOption() const { return instrumentType.startsWith(QLatin1String("OPT")); }
    // First letter of the option type, "F" when there is none.
    QString callPutOrF() const { return optionType.isEmpty() ? QStringLiteral("F") : optionType.left(1); }
};

// The quantity the scan risk multiplies the risk arrays by: the ordinary
// margin or the lots the pair benefit placed. Only these two exist.
enum class QuantityBasis { NetQtyTimesMultiplier, MgnQty };

inline double quantity(const Position& p, QuantityBasis basis)
{
    return basis == QuantityBasis::NetQtyTimesMultiplier ? p.netQty * p.multiplier : p.mgnQty.value_or(0);
}

// Date comparisons as SQL makes them: a NULL date is never on or after, nor in
// any month.
inline bool onOrAfter(const QDate& date, const QDate& reference)
{
    return date.isValid() && date >= reference;
}

inline bool after(const QDate& date, const QDate& reference)
{
    return date.isValid() && date > reference;
}

// Year and month as one number (the MONYYYY text of an expiry); 0 for NULL.
inline int monthKey(const QDate& d)
{
    int year = 0;
    int month = 0;
    d.getDate(&year, &month, nullptr);
    return d.isValid() ? year * 12 + month : 0;
}

// Same expiry month and year.
inline bool sameMonth(const QDate& a, const QDate& b)
{
    return a.isValid() && b.isValid() && monthKey(a) == monthKey(b);
}

inline bool sameStrike(const std::optional<double>& a, const std::optional<double>& b)
{
    return a && b && *a == *b;
}

} // namespace margin
