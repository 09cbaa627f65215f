#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// One entry of an open-file dialog's filter list: FileFilter("Trade Files",
// {"txt"}) gives "Trade Files (*.txt *.TXT)". File names are case-sensitive
// here, so each extension is listed in both cases; without extensions the
// entry takes every file ("All Files (*)").
QString FileFilter(const QString& description, const QStringList& extensions = {});

// The open-file dialog behind the desk's browse buttons: titled `title`, the
// first of `filters` selected, opening in the folder of `current` (a full
// path) when that folder exists, else in the last folder a file was chosen
// or saved in, else in the user's home: never in the program's working
// folder. Returns the chosen file's full path as the file system spells it,
// or an empty text when the user cancels.
QString BrowseForFile(QWidget* parent, const QString& title, const QStringList& filters,
                      const QString& current = {});

// The save dialog of the desk's exports: `fileName` proposed in the same
// folder an open dialog would start in; `suffix` added to a name given
// without one. Empty when the user cancels.
QString BrowseForSaveFile(QWidget* parent, const QString& title, const QString& fileName, const QString& filter,
                          const QString& suffix);
// The same for the desk's workbook exports: ".xlsx" proposed and added.
QString SaveWorkbookFile(QWidget* parent, const QString& title, const QString& proposedName);
// SaveWorkbookFile as an export button's chooser, which tests replace:
// nothing when the user cancels.
std::function<std::optional<QString>(QWidget* parent)> WorkbookExportChooser(const QString& title,
                                                                             const QString& proposedName);
