#pragma once
#include <QString>

class Con3;

namespace masters {

// COMPANY of the first PARA row; "" when PARA has no row or the name is
// NULL. Throws DbError.
QString InstallationCompany(Con3& con);

// The system the desk runs on, one item a line: system, kernel,
// architecture, Qt version, database engine and server version. Throws
// DbError when the server cannot be asked.
QString SystemInformation(Con3& con);

} // namespace masters
