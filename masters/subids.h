#pragma once
#include "foundation/gridrows.h"

#include <QString>
#include <optional>

class Con3;

// SUBID: an exchange user id and the client id typed on that terminal
// mapped to an account code. One row per exchange, user id and client id.
namespace masters {

// BRANCHCODE, CLIENTID, CODE of every row, or of one exchange's rows when
// `exchange` is given (an empty one lists nothing).
GridRows listSubIds(Con3& con, const std::optional<QString>& exchange = std::nullopt);

struct SubIdSave {
    QString exchange;
    QString userId;   // trimmed before use
    QString clientId; // trimmed before use
    QString code;     // trimmed before use
};

enum class SubIdSaved { Nothing, Written };

// Inserts the pair's row, or gives the stored one the new code. Nothing is
// written when a value is empty. Throws DbError, naming the value, when one
// is too wide for its column.
SubIdSaved saveSubId(Con3& con, const SubIdSave& save);

// Removes the rows whose exchange, client id, code and user id equal the
// values as given (not trimmed); returns how many.
qint64 deleteSubIds(Con3& con, const SubIdSave& values);

} // namespace masters
