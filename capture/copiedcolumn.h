#pragma once
#include <QString>
#include <QVariantList>

namespace capture {

// One written column: its name and the expression that fills it, with the
// values the expression binds, in order.
struct CopiedColumn {
    QString column;
    QString expression;
    QVariantList params = {};
};

} // namespace capture
