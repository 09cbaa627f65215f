#pragma once
#include "capture/loadedvalue.h"

#include <QStringList>
#include <functional>

namespace capture {

// Lets the caller leave out lines it has already stored: `alreadyStored` gets
// the values of `columns` (in that order) of every line that passed the
// checks, and true keeps the line out of the table.
struct SkipRule {
    QStringList columns;
    std::function<bool(const LoadedValue* values)> alreadyStored;
};

} // namespace capture
