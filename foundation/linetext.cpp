/*
 * Decodes bytes from files into text and makes messages fit to show. Decoding tries UTF-8 for the
 * whole input and falls back to Latin-1, which has a character for every byte and so cannot fail.
 */
#include "foundation/linetext.h"

#include <algorithm>

QString lineText(QByteArrayView line)
{
    if (line.isValidUtf8())
        return QString::fromUtf8(line);
    return QString::fromLatin1(line);
}

QByteArrayView lineAsUtf8(QByteArrayView line, QByteArray& scratch)
{
    if (line.isValidUtf8())
        return line;
    // The view returned then points into scratch, which has to outlive it unchanged.
    scratch = QString::fromLatin1(line).toUtf8();
    return scratch;
}

namespace {

bool unreadable(QChar c)
{
    if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
        return false;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    // Each UTF-16 unit is judged alone, so a character outside the basic plane, such as an emoji,
    // counts as unreadable.
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return c == QChar::ReplacementCharacter;
    }
}

} // namespace

QString readableText(const QString& text)
{
    constexpr qsizetype kLineLength = 200;
    constexpr int kLines = 40;
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), kLineLength * kLines));
    qsizetype i = 0;
    qsizetype lineStart = 0;
    int lines = 1;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            const QStringView quoted = close < 0 ? QStringView() : QStringView(text).mid(i + 1, close - i - 1);
            // The replacement takes the quotes with it. A readable or unclosed quotation goes on
            // character by character.
            if (close >= 0 && std::any_of(quoted.begin(), quoted.end(), unreadable)) {
                out += QStringLiteral("(unreadable bytes)");
                i = close + 1;
                continue;
            }
        }
        if (c == QLatin1Char('\n')) {
            if (++lines > kLines) {
                out += QStringLiteral("\n...");
                break;
            }
            out += c;
            lineStart = out.size();
        } else if (out.size() - lineStart < kLineLength) {
            if (!unreadable(c))
                out += c;
            else if (!out.endsWith(QLatin1Char('?')))
                out += QLatin1Char('?');
        } else if (out.size() - lineStart == kLineLength) {
            // The dots take the line past 200, so its remaining characters match no branch and are
            // dropped until the next line break.
            out += QStringLiteral("...");
        }
        ++i;
    }
    return out;
}
