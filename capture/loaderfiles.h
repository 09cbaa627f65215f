#pragma once
#include <QString>

namespace capture {

// The control file and the log of one bulk trade file, in the loader's folder.
struct LoaderFiles {
    QString control;    // "imp.sql", "imp_NCDEX.sql"
    QString log;        // "imp.log", "imp_NCDEX.log"
};

} // namespace capture
