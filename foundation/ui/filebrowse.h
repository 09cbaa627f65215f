#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// One entry of an open-file dialog's filter list: FileFilter("Trade Files",
// {"txt"}) gives "Trade Files (*.txt *.TXT)". File names are case-sensitive
// here, so each extension is listed in both cases; without extensions the
// entry takes every file ("All Files (*)").
QString FileFilter(const QString& description, const QStringList& extensions = {});

// The open-file dialog behind the desk's browse buttons: titled `title`, the
// first of `filters` selected, opening in the folder of `current` when that
// folder exists. Returns the chosen file's full path as the file system
// spells it, or an empty text when the user cancels.
QString BrowseForFile(QWidget* parent, const QString& title, const QStringList& filters,
                      const QString& current = {});

// The save dialog of the desk's workbook exports: `proposedName` offered in
// the user's documents folder, ".xlsx" added to a name without a suffix.
// Returns an empty text when the user cancels.
QString SaveWorkbookFile(QWidget* parent, const QString& title, const QString& proposedName);
