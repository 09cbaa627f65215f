#pragma once
#include "capture/daytable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class Con3;

namespace capture {

// Where a reader left a trade file that grows through the day: the end of the
// last complete line it read and a hash of everything before that end, per
// reader and day's table (table CAPTURE_READMARK). A file that still begins
// with that part is read on from there; a file rewritten, shortened or read
// under other filters is read whole again, as is any file once its day's
// table is gone. Read and written inside the capture's locked transaction.
//
// The hash is of the bytes the run read (the reader hands each line to
// read()), never of the file as it is when the mark is saved: a file
// rewritten in place during a run (a trade inserted before the last line
// read) then no longer begins with the hashed part, and the next run reads
// it whole.
class TradeFileMark {
public:
    ~TradeFileMark();
    TradeFileMark(TradeFileMark&&) noexcept;

    // `reader` names the reader ("MCX CSV"), `filters` what decides which
    // lines it keeps (accepted ids and the like).
    static TradeFileMark resume(Con3& con, const DayTable& day, const QString& reader, const QString& file,
                                const QByteArray& filters);

    // The byte offset to read from and the lines before it; 0 for the whole file.
    qint64 from() const { return m_from; }
    qint64 linesBefore() const { return m_linesBefore; }
    bool wholeFile() const { return m_from == 0; }

    // The bytes the run read next, in order, from from() on.
    void read(QByteArrayView bytes);
    // The same as a line reader's consumer.
    std::function<void(QByteArrayView)> consumer();
    // The run read the file up to byte `end`, after `lines` lines.
    void save(Con3& con, qint64 end, qint64 lines);
    // Runs at the start of save() (tests change the file there, as a writer
    // may while a run reads it).
    void setBeforeSave(std::function<void()> hook) { m_beforeSave = std::move(hook); }

private:
    struct Hasher;
    TradeFileMark(const DayTable& day, QString reader, QString file, QString filters);
    bool hashFileUpTo(qint64 end);
    QString digest() const;

    const DayTable& m_day;
    QString m_reader;
    QString m_file;
    QString m_filters;
    qint64 m_from = 0;
    qint64 m_linesBefore = 0;
    std::unique_ptr<Hasher> m_hasher;
    std::function<void()> m_beforeSave;
};

} // namespace capture
