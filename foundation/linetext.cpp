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

TextStart textStartOf(QByteArrayView fileStart)
{
    if (fileStart.startsWith("\xEF\xBB\xBF"))
        return TextStart::Utf8Mark;
    if (fileStart.startsWith("\xFF\xFE") || fileStart.startsWith("\xFE\xFF"))
        return TextStart::Utf16Mark;
    return TextStart::Plain;
}
