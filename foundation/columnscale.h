#pragma once
#include "foundation/columnfit.h"

#include <QHash>
#include <QString>
#include <QVariant>

class Con3;

// Numbers a screen writes, as their columns keep them. The server rounds a
// value to its NUMERIC column's scale and refuses one too large for it;
// SQLite keeps whatever it is given. Every screen that writes numbers passes
// them through here first, as the imports do with ColumnFit, so that a typed
// 1.082478 is 1.0825 in a NUMERIC(14,4) column on both engines, and a value
// one engine would refuse is refused on both.
class ColumnScale {
public:
    // The columns of `table` as the desk's schema leaves them (a type the
    // schema run changed counts, which SQLite does not record). Throws
    // DbError when the table does not exist.
    ColumnScale(Con3& con, const QString& table);

    // `value` rounded to the column's scale, halves away from zero. Throws
    // DbError ("1e+20 is too large for COMTMPER.MTMVALPER") when it does not
    // fit the column.
    double operator()(const QString& column, double value) const;
    // The same for a bound value: NULL stays NULL, numbers are rounded, any
    // other value passes as it is.
    QVariant operator()(const QString& column, const QVariant& value) const;

private:
    QString m_table;
    QHash<QString, ColumnLimits> m_limits;
};
