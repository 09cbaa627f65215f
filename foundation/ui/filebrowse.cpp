/*
 * Builds file dialogs that share one remembered folder. Both the open and the save dialog ask
 * startFolder() where to begin and pass their result through remembered(), which updates that
 * folder for the next dialog of either sort. The workbook functions are thin layers over the save
 * dialog.
 */
#include "foundation/ui/filebrowse.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QString FileFilter(const QString& description, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns << "*." + extension.toLower();
        // An extension without letters is the same in both cases and is listed once.
        if (extension.toUpper() != extension.toLower())
            patterns << "*." + extension.toUpper();
    }
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
}

namespace {

// Where the last file was chosen or saved, for this run of the desk.
QString& lastFolder()
{
    // Returned by reference so that remembered() can assign to it; empty until a first file is
    // chosen.
    static QString folder;
    return folder;
}

QString startFolder(const QString& current)
{
    // A relative path is passed over, since QFileInfo would resolve it against the working folder.
    if (!current.isEmpty() && QFileInfo(current).isAbsolute()) {
        const QString folder = QFileInfo(current).absolutePath();
        if (QDir(folder).exists())
            return folder;
    }
    if (!lastFolder().isEmpty() && QDir(lastFolder()).exists())
        return lastFolder();
    return QDir::homePath();
}

QString remembered(const QString& file)
{
    // A cancelled dialog arrives here as an empty name and leaves the folder as it was.
    if (!file.isEmpty())
        lastFolder() = QFileInfo(file).absolutePath();
    return file;
}

} // namespace

QString BrowseForSaveFile(QWidget* parent, const QString& title, const QString& fileName, const QString& filter,
                          const QString& suffix)
{
    // The empty argument skips the first choice in startFolder(), leaving the last folder or the
    // home folder.
    QFileDialog dialog(parent, title, QDir(startFolder({})).filePath(fileName), filter);
    dialog.setObjectName("CD1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString file = dialog.selectedFiles().front();
    // The suffix is whatever follows the last dot: "report" becomes "report.xlsx", but "report.v2"
    // already counts as having one and stays.
    if (QFileInfo(file).suffix().isEmpty() && !suffix.isEmpty())
        file += QLatin1Char('.') + suffix;
    return remembered(file);
}

QString BrowseForFile(QWidget* parent, const QString& title, const QStringList& filters, const QString& current)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName("CD1");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    dialog.setDirectory(startFolder(current));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty text if the list is empty, where front() would need an element.
    return remembered(dialog.selectedFiles().value(0));
}

QString SaveWorkbookFile(QWidget* parent, const QString& title, const QString& proposedName)
{
    return BrowseForSaveFile(parent, title, proposedName, QStringLiteral("Excel Workbook (*.xlsx)"),
                             QStringLiteral("xlsx"));
}

std::function<std::optional<QString>(QWidget* parent)> WorkbookExportChooser(const QString& title,
                                                                             const QString& proposedName)
{
    // Title and name are captured by copy, so the chooser can be kept after the caller's strings
    // are gone. The empty text of a cancelled dialog becomes nullopt.
    return [title, proposedName](QWidget* parent) -> std::optional<QString> {
        const QString file = SaveWorkbookFile(parent, title, proposedName);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
}
