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
        if (extension.toUpper() != extension.toLower())
            patterns << "*." + extension.toUpper();
    }
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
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
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    if (!folder.isEmpty() && QDir(folder).exists())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString SaveWorkbookFile(QWidget* parent, const QString& title, const QString& proposedName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString file = QFileDialog::getSaveFileName(parent, title, QDir(folder).filePath(proposedName),
                                                QStringLiteral("Excel Workbook (*.xlsx)"));
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    return file;
}
