#include "foundation/linetext.h"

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
    scratch = QString::fromLatin1(line).toUtf8();
    return scratch;
}
