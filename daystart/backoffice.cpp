/*
 * Settles which connection reads the back office's tables and how they are named on it. The
 * constructor asks the desk's connection first and opens its own only when the desk cannot reach
 * the link. Names from table() carry the prefix found then, so they belong in statements run on
 * reader().
 */
#include "daystart/backoffice.h"

#include "foundation/con3.h"

namespace daystart {

namespace {
const QLatin1String kBackOfficeOwner("SYSADM");
}

BackOfficeLink::BackOfficeLink(Con3& desk, const QString& comLink, const QString& iniPath)
{
    const QString name = comLink.trimmed();
    if (name.isEmpty())
        throw DbError(QStringLiteral("No back-office link is set (Backoffice Link Name in the parameters)"));
    Con3::checkedIdentifier(name);
    const auto settings = ConnectionSettings::backOfficeLink(name, desk.settings(), iniPath);
    if (!settings)
        throw DbError(QStringLiteral("The back-office link %1 is not among the back-office connections of the "
                                     "local settings")
                          .arg(name));
    // `m_own` stays null on this path, which is what sharesDeskConnection() tests. The desk
    // connection must then outlive the link.
    if (const auto prefix = desk.reachLink(name, *settings)) {
        m_reader = &desk;
        m_prefix = *prefix;
        return;
    }
    m_own = std::make_unique<Con3>();
    try {
        m_own->open(*settings);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("The back-office link %1 cannot be reached: %2").arg(name, e.message()));
    }
    // `m_prefix` stays empty here, so tables of SYSADM go by their bare names.
    m_reader = m_own.get();
}

BackOfficeLink::~BackOfficeLink() = default;

QString BackOfficeLink::table(const QString& owner, const QString& table) const
{
    Con3::checkedIdentifier(table);
    if (Con3::checkedIdentifier(owner.trimmed()).compare(kBackOfficeOwner, Qt::CaseInsensitive) == 0)
        return m_prefix + table;
    return m_reader->schemaPrefix(owner.trimmed(), m_prefix) + table;
}

// "A1, B2,,C3" gives "A1", " B2" and "C3"; empty text gives an empty list.
QStringList IgnoredCodes(const QString& text)
{
    QStringList codes;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        if (!piece.isEmpty())
            codes << piece;
    }
    return codes;
}

} // namespace daystart
