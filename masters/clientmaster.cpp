/*
 * Checks, stores, reads and filters clients. A save turns the typed texts into column values
 * through one table of boxes, which the check and the write both walk, so what is checked is what
 * gets stored. The write then inserts or updates under the lock shared with the other steps that
 * add codes. For the list, rows are read once and ClientList narrows them in memory, without going
 * back to the database as the search text changes.
 */
#include "masters/clientmaster.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QLocale>
#include <QSqlQuery>

namespace masters {

namespace {

using Box = ClientRefusal::Box;

// A number as typed: blanks around it allowed, nothing else.
std::optional<double> typedNumber(const QString& text)
{
    // The C locale makes the decimal sign a point whatever the desktop's settings, so "1.5" reads
    // the same on each desk.
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A stored number as a box shows it: no exponent, no trailing zeros.
QString numberText(const QVariant& value)
{
    if (value.isNull())
        return {};
    // The fixed format always has a decimal point, which stops the trimming of zeros: 100 gives
    // "100.000000000", then "100.", then "100", and 2.5 gives "2.5".
    QString text = QString::number(value.toDouble(), 'f', 9);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative such as -0.0000000001 rounds to "-0.000000000" and is trimmed to "-0", which
    // is shown without its sign.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Ties a box to its column and to the label used in messages. The order of the table decides which
// misfit is reported first, and a box missing from it would be neither checked nor stored.
struct BoxColumn {
    Box box;
    const char* label;
    const char* column;
};

// The boxes in the screen's order, with the labels the messages name them by.
const BoxColumn kBoxes[] = {
    {Box::Code, "CLIENT CODE", "PAR_CODE"},        {Box::Status, "STATUS", "STATUS"},
    {Box::Name, "CLIENT NAME", "PAR_NAME"},        {Box::Branch, "BRANCH", "BRANCHIND"},
    {Box::SubBranch, "SUB-BRANCH", "SUBBRANCHIND"}, {Box::Group, "GROUP CLIENT", "GROUPCLIENT"},
    {Box::Email, "EMAIL ID", "EMAILNO"},           {Box::Mobile, "MOBILE NO", "MOBILENOS"},
    {Box::Limit, "Margin Exceed Limit", "LIMIT_PER"}, {Box::Exposure, "Exposure Margin %", "EXPOMGN_PER"},
    {Box::Charge, "TRX. Charg. %", "TRX_PER"},
};

// The value a box stores: texts as typed (the code in capitals), the
// percentages as numbers, an empty box as NULL.
QVariant storedValue(const ClientEntry& e, Box box)
{
    // Empty boxes become NULLs that still carry a type, so a statement can bind them and the
    // caller can tell them apart with isNull().
    const auto text = [](const QString& t) { return t.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t); };
    // A text that is no number also gives NULL here. That does not pass unnoticed for the limit
    // and the exposure margin, because checkClient refuses such texts before it asks for their
    // stored values.
    const auto number = [](const QString& t) {
        const auto v = typedNumber(t);
        return t.isEmpty() || !v ? QVariant(QMetaType::fromType<double>()) : QVariant(*v);
    };
    switch (box) {
    case Box::Code: return text(e.code.toUpper());
    case Box::Status: return text(e.status);
    case Box::Name: return text(e.name);
    case Box::Branch: return text(e.branch);
    case Box::SubBranch: return text(e.subBranch);
    case Box::Group: return text(e.group);
    case Box::Email: return text(e.email);
    case Box::Mobile: return text(e.mobile);
    case Box::Limit: return number(e.limit);
    case Box::Exposure: return number(e.exposure);
    case Box::Charge:
        // Read as the number the text begins with: "abc" is 0, "1.5x" 1.5.
        return e.charge.isEmpty() ? QVariant(QMetaType::fromType<double>()) : QVariant(leadingNumber(e.charge));
    }
    return {};
}

} // namespace

// Stops at the first problem, so the user sees one message at a time. The presence and number
// checks must come before the column checks, which skip NULL values and would let a missing name
// through.
std::optional<ClientRefusal> checkClient(Con3& con, const ClientEntry& entry)
{
    if (entry.code.isEmpty())
        return ClientRefusal{Box::Code, QStringLiteral("Code is Missing")};
    if (entry.name.isEmpty())
        return ClientRefusal{Box::Name, QStringLiteral("Client Name is Missing")};
    if (entry.branch.isEmpty())
        return ClientRefusal{Box::Branch, QStringLiteral("Branch is Missing")};
    if (!entry.limit.isEmpty() && !typedNumber(entry.limit))
        return ClientRefusal{Box::Limit, QStringLiteral("Margin Exceed Limit must be Numeric")};
    if (!entry.exposure.isEmpty() && !typedNumber(entry.exposure))
        return ClientRefusal{Box::Exposure, QStringLiteral("Exposure Margin % must be Numeric")};

    // SQLite would keep a value its column cannot hold; the rest of the desk
    // (and a PostgreSQL desk sharing the clients) could not.
    const QHash<QString, ColumnLimits> limits = changedLimits(con, QStringLiteral("PARTYMST"));
    for (const BoxColumn& b : kBoxes) {
        const QVariant value = storedValue(entry, b.box);
        if (value.isNull())
            continue;
        const QString column = QLatin1String(b.column);
        const ColumnLimits l = limits.value(column);
        // The type of the stored value picks the test: texts are measured by width, numbers by the
        // digits the column can hold.
        const auto misfit = value.typeId() == QMetaType::QString ? textMisfit(l, column, value.toString())
                                                                 : numberMisfit(l, column, value.toDouble());
        if (misfit)
            return ClientRefusal{b.box, QStringLiteral("%1: %2").arg(QLatin1String(b.label), misfit->text())};
    }
    return std::nullopt;
}

// Returns early with the refusal when the check fails, before any transaction is opened. The
// values are prepared before the lock is taken, which keeps the time other desks wait short.
ClientSaveResult saveClient(Con3& con, const ClientEntry& entry)
{
    ClientSaveResult result;
    result.refusal = checkClient(con, entry);
    if (result.refusal)
        return result;

    const QHash<QString, ColumnLimits> limits = changedLimits(con, QStringLiteral("PARTYMST"));
    QStringList columns;
    QVariantList values;
    for (const BoxColumn& b : kBoxes) {
        // The code is the key: the insert adds it separately as the first column, and the update
        // uses it in the WHERE clause and never changes it.
        if (b.box == Box::Code)
            continue;
        QVariant v = storedValue(entry, b.box);
        // Rounded here so that the stored figure has no more decimals than the column declares,
        // whatever the database would keep. With a scale of 2, 1.256 is stored as 1.26.
        if (!v.isNull() && v.typeId() == QMetaType::Double)
            v = roundedToScale(limits.value(QLatin1String(b.column)), v.toDouble());
        columns << QLatin1String(b.column);
        values << v;
    }
    columns << QStringLiteral("GROUPLEVEL1");
    values << kSundryDebtors;
    const QString code = entry.code.toUpper();

    Transaction tx(con);
    // The refresh cycle adds codes under the same lock: one of the two adds a code.
    con.lockExclusive(kNewClientsLock);
    // The test must follow the lock. Otherwise another desk could add the code between this test
    // and the insert below.
    result.added = !con.exists(QStringLiteral("SELECT 1 FROM PARTYMST WHERE PAR_CODE = ?"), {code});
    if (result.added) {
        // One mark more than the listed columns, for PAR_CODE in front: ten boxes and GROUPLEVEL1
        // make 11 columns and 12 marks. The bound values follow the same order, with the code
        // first.
        QStringList marks(columns.size() + 1, QStringLiteral("?"));
        con.exec(QStringLiteral("INSERT INTO PARTYMST (PAR_CODE, %1) VALUES (%2)")
                     .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                 QVariantList{code} + values);
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        // Here the code is bound last, because its mark stands in the WHERE clause after the
        // assignments.
        con.exec(QStringLiteral("UPDATE PARTYMST SET %1 WHERE PAR_CODE = ?").arg(sets.join(QStringLiteral(", "))),
                 values + QVariantList{code});
    }
    tx.commit();
    return result;
}

std::optional<ClientRecord> loadClient(Con3& con, const QString& code)
{
    // The values below are taken by position, so a column added or moved in this SELECT needs its
    // index changed there too.
    QSqlQuery q = con.exec(QStringLiteral("SELECT PAR_NAME, BRANCHIND, GROUPCLIENT, EMAILNO, MOBILENOS, LIMIT_PER, "
                                          "EXPOMGN_PER, STATUS, TRX_PER, SUBBRANCHIND FROM PARTYMST WHERE PAR_CODE = ?"),
                           {code.toUpper()});
    if (!q.next())
        return std::nullopt;
    ClientRecord r;
    r.name = q.value(0).toString();
    r.branch = q.value(1).toString();
    r.group = q.value(2).toString();
    r.email = q.value(3).toString();
    r.mobile = q.value(4).toString();
    r.limit = numberText(q.value(5));
    r.exposure = numberText(q.value(6));
    r.status = q.value(7).toString();
    r.charge = numberText(q.value(8));
    r.subBranch = q.value(9).toString();
    return r;
}

GridRows readClientList(Con3& con)
{
    // The column order must match ClientList::Column, by which the list finds its values.
    QSqlQuery q = con.exec(QStringLiteral("SELECT PAR_CODE, PAR_NAME, BRANCHIND, GROUPCLIENT, MOBILENOS, EMAILNO, "
                                          "STATUS, SUBBRANCHIND FROM PARTYMST WHERE PAR_CODE IS NOT NULL"));
    return readGridRows(q, ClientList::ColumnCount);
}

ClientList::ClientList(GridRows rows)
    : m_rows(std::move(rows))
{
    // The three upper-cased vectors run parallel to the rows, entry r belonging to row r. They are
    // filled once here, so a search need not convert each name again. `rows` has been moved from
    // by now, hence the use of m_rows.
    const int n = m_rows.rowCount();
    m_names.reserve(std::size_t(n));
    m_branches.reserve(std::size_t(n));
    m_subBranches.reserve(std::size_t(n));
    for (int r = 0; r < n; ++r) {
        m_names.push_back(m_rows.at(r, Name).toString().toUpper());
        m_branches.push_back(m_rows.at(r, Branch).toString().toUpper());
        m_subBranches.push_back(m_rows.at(r, SubBranch).toString().toUpper());
    }
}

GridRows ClientList::matching(ClientFilter filter, const QString& search) const
{
    if (search.isEmpty() || filter == ClientFilter::All)
        return m_rows;
    // Both sides of the comparison are upper-cased, so "ab" finds "Abc". It is a prefix test: "bc"
    // does not find it.
    const QString prefix = search.toUpper();
    // An empty text is a NULL here, as the back office's database made it.
    const auto empty = [this](int row, int column) { return m_rows.at(row, column).toString().isEmpty(); };
    const auto keep = [&](int row) {
        switch (filter) {
        case ClientFilter::WithoutBranch: return empty(row, Branch);
        case ClientFilter::WithoutGroup: return empty(row, Group);
        case ClientFilter::WithoutSubBranch: return empty(row, SubBranch);
        case ClientFilter::Branch: return m_branches[std::size_t(row)].startsWith(prefix);
        case ClientFilter::SubBranch: return m_subBranches[std::size_t(row)].startsWith(prefix);
        case ClientFilter::ClientName: return m_names[std::size_t(row)].startsWith(prefix);
        case ClientFilter::All: break;
        }
        return true;
    };
    GridRows kept;
    kept.columns = m_rows.columns;
    // The values lie in one flat sequence, row after row. With 8 columns, row 3 starts at 24 and
    // its values run up to index 31, which are copied as one block.
    const auto begin = m_rows.values.begin();
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (keep(r)) {
            const auto first = begin + std::ptrdiff_t(r) * m_rows.columns;
            kept.values.insert(kept.values.end(), first, first + m_rows.columns);
        }
    }
    return kept;
}

} // namespace masters
