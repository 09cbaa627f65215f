/*
 * Turns statement templates into SQL for one table of trade rows, so that the same text serves a
 * table with copy flags and one the run made itself. The kind chosen at construction decides both
 * the flag a new row gets and the condition that picks uncopied rows, and the two must agree.
 */
#include "capture/traderows.h"

#include "foundation/con3.h"

namespace capture {

QString exchangeCode(Exchange exchange)
{
    switch (exchange) {
    case Exchange::Mcx: return QStringLiteral("MCX");
    case Exchange::Ncdex: return QStringLiteral("NCDEX");
    case Exchange::Tavro: return QStringLiteral("TAVRO");
    }
    return {};
}

TradeRows::TradeRows(Exchange exchange, const QString& table, Kind kind)
    : m_exchange(exchange), m_name(Con3::checkedTableName(table)), m_kind(kind)
{
}

QString TradeRows::flagWhenAdded() const
{
    // These are SQL literals with their quotes, to be written into the statement text; bound as a
    // parameter, the quotes would be stored too.
    return m_kind == Kind::MadeByThisRun ? QStringLiteral("'Y'") : QStringLiteral("NULL");
}

QString TradeRows::sql(QStringView text) const
{
    static const QString day = QStringLiteral("{day}");
    static const QString uncopied = QStringLiteral("{uncopied}");
    // "1 = 1" picks every row yet leaves a condition in place, so a template can go on with AND
    // for either kind.
    const QString condition =
        m_kind == Kind::MadeByThisRun ? QStringLiteral("1 = 1") : QStringLiteral("d.IMP_FLAG IS NULL");
    QString out;
    out.reserve(text.size() + 32);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(u'{'); at >= 0; at = text.indexOf(u'{', from)) {
        out += text.mid(from, at - from);
        if (text.mid(at).startsWith(day)) {
            out += m_name;
            from = at + day.size();
        } else if (text.mid(at).startsWith(uncopied)) {
            out += condition;
            from = at + uncopied.size();
        } else {
            // Some other brace: it is copied as it is and the search goes on one character later.
            out += u'{';
            from = at + 1;
        }
    }
    out += text.mid(from);
    return out;
}

} // namespace capture
