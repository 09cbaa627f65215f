#pragma once
#include "capture/exchange.h"
#include "capture/loadedvalue.h"
#include "capture/loaderfiles.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace capture {

// What differs between the two bulk trade files.
struct BulkLayout {
    Exchange exchange;
    QString staging;                    // "TRCOM", "TRCOM_NCDEX": the table the control file names
    QString reader;                     // the reader's name for its read marks
    LoaderFiles files;
    std::function<void(const QString& controlFile, const QString& tradeFile)> writeControl;
    QStringList userIdColumns;          // staged columns the user id comes from
    std::function<QString(const LoadedValue* userIdColumns)> userIdOf;
    QString userIdExpr;                 // the same over the staged row t
    bool upperCaseExpiryInName = false; // the contract name joins the expiry upper-cased
    QString strikeColumn;               // staged strike prices, empty when the layout has none
    QByteArray filters;                 // settings besides the accepted ids that decide which lines are kept
};

} // namespace capture
