#pragma once
#include "positions/openingpositions.h"
#include "positions/positionrecords.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class BulkInserter;
class Con3;

// The NCDEX exchange position file goes through the staging table POSITION:
// every line is kept as one row of its staging date, and the opening
// positions are the staged lines netted per client and contract.
namespace positions {

// The staging rule: one POSITION row per record, dated `stagingDate`, as
// the records come. `progress` hears the count staged so far now and then.
// Use inside a transaction.
class NcdexStaging {
public:
    NcdexStaging(Con3& con, const QDate& stagingDate, const QString& file, std::function<void(qint64)> progress = {});
    ~NcdexStaging();
    // Throws DbError naming the line when a value does not fit its column.
    void add(const NcdexPositionRecord& record);
    void finish();
    qint64 staged() const { return m_staged; }

private:
    RowFit m_fit;
    std::unique_ptr<BulkInserter> m_insert;
    RowTexts m_texts;
    QDate m_stagingDate;
    QString m_file;
    std::function<void(qint64)> m_progress;
    qint64 m_staged = 0;
};

// Deletes the staged NCDEX lines of one staging date, or of every date.
void deleteStagedNcdexLines(Con3& con, const std::optional<QDate>& stagingDate);
bool stagedNcdexLinesExist(Con3& con, const QDate& stagingDate);

// The netting rule: the records grouped by client, symbol, expiry, settlement
// price, instrument type, strike and option type (empty with empty), one
// opening position per group whose net quantity is not 0, priced at its
// settlement price, TMID the NCDEX member id. No market lot applies; the
// multiplier is left for the caller.
class NcdexNetting {
public:
    explicit NcdexNetting(const QString& memberId) : m_memberId(memberId) {}
    void add(const NcdexPositionRecord& record);
    // The groups' opening positions, in the order of their first lines.
    QList<OpeningPosition> positions() const;

private:
    struct Key {
        QString client, symbol;
        QDate expiry;
        double settlementPrice;
        QString instrumentType;
        std::optional<double> strike;
        QString optionType;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed);

    QString m_memberId;
    QHash<Key, qsizetype> m_groupOf;
    QList<OpeningPosition> m_groups;
};

} // namespace positions
