#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text of a line (or a field) of a file the desk reads. Files come as
// UTF-8 or in a single-byte code page; text that is not valid UTF-8 is read
// as Latin-1, so that no character is lost. The machine's locale plays no part.
QString lineText(QByteArrayView line);
// The line as UTF-8: the line itself when it is already, else a copy made in `scratch`.
QByteArrayView lineAsUtf8(QByteArrayView line, QByteArray& scratch);

// A message made fit to show: a file's unreadable bytes never reach a box.
// A quoted part ("...") holding characters no one can read (controls other
// than line ends and tabs, undecodable bytes) becomes "(unreadable bytes)",
// any other such character "?"; a line is cut after 200 characters and the
// text after 40 lines.
QString readableText(const QString& text);
