#pragma once
#include "positions/rowtexts.h"
#include "foundation/columnfit.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BulkInserter;
class Con3;

// Opening-position rows of COTRNMAST (TRADESTATUS "13"): what every reader
// writes, the contract terms it needs, and the replacement of an exchange's
// opening positions. Writers run inside the caller's transaction.
namespace positions {

// One opening-position row as a reader builds it; the constant columns
// (TRADENO 0, BOOKTYPE "RL", OPENCLOSFLAG "OPEN", IMP_FLAG "Y", no serial...)
// are the writer's.
struct OpeningPosition {
    qint64 line = 0;              // the file line it comes from, for messages
    QString exchange;
    QString instrumentType;
    QString symbol;
    QDate expiry;
    std::optional<double> strike; // none: NULL
    QString optionType;           // "": NULL
    QString securityName;         // the contract name
    QString buySell;              // "1", "2"; "": NULL
    double quantity = 0;          // signed, buy positive, in the trade table's unit
    double price = 0;             // TRADEPRICE and NETPRICE
    QString clientCode;           // CLIENTCODE and ORGCLIENTID
    QString memberCode;           // TMID; "": NULL
    std::optional<double> multiplier;
};

// The terms of one contract of COCONTRACTS.
struct ContractTerms {
    std::optional<double> marketLot;  // MKTLOT
    std::optional<double> multiplier; // COMULTIPLIER
};

// The contract master of some exchanges, read once per import and looked up
// by exact CONTNAME.
class ContractBook {
public:
    static ContractBook load(Con3& con, const QStringList& exchanges);
    const ContractTerms* find(const QString& exchange, const QString& contractName) const;

private:
    QHash<QString, QHash<QString, ContractTerms>> m_terms; // exchange -> CONTNAME -> terms
};

// Contracts a file names that the contract master cannot price: the import
// refuses the file and lists them.
class MissingContracts {
public:
    void add(const QString& contractName, qint64 line, const QString& why = {});
    bool isEmpty() const { return m_names.isEmpty(); }
    // One line per contract with the first file line that names it.
    QString listing() const;

private:
    QStringList m_names;
    QStringList m_lines;
};

// Whether a row fits the trade table's columns: no text longer, no number
// larger than its column holds. SQLite enforces neither and a back office's
// table may be narrower than ours, so the import asks before it writes and
// names the line.
class OpeningPositionFit {
public:
    explicit OpeningPositionFit(Con3& con);
    // What does not fit, or nothing.
    std::optional<QString> problem(const OpeningPosition& row) const;

private:
    RowFit m_fit;
    // Per column, the longest text and the largest number that fitted: a
    // value within them fits too, as most values of a file do, so only a
    // row beyond them is checked.
    mutable std::vector<double> m_fitted;
};

// Writes opening positions dated `tradeDate` as they come; `progress` hears
// the count written so far now and then. Use inside a transaction.
class OpeningPositionWriter {
public:
    OpeningPositionWriter(Con3& con, const QDate& tradeDate, std::function<void(qint64)> progress = {});
    ~OpeningPositionWriter();
    void add(const OpeningPosition& row);
    // Writes what still waits; throws DbError.
    void finish();
    qint64 written() const { return m_written; }

private:
    Con3& m_con;
    std::unique_ptr<BulkInserter> m_insert;
    RowTexts m_texts;
    QDate m_tradeDate;
    std::function<void(qint64)> m_progress;
    qint64 m_written = 0;
};

// Deletes every opening-position row of the exchanges, of every date.
void deleteOpeningPositions(Con3& con, const QStringList& exchanges);
// True when one of the exchanges has opening positions dated `date`.
bool openingPositionsExist(Con3& con, const QStringList& exchanges, const QDate& date);

// The rows dated `date` of the exchanges (every exchange when the list is
// empty), trades included, take the multiplier of their contract of the same
// exchange; a row whose contract the master lacks keeps what it has. An
// import runs it between removing the positions it replaces and writing its
// own, which carry their multiplier already.
void refreshMultipliers(Con3& con, const QDate& date, const QStringList& exchanges);
// The opening positions of the exchanges, of every date, take the multiplier
// of their contract; none where the master lacks it.
void refreshOpeningMultipliers(Con3& con, const QStringList& exchanges);

} // namespace positions

Q_DECLARE_TYPEINFO(positions::OpeningPosition, Q_RELOCATABLE_TYPE);
