#pragma once
#include "foundation/gridrows.h"

#include <QString>
#include <QStringList>
#include <optional>

class Con3;

// COBRANCHFILE kept row by row: exchange user ids mapped to account codes,
// the accepted user ids and client ids, and the code prefixes of a user id.
// A row is found by its exchange, trimmed user id and record type.
namespace masters {

// Every writer of COBRANCHFILE takes this lock, so that two desks cannot
// interleave a check for a second mapping row with its write.
inline const QString kUserIdsLock = QStringLiteral("COBRANCHFILE user ids");

enum class UserIdType { Mapping, ValidUserId, ClientPrefix, ValidClientId, MarginPrefix };

// The RECORDTYPE of the type: "" for a mapping row, else "A", "P", "V", "M".
QString recordTypeCode(UserIdType type);

struct UserIdKey {
    QString exchange;
    QString userId; // trimmed before use
    UserIdType type = UserIdType::Mapping;
};

// A stored row's values, NULL as empty text.
struct UserIdRow {
    QString userId;
    QString clientId;
    QString proClient;
    QString idName;
    QString ctclId;
};

// The column a search text applies to.
enum class UserIdSearch { UserId, ClientId, ProClient, Ctcl, IdName };

// The maintenance list: the exchange's rows of the type with a user id,
// narrowed (when `text` is not empty) to those whose column begins with
// `text`, blind to letter case. Columns: BRANCHCODE, CLIENTID, PROCLIENT,
// CTCLID, EXCHANGE, IDNAME, ROW_ID.
GridRows listUserIds(Con3& con, const QString& exchange, UserIdType type, UserIdSearch search, const QString& text);

// The first stored row of the key, if any.
std::optional<UserIdRow> storedUserId(Con3& con, const UserIdKey& key);
// The row of that identity on that exchange, if any.
std::optional<UserIdRow> userIdRowById(Con3& con, qint64 rowId, const QString& exchange);

struct UserIdSave {
    UserIdKey key;
    QString clientId;  // trimmed before use
    QString proClient; // trimmed before use
    QString idName;    // as typed
    QString ctclId;    // as typed
    bool ctclInKey = false; // mapping rows: the CTCL id is part of the key
};

// Inserts the key's row or updates the rows it finds (accepted ids already
// stored are left as they are). Refused, writing nothing, with the reason
// when a value is too wide for its column or when the save would leave two
// mapping rows of one exchange, user id and CTCL id: the trade readers take
// one code per user id and CTCL id. An empty user id writes nothing.
// Throws DbError.
std::optional<QString> saveUserId(Con3& con, const UserIdSave& save);

struct UserIdDelete {
    UserIdKey key;
    // Mapping rows only: narrow the delete to rows with this trimmed
    // CLIENTID, PROCLIENT (when not empty) and CTCLID (when ctclInKey).
    QString clientId;
    QString proClient;
    QString ctclId;
    bool ctclInKey = false;
};

// Removes the key's rows; returns how many. Throws DbError.
qint64 deleteUserIds(Con3& con, const UserIdDelete& del);

// The list of the user-id list form: rows of the exchange and the record
// type (`typeCode` "" for mapping rows), with BRANCHCODE and PROCLIENT equal
// to the upper-cased filters when these are not empty. Columns: BRANCHCODE,
// CLIENTID, RECORDTYPE, PROCLIENT, IDNAME, CTCLID.
GridRows userIdListRows(Con3& con, const QString& exchange, const QString& typeCode, const QString& userId,
                        const QString& proClient);

} // namespace masters
