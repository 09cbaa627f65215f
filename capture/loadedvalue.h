#pragma once
#include <QByteArrayView>
#include <QVariant>

namespace capture {

// One converted value of a loaded line; text is UTF-8 and valid only during
// the call it is passed to.
struct LoadedValue {
    enum class Kind : quint8 { Null, Text, Integer, Real } kind = Kind::Null;
    QByteArrayView text;
    qint64 integer = 0;
    double real = 0;

    bool isNull() const { return kind == Kind::Null; }
    QVariant toVariant() const;
};

} // namespace capture
