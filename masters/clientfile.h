#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class Con3;

// The client file: the client master as comma-separated text, no header,
// one client per line, 11 fields never quoted (code, name, four address
// lines, telephones, group client, branch, ledger group level, account
// group). This file owns its layout: the writer and the reader.
namespace masters {

// The PARTYMST columns of the file's fields, in order.
const QStringList& clientFileColumns();

// Called with the number of lines done so far.
using LineCount = std::function<void(qint64)>;

// The name the export writes to: `typed` when it ends in ".txt" (letter case
// counts), otherwise `typed` followed by ".txt".
QString exportFileName(const QString& typed);

// Writes every client of `partymst` (the table as `source` names it) to
// `path`, in the database's order: each value without apostrophes, commas
// and line breaks, an empty field for NULL. The file is replaced only once
// it is complete. Returns the lines written. Throws DbError.
qint64 exportClients(Con3& source, const QString& partymst, const QString& path, const LineCount& progress = {});

struct ClientImport {
    qint64 lines = 0; // client lines read
    qint64 added = 0; // codes added to PARTYMST
    qint64 kept = 0;  // codes the client master had already, left as they were
};

// Reads and checks the whole file (11 fields a line, each fitting its
// column, a code on every line and no code twice; blank lines skipped),
// then adds in one transaction the clients whose code PARTYMST lacks.
// A file without a client line is refused. Throws DbError "Line n of
// <file>: ..." and writes nothing when the file is refused.
ClientImport importClients(Con3& con, const QString& path, const LineCount& progress = {});

} // namespace masters
