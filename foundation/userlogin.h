#pragma once
#include <QString>

class Con3;

// Program users live in the back office's USERFILE. User ids compare
// upper-cased; passwords ignore case on both sides. Passwords the desk writes
// itself are kept as a salted hash of the upper-cased text, marked by
// PasswordHashPrefix; plain values written by a back office still log in.

inline constexpr const char* PasswordHashPrefix = "pwhash:";

// True when USERFILE has a row for `userId` (as typed) whose password matches.
// Throws DbError when the lookup itself fails.
bool CheckLogin(Con3& con, const QString& userId, const QString& password);

// True when USERFILE holds at least one row.
bool HasProgramUsers(Con3& con);

// Stores the first user of a new installation, password hashed. Refuses
// (returns false, writes nothing) when USERFILE already holds a row.
bool AddFirstUser(Con3& con, const QString& userId, const QString& password);

// The stored form of a password the desk writes: prefix + salted hash of the
// upper-cased text.
QString HashPassword(const QString& password);
// Whether a typed password matches a stored value, hashed or plain.
bool PasswordMatches(const QString& stored, const QString& typed);
