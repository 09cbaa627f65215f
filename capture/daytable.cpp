#include "capture/daytable.h"

#include "foundation/con3.h"

#include <QRegularExpression>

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

DayTable::DayTable(Exchange exchange, const QDate& workDate) : m_exchange(exchange), m_workDate(workDate)
{
    if (!workDate.isValid())
        throw DbError(QStringLiteral("The working date is not set"));
    const QString name = capture::exchangeCode(exchange) + workDate.toString(QStringLiteral("ddMMyyyy"));
    static const QRegularExpression pattern(QStringLiteral("^(MCX|NCDEX|TAVRO)[0-9]{8}$"));
    if (!pattern.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid day's table name %1").arg(name));
    m_name = Con3::checkedIdentifier(name);
}

QString DayTable::sql(QStringView text) const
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
