#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

// The exchanges' MG13 client-margin lines as the generators write them, in
// the layouts the desk's MG13 import reads: the new MCX layout (a "10" header
// record, then a "30" record per client: SPAN, exposure and their total) and
// the NCDEX layout (a line per client: total, SPAN and MTM).
namespace gensupport {

// A comma line of `count` fields, the given ones set.
inline QString lineOf(int count, std::initializer_list<std::pair<int, QString>> set)
{
    QStringList f(count);
    for (const auto& [at, text] : set)
        f[at] = text;
    return f.join(QLatin1Char(','));
}

inline QString rupees(double v)
{
    return QString::number(v, 'f', 2);
}

inline QString mcxMg13Header(const QDate& date, const QString& member)
{
    return lineOf(13, {{0, QStringLiteral("10")}, {1, date.toString(QStringLiteral("ddMMyyyy"))}, {2, member},
                       {3, QStringLiteral("MG13")}});
}

inline QString mcxMg13Line(const QDate& date, const QString& member, const QString& client, double span,
                           double exposure)
{
    return lineOf(13, {{0, QStringLiteral("30")}, {1, date.toString(QStringLiteral("ddMMyyyy"))}, {2, member},
                       {3, client}, {4, rupees(span)}, {5, rupees(0)}, {6, rupees(exposure)}, {9, rupees(0)},
                       {12, rupees(span + exposure)}});
}

inline QString ncdexMg13Line(const QDate& date, const QString& client, double span, double exposure, double mtm)
{
    return lineOf(6, {{0, date.toString(QStringLiteral("dd-MM-yyyy"))}, {1, client}, {2, rupees(span + exposure)},
                      {3, QStringLiteral("-")}, {4, rupees(span)}, {5, rupees(mtm)}});
}

} // namespace gensupport
