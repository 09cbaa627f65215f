/*
 * Loads the brokerage slabs of one client code, type and exchange as display text, and writes
 * edited slabs back. Text travels from loadSlabs to the caller and returns through slabValues,
 * which turns it into typed, rounded values or stops at the first problem with the row and column
 * to point at. checkSlabs and saveSlabs share that step, so a check and a save refuse the same
 * input. Saving starts its transaction after the checks pass, and a slab's row id decides between
 * insert and update.
 */
#include "masters/brokerageslabs.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QLocale>
#include <QSqlQuery>

namespace masters {

// A text outside the three known ones keeps the code held before: with "DL" as previous, an
// unknown text still gives "DL".
QString brokTypeCode(const QString& typeText, const QString& previous)
{
    if (typeText == QLatin1String("Normal"))
        return QStringLiteral("NN");
    if (typeText == QLatin1String("Delivery"))
        return QStringLiteral("DL");
    if (typeText == QLatin1String("Same Day"))
        return QStringLiteral("SD");
    return previous;
}

namespace {

// NULL becomes empty text rather than zero, and slabValues turns empty text back into NULL. With 6
// decimals, 1.5 reads "1.500000".
QString figure(const QVariant& v, int decimals)
{
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', decimals);
}

QString dateText(const QVariant& v)
{
    const QDate d = Con3::toDate(v);
    return d.isValid() ? dates::toDmy(d) : QString();
}

// The position is the column number used in refusals: 1 and 2 for the dates, 4 for the type, 5 to
// 7 for the figures. Reordering this list would name the wrong column.
const char* const kHeadings[] = {"", "Slab Date From", "Slab Date To", "Symbol", "Brok Type", "Fixed Brok (%)",
                                 "Min. Brok (Rs.)", "Expiry Brok (%)"};

// A slab's values in the order of the insert, checked and rounded.
struct SlabValues {
    QVariant from, to, brokType, fixedBrok, fixMin, optionExpiry;
};

} // namespace

StoredSlabs loadSlabs(Con3& con, const SlabKey& key)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT ROW_ID, SLBFROM, SLBTO, SLB_SYMBOL, BROKTYPE, FIXEDBROK, FIXMIN, "
                                          "OPTIONEXPIRY, SLB_SIDEFLAG FROM COBROKSLAB "
                                          "WHERE SLB_CLIENTCD = ? AND SLB_BROKTYPE = ? AND EXCHANGE = ? ORDER BY ROW_ID"),
                           {key.code, key.typeCode, key.exchange});
    StoredSlabs stored;
    while (q.next()) {
        // The side flag is taken from the slab with the lowest ROW_ID; with no slabs it stays
        // empty.
        if (stored.slabs.empty())
            stored.sideFlag = q.value(8).toString();
        // The values follow the order of the Slab fields, and the numbers are positions in the
        // SELECT list, so a change to either has to be made in both places.
        stored.slabs.push_back({q.value(0), dateText(q.value(1)), dateText(q.value(2)), q.value(3).toString(),
                                q.value(4).toString(), figure(q.value(5), 6), figure(q.value(6), 2),
                                figure(q.value(7), 6)});
    }
    return stored;
}

bool startsAfter(const QString& from, const QString& aboveTo)
{
    // An empty or unreadable end above sets no bound, so the answer is true. Otherwise the start
    // must be a readable date strictly later: after an end on the 15th, the 15th fails and the
    // 16th passes.
    const auto last = dates::fromDmy(aboveTo);
    if (!last)
        return true;
    const auto first = dates::fromDmy(from);
    return first && *first > *last;
}

namespace {

// The values of every slab as they are written, or the first refusal.
std::optional<SlabRefusal> slabValues(Con3& con, const SlabSave& save, const std::vector<Slab>& slabs,
                                      std::vector<SlabValues>& values)
{
    const QHash<QString, ColumnLimits> limits = changedLimits(con, QStringLiteral("COBROKSLAB"));
    // Slabs count from 0 in the code and from 1 in the message, so slab 0 is reported as "Row 1".
    const auto refuse = [](int slab, int column, const QString& problem) {
        return SlabRefusal{slab, column,
                           QStringLiteral("Row %1, %2: %3").arg(slab + 1).arg(QLatin1String(kHeadings[column]), problem)};
    };
    const auto textFit = [&](const QString& column, const QString& text) {
        const auto m = textMisfit(limits.value(column), column, text);
        return m ? std::optional<QString>(m->text()) : std::nullopt;
    };
    // These three texts are the same for the whole save, so they are checked once. Their refusal
    // carries slab -1, as no single row is at fault.
    for (const auto& [column, text] : {std::pair{QStringLiteral("SLB_CLIENTCD"), save.key.code},
                                       std::pair{QStringLiteral("EXCHANGE"), save.key.exchange},
                                       std::pair{QStringLiteral("SLB_INSTRUMENT"), save.instrument}}) {
        if (const auto problem = textFit(column, text))
            return SlabRefusal{-1, 0, *problem};
    }

    values.clear();
    for (int i = 0; i < int(slabs.size()); ++i) {
        const Slab& s = slabs[std::size_t(i)];
        SlabValues v;
        // Pointer arrays let one loop serve both dates, with d = 0 for column 1 and d = 1 for
        // column 2.
        QVariant* dates[] = {&v.from, &v.to};
        const QString* dateTexts[] = {&s.from, &s.to};
        for (int d = 0; d < 2; ++d) {
            // An empty date is allowed and becomes a typed null, which is stored as NULL.
            if (dateTexts[d]->isEmpty()) {
                *dates[d] = QVariant(QMetaType::fromType<QDate>());
                continue;
            }
            const auto date = dates::fromDmy(*dateTexts[d]);
            if (!date)
                return refuse(i, 1 + d, QStringLiteral("\"%1\" is not a date (dd-mm-yyyy)").arg(*dateTexts[d]));
            *dates[d] = *date;
        }
        if (const auto problem = textFit(QStringLiteral("BROKTYPE"), s.brokType))
            return refuse(i, 4, *problem);
        v.brokType = s.brokType;
        // The order here must match the targets below and the headings from column 5 on: f = 2 is
        // OPTIONEXPIRY, column 7.
        const std::pair<const QString*, const char*> figures[] = {
            {&s.fixedBrok, "FIXEDBROK"}, {&s.fixMin, "FIXMIN"}, {&s.optionExpiry, "OPTIONEXPIRY"}};
        QVariant* targets[] = {&v.fixedBrok, &v.fixMin, &v.optionExpiry};
        for (int f = 0; f < 3; ++f) {
            const QString text = figures[f].first->trimmed();
            if (text.isEmpty()) {
                *targets[f] = QVariant(QMetaType::fromType<double>());
                continue;
            }
            bool ok = false;
            // The C locale reads "2.5" with a decimal point whatever the desktop's regional
            // settings.
            const double number = QLocale::c().toDouble(text, &ok);
            if (!ok)
                return refuse(i, 5 + f, QStringLiteral("\"%1\" is not a number").arg(text));
            const QString column = QLatin1String(figures[f].second);
            // The typed number is held against the column's limits first, then rounded to the
            // column's scale.
            if (const auto m = numberMisfit(limits.value(column), column, number))
                return refuse(i, 5 + f, m->text());
            *targets[f] = roundedToScale(limits.value(column), number);
        }
        // One entry is added per slab in the same order, which lets saveSlabs pair values[i] with
        // slabs[i].
        values.push_back(v);
    }
    return std::nullopt;
}

} // namespace

std::optional<SlabRefusal> checkSlabs(Con3& con, const SlabSave& save, const std::vector<Slab>& slabs)
{
    // The converted values are dropped; only the refusal matters, and nothing is written.
    std::vector<SlabValues> values;
    return slabValues(con, save, slabs, values);
}

std::optional<SlabRefusal> saveSlabs(Con3& con, const SlabSave& save, const std::vector<Slab>& slabs)
{
    std::vector<SlabValues> values;
    if (auto refusal = slabValues(con, save, slabs, values))
        return refusal;

    // An empty side flag is stored as NULL, and the slab-id flag is either "S" or NULL, never
    // empty text.
    const QVariant side = save.sideFlag.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(save.sideFlag);
    const QVariant flag = save.slabId ? QVariant(QStringLiteral("S")) : QVariant(QMetaType::fromType<QString>());
    // One transaction spans all the slabs, and the commit is reached only when each of them has
    // been written.
    Transaction tx(con);
    for (std::size_t i = 0; i < slabs.size(); ++i) {
        const SlabValues& v = values[i];
        // A null row id marks a slab that was not loaded from the table, so it is inserted.
        if (slabs[i].rowId.isNull()) {
            con.exec(QStringLiteral("INSERT INTO COBROKSLAB (SLBFROM, SLBTO, SLB_CLIENTCD, SLB_BROKTYPE, SLB_SIDEFLAG, "
                                    "FIXEDBROK, FIXMIN, OPTIONEXPIRY, EXCHANGE, SLB_INSTRUMENT, BROKTYPE, SLABIDFLAG) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {v.from, v.to, save.key.code, save.key.typeCode, side, v.fixedBrok, v.fixMin, v.optionExpiry,
                      save.key.exchange, save.instrument, v.brokType, flag});
            continue;
        }
        // The update leaves client code, slab type and exchange alone, so a stored slab stays
        // under the key it was loaded with.
        const qint64 changed = con.execCounted(
            QStringLiteral("UPDATE COBROKSLAB SET SLBFROM = ?, SLBTO = ?, SLB_SIDEFLAG = ?, FIXEDBROK = ?, FIXMIN = ?, "
                           "OPTIONEXPIRY = ?, SLB_INSTRUMENT = ?, BROKTYPE = ?, SLABIDFLAG = ? WHERE ROW_ID = ?"),
            {v.from, v.to, side, v.fixedBrok, v.fixMin, v.optionExpiry, save.instrument, v.brokType, flag,
             slabs[i].rowId});
        // Throwing here skips the commit, so slabs written earlier in the loop are not committed
        // on their own.
        if (changed == 0)
            throw DbError(QStringLiteral("The slab of row %1 is no longer stored: load the slabs again").arg(i + 1));
    }
    tx.commit();
    return std::nullopt;
}

} // namespace masters
