#pragma once
#include <QString>
#include <QVariantList>

namespace capture {

// A condition on the day's table (alias d) with its bound values.
struct Condition {
    QString sql = QStringLiteral("1 = 1");
    QVariantList params;
};

} // namespace capture
