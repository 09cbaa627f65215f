/*
 * Reads the pick lists from the database and narrows them in memory. readLookup chooses the query
 * for a kind and hands the rows to a LookupList, which works out one search key per row when it is
 * built. From then on matching() compares the typed text with those keys and copies the rows that
 * fit, without another query. The full list stays unchanged, so each search starts from all the
 * rows again.
 */
#include "masters/lookups.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QSqlQuery>

namespace masters {

LookupList::LookupList(QStringList headings, GridRows rows, int searchColumn, int searchFrom)
    : m_headings(std::move(headings))
    , m_rows(std::move(rows))
    , m_searchColumn(searchColumn)
{
    const int n = m_rows.rowCount();
    m_keys.reserve(std::size_t(n));
    m_null.reserve(std::size_t(n));
    for (int r = 0; r < n; ++r) {
        // Emptiness is judged on the whole text, the key on the part after searchFrom. With
        // searchFrom 6, "FUTCOMGOLD" gets the key "GOLD", so "GO" finds it and "FUT" does not. A
        // text shorter than that gets an empty key, which no typed letter matches. Both vectors
        // get one entry per row and share the row's index.
        const QString text = m_rows.at(r, searchColumn).toString();
        m_null.push_back(text.isEmpty());
        m_keys.push_back(text.mid(searchFrom));
    }
}

GridRows LookupList::matching(const QString& text) const
{
    GridRows kept;
    kept.columns = m_rows.columns;
    const auto begin = m_rows.values.begin();
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (m_null[std::size_t(r)] || !m_keys[std::size_t(r)].startsWith(text, Qt::CaseSensitive))
            continue;
        // The cells lie in one flat vector, row after row: in a list of five columns, row 2 is
        // values 10 to 14.
        const auto first = begin + std::ptrdiff_t(r) * m_rows.columns;
        kept.values.insert(kept.values.end(), first, first + m_rows.columns);
    }
    return kept;
}

namespace {

LookupList listOf(Con3& con, const QString& sql, const QVariantList& params, const QStringList& headings,
                  int searchColumn, int searchFrom = 0)
{
    // The number of headings is also the number of columns read, so a heading list and its SELECT
    // must be changed together.
    QSqlQuery q = con.exec(sql, params);
    return LookupList(headings, readGridRows(q, int(headings.size())), searchColumn, searchFrom);
}

LookupList contracts(Con3& con, const LookupInputs& inputs)
{
    // The fixed condition leaves out contracts without an exchange and lets each limit below be
    // added with a plain AND. Values must join params in the order of their placeholders.
    QString sql = QStringLiteral("SELECT CONTNAME FROM COCONTRACTS WHERE EXCHANGE IS NOT NULL");
    QVariantList params;
    if (!inputs.exchange.isEmpty()) {
        sql += QStringLiteral(" AND EXCHANGE = ?");
        params << inputs.exchange;
    }
    if (!inputs.expiryFrom.isEmpty()) {
        const auto from = dates::fromDmy(inputs.expiryFrom);
        if (!from)
            throw DbError(QStringLiteral("%1 is not a date").arg(inputs.expiryFrom));
        // A contract whose EXPIRYDATE is NULL fails this comparison, so it is listed only when no
        // expiry is given.
        sql += QStringLiteral(" AND EXPIRYDATE >= ") + con.dateParameter();
        params << *from;
    }
    // The search runs from the symbol on, past the 6-character instrument type.
    return listOf(con, sql, params, {QStringLiteral("CONTNAME")}, 0, 6);
}

// The instrument list shows its expiry as dd-mm-yyyy and the multiplier with four decimals.
LookupList instruments(Con3& con)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT NULL, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COMULTIPLIER, PRICEUNIT, "
                                          "DELVUNIT, MKTLOT FROM COCONTRACTS"));
    GridRows rows = readGridRows(q, 8);
    for (int r = 0; r < rows.rowCount(); ++r) {
        // The cells are rewritten in place by position: expiry is column 3 and the multiplier
        // column 4 of the eight selected, so row 2 has them at 19 and 20. A date that cannot be
        // read becomes an empty cell. A multiplier of 0.5 becomes "0.5000", and a NULL stays NULL.
        QVariant& expiry = rows.values[std::size_t(r) * 8 + 3];
        const QDate date = Con3::toDate(expiry);
        expiry = date.isValid() ? QVariant(dates::toDmy(date)) : QVariant();
        QVariant& multiplier = rows.values[std::size_t(r) * 8 + 4];
        if (!multiplier.isNull())
            multiplier = QString::number(multiplier.toDouble(), 'f', 4);
    }
    return LookupList({QStringLiteral(" "), QStringLiteral("Instrument"), QStringLiteral("Symbol"),
                       QStringLiteral("Exp. Date"), QStringLiteral("Multiplier"), QStringLiteral("UnitPrice"),
                       QStringLiteral("DelvLot"), QStringLiteral("UM")},
                      std::move(rows), 2, 0);
}

} // namespace

LookupList readLookup(Con3& con, LookupKind kind, const LookupInputs& inputs)
{
    switch (kind) {
    case LookupKind::Client:
        return listOf(con,
                      QStringLiteral("SELECT NULL, PAR_NAME, PAR_CODE, GROUPCLIENT, GROUPCODE FROM PARTYMST"), {},
                      {QStringLiteral(" "), QStringLiteral("Account Description"), QStringLiteral("A/c Code"),
                       QStringLiteral("GROUPCLIENT"), QStringLiteral("Account Group")},
                      1);
    case LookupKind::Contract:
        return contracts(con, inputs);
    case LookupKind::Instrument:
        return instruments(con);
    case LookupKind::Branch:
        return listOf(con, QStringLiteral("SELECT NULL, CODE, NAME, ACTIVE FROM BRANCHMST"), {},
                      {QStringLiteral(" "), QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("ACTIVE")},
                      1);
    case LookupKind::Symbol:
        // One symbol can have many contracts, hence DISTINCT. There is no blank column here, so
        // the search column is 0.
        return listOf(con, QStringLiteral("SELECT DISTINCT SYMBOL FROM COCONTRACTS"), {}, {QStringLiteral("SYMBOL")}, 0);
    }
    return {};
}

} // namespace masters
