/*
 * Lists, adds and deletes the rows of MARGINBENMST. A new pair arrives as text and is checked box
 * by box, the first failure being returned; only an entry that passes reaches the table lock, the
 * duplicate lookup and the insert, which share one transaction. Deleting takes the same lock but
 * parses the ratios more loosely.
 */
#include "margin/dailymargin/benefitpairs.h"

#include "foundation/con3.h"
#include "foundation/columnfit.h"

#include <cmath>

namespace dailymargin {

namespace {

const QString kTable = QStringLiteral("MARGINBENMST");

std::optional<double> numberIn(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A lot ratio: a whole number from 1 up that fits its column.
std::optional<double> wholeRatio(const ColumnFit& fit, const QString& column, const QString& text)
{
    const auto v = numberIn(text);
    // "0" fails the lower bound and "2.5" the floor comparison, while "1e3" passes as 1000 if the
    // column can hold it.
    if (!v || *v < 1 || *v != std::floor(*v) || fit.numberMisfit(column, *v))
        return std::nullopt;
    return v;
}

} // namespace

std::vector<BenefitPair> listBenefitPairs(Con3& con, const QString& exchange)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2 FROM MARGINBENMST "
                                          "WHERE EXCHANGE = ? ORDER BY SYMBOL1, SYMBOL2"),
                           {exchange});
    std::vector<BenefitPair> pairs;
    while (q.next()) {
        // A NULL ratio is listed as 0.
        pairs.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toString(),
                         q.value(4).toDouble()});
    }
    return pairs;
}

std::optional<PairRefusal> saveBenefitPair(Con3& con, const PairEntry& entry)
{
    using Box = PairRefusal::Box;
    const QString symbol1 = entry.symbol1.trimmed();
    const QString symbol2 = entry.symbol2.trimmed();
    if (symbol1.isEmpty())
        return PairRefusal{Box::Symbol1, QStringLiteral("Symbol1 is Missing")};
    if (entry.lotRatio1.trimmed().isEmpty())
        return PairRefusal{Box::LotRatio1, QStringLiteral("Lot Ratio is Missing")};
    if (symbol2.isEmpty())
        return PairRefusal{Box::Symbol2, QStringLiteral("Symbol2 is Missing")};
    if (entry.lotRatio2.trimmed().isEmpty())
        return PairRefusal{Box::LotRatio2, QStringLiteral("Lot Ratio is Missing")};

    // Empty boxes have been reported by now, so a ratio refused below holds text that is not a
    // usable number.
    const ColumnFit fit(con, kTable);
    const QString wholeNumber = QStringLiteral("Lot Ratio must be a whole number greater than 0");
    const auto ratio1 = wholeRatio(fit, "LOTRATIO1", entry.lotRatio1);
    if (!ratio1)
        return PairRefusal{Box::LotRatio1, wholeNumber};
    const auto ratio2 = wholeRatio(fit, "LOTRATIO2", entry.lotRatio2);
    if (!ratio2)
        return PairRefusal{Box::LotRatio2, wholeNumber};
    if (const auto misfit = fit.textMisfit("SYMBOL1", symbol1))
        return PairRefusal{Box::Symbol1, misfit->heldText()};
    if (const auto misfit = fit.textMisfit("SYMBOL2", symbol2))
        return PairRefusal{Box::Symbol2, misfit->heldText()};
    // Compared after trimming and with case, so "abc" and "ABC" count as different symbols.
    if (symbol1 == symbol2)
        return PairRefusal{Box::Symbol2, QStringLiteral("Symbol1 and Symbol2 must be different")};

    Transaction tx(con);
    // Locked before the lookup, so that its answer still holds when the insert runs.
    con.lockExclusive(kTable);
    // The ratios take no part: with A - B stored at 1:2, both A - B at 1:3 and B - A at 2:1 are
    // refused.
    const bool stored = con.exists(
        QStringLiteral("SELECT 1 FROM MARGINBENMST WHERE EXCHANGE = ? AND ((SYMBOL1 = ? AND SYMBOL2 = ?) "
                       "OR (SYMBOL1 = ? AND SYMBOL2 = ?))"),
        {entry.exchange, symbol1, symbol2, symbol2, symbol1});
    if (stored)
        return PairRefusal{Box::Symbol1, QStringLiteral("The pair %1 - %2 is already stored for %3")
                                             .arg(symbol1, symbol2, entry.exchange)};
    con.exec(QStringLiteral("INSERT INTO MARGINBENMST (EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {entry.exchange, symbol1, *ratio1, symbol2, *ratio2});
    tx.commit();
    return std::nullopt;
}

qint64 deleteBenefitPair(Con3& con, const PairEntry& entry)
{
    // Uses numberIn rather than wholeRatio, so a row stored with a ratio such as 2.5 can still be
    // deleted.
    const auto ratio1 = numberIn(entry.lotRatio1);
    const auto ratio2 = numberIn(entry.lotRatio2);
    if (!ratio1 || !ratio2)
        return 0;
    Transaction tx(con);
    con.lockExclusive(kTable);
    // One arg call fills both %1 marks, and the bound values must keep the order of the columns in
    // the text.
    const QSqlQuery q = con.exec(
        QStringLiteral("DELETE FROM MARGINBENMST WHERE EXCHANGE = ? AND SYMBOL1 = ? AND LOTRATIO1 = %1 "
                       "AND SYMBOL2 = ? AND LOTRATIO2 = %1")
            .arg(con.numberParameter()),
        {entry.exchange, entry.symbol1.trimmed(), *ratio1, entry.symbol2.trimmed(), *ratio2});
    // Qt reports -1 here when the driver cannot tell the count.
    const qint64 deleted = q.numRowsAffected();
    tx.commit();
    return deleted;
}

} // namespace dailymargin
