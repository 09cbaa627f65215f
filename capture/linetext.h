#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text of a line of a trade file. Files come as UTF-8 or in a single-byte
// code page; a line that is not valid UTF-8 is read as Latin-1, so that no
// character is lost.
namespace capture {

QString lineText(QByteArrayView line);
// The line as UTF-8: the line itself when it is already, else a copy made in `scratch`.
QByteArrayView lineAsUtf8(QByteArrayView line, QByteArray& scratch);

} // namespace capture
