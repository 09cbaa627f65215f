#pragma once
#include "capture/traderows.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class Con3;

namespace capture {

// Sets columns of trade rows (a day's table or a run's new rows) from a small look-up table in two
// set-based statements, fast on both engines whatever indexes the look-up
// has: the distinct keys of the rows `rows` selects are matched with the
// look-up once, into a temporary key map, and the selected rows whose key has
// an entry take their values from it. A key that matches two look-up rows is
// an error in the master and fails the run with a message naming it.
struct KeyedUpdate {
    QString rows;                   // condition over the day's table, alias d
    QVariantList params;            // of `rows`
    QStringList dayKeys;            // expressions over d
    QStringList keyNames;           // what each key is, for the error text
    QString lookup;                 // table and alias, "COBRANCHFILE l"
    QString match;                  // over l, with {K0}, {K1} ... for the keys
    QStringList values;             // expressions over l; {V0}, {V1} ... in the assignments
    QStringList valueTypes;         // their SQL types; VARCHAR when not given
    QStringList assignments;        // "CLIENTCODE = NULLIF({V0}, '')"
    QVariantList assignmentParams;  // of the assignments, bound before `params`
};

void applyKeyedUpdate(Con3& con, const TradeRows& rows, const KeyedUpdate& update);

} // namespace capture
