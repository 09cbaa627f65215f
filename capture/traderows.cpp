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

TradeRows::TradeRows(Exchange exchange, const QString& table)
    : m_exchange(exchange), m_name(Con3::checkedTableName(table))
{
}

QString TradeRows::sql(QStringView text) const
{
    static const QString token = QStringLiteral("{day}");
    QString out;
    out.reserve(text.size() + 32);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token, from)) {
        out += text.mid(from, at - from);
        out += m_name;
        from = at + token.size();
    }
    out += text.mid(from);
    return out;
}

} // namespace capture
