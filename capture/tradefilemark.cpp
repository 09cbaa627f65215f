/*
 * Keeps one running XXH3 hash of the part of a growing file that has been read, so that a later
 * run can go on from there. resume() looks up the stored row, hashes that much of the file from
 * disk and takes over the stored position only when the digests agree. The hasher then already
 * holds the old part, so read() just adds the run's own bytes and save() stores the digest of both
 * together. This holds only while bytes arrive in file order without a gap. Any mismatch gives a
 * mark at 0 with an empty hash.
 */
#include "capture/tradefilemark.h"

#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"

#include <QFile>
#include <xxhash.h>

namespace capture {
namespace {

const QString kTable = QStringLiteral("CAPTURE_READMARK");

const schema::Table& markTable()
{
    static const schema::Table table{kTable,
                                     {{"DAYTABLE", "VARCHAR2(20)"},
                                      {"READER", "VARCHAR2(20)"},
                                      {"FILENAME", "VARCHAR2(1000)"},
                                      {"READ_END", "NUMBER(20)"},
                                      {"LINES_READ", "NUMBER(20)"},
                                      {"PREFIX_HASH", "VARCHAR2(32)"},
                                      {"FILTERS", "VARCHAR2(32)"}}};
    return table;
}

// Made on first use; two desks doing so at once take turns.
void ensureMarkTable(Con3& con)
{
    if (con.tableExists(kTable))
        return;
    con.lockExclusive(QStringLiteral("trade capture read marks"));
    // Looked up again under the lock: another desk may have made the table between the first look
    // and the lock, and a second CREATE TABLE would fail.
    if (con.tableExists(kTable))
        return;
    con.exec(schema::createTableSql(con, markTable()));
    con.exec(QStringLiteral("CREATE UNIQUE INDEX CAPTURE_READMARK_KEY ON CAPTURE_READMARK (DAYTABLE, READER)"));
}

QString hex64(XXH64_hash_t h)
{
    // Padded to 16 digits, so that 255 becomes "00000000000000ff" and equal hashes are equal text.
    return QStringLiteral("%1").arg(quint64(h), 16, 16, QLatin1Char('0'));
}

} // namespace

struct TradeFileMark::Hasher {
    Hasher() : state(XXH3_createState()) { reset(); }
    ~Hasher() { XXH3_freeState(state); }
    void reset()
    {
        XXH3_64bits_reset(state);
        hashed = 0;
    }
    XXH3_state_t* state;
    // Bytes fed into `state` so far, which is also the file offset of the next byte to feed. The
    // two must change together.
    qint64 hashed = 0;
};

// `day` is kept by reference and named again in save(), so it must outlive the mark.
TradeFileMark::TradeFileMark(const DayTable& day, QString reader, QString file, QString filters)
    : m_day(day), m_reader(std::move(reader)), m_file(std::move(file)), m_filters(std::move(filters)),
      m_hasher(std::make_unique<Hasher>())
{
}

TradeFileMark::~TradeFileMark() = default;
TradeFileMark::TradeFileMark(TradeFileMark&&) noexcept = default;

TradeFileMark TradeFileMark::resume(Con3& con, const DayTable& day, const QString& reader, const QString& file,
                                    const QByteArray& filters)
{
    TradeFileMark mark(day, reader, file, hex64(XXH3_64bits(filters.constData(), size_t(filters.size()))));
    ensureMarkTable(con);
    if (!con.tableExists(day.name()))
        return mark;
    QSqlQuery q = con.exec("SELECT FILENAME, READ_END, LINES_READ, PREFIX_HASH, FILTERS FROM CAPTURE_READMARK "
                           "WHERE DAYTABLE = ? AND READER = ?",
                           {day.name(), reader});
    if (!q.next() || q.value(0).toString() != file || q.value(4).toString() != mark.m_filters)
        return mark;
    const qint64 end = q.value(1).toLongLong();
    const qint64 lines = q.value(2).toLongLong();
    const QString hash = q.value(3).toString();
    q.finish();
    if (end <= 0 || !mark.hashFileUpTo(end) || mark.digest() != hash) {
        // hashFileUpTo() may have fed part or all of the prefix. Left in, those bytes would count
        // twice once the run reads the file from 0.
        mark.m_hasher->reset();
        return mark;
    }
    mark.m_from = end;
    mark.m_linesBefore = lines;
    return mark;
}

bool TradeFileMark::hashFileUpTo(qint64 end)
{
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < end || !f.seek(m_hasher->hashed))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (m_hasher->hashed < end) {
        // Stops exactly at `end`, since lines added later are not in the stored hash: for
        // 2,500,000 bytes the reads are 1,048,576, 1,048,576 and 402,848.
        const qint64 want = std::min<qint64>(block.size(), end - m_hasher->hashed);
        const qint64 got = f.read(block.data(), want);
        // A read error, or a file cut short since its size was taken; without this the loop would
        // not end.
        if (got <= 0)
            return false;
        XXH3_64bits_update(m_hasher->state, block.constData(), size_t(got));
        m_hasher->hashed += got;
    }
    return true;
}

QString TradeFileMark::digest() const
{
    return hex64(XXH3_64bits_digest(m_hasher->state));
}

void TradeFileMark::read(QByteArrayView bytes)
{
    XXH3_64bits_update(m_hasher->state, bytes.data(), size_t(bytes.size()));
    m_hasher->hashed += bytes.size();
}

std::function<void(QByteArrayView)> TradeFileMark::consumer()
{
    // The function holds `this`, so the mark must stay where it is, neither moved nor destroyed,
    // while a reader uses it.
    return [this](QByteArrayView bytes) { read(bytes); };
}

void TradeFileMark::save(Con3& con, qint64 end, qint64 lines)
{
    if (m_beforeSave)
        m_beforeSave();
    if (end != m_hasher->hashed) {
        // Not what the run read: the next run reads the file whole.
        con.exec("DELETE FROM CAPTURE_READMARK WHERE DAYTABLE = ? AND READER = ?", {m_day.name(), m_reader});
        return;
    }
    // The reader's marks of earlier days are of no further use.
    con.exec("DELETE FROM CAPTURE_READMARK WHERE READER = ?", {m_reader});
    // The delete above took this day's row too, so the unique index on day and reader is free for
    // the new one.
    con.exec("INSERT INTO CAPTURE_READMARK (DAYTABLE, READER, FILENAME, READ_END, LINES_READ, PREFIX_HASH, FILTERS) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {m_day.name(), m_reader, m_file, end, lines, digest(), m_filters});
}

} // namespace capture
