/*
 * Shows given text, or the start of a file read as UTF-8, in a read-only fixed-width box with a
 * Close button.
 */
#include "masters/ui/textwindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
constexpr qint64 kMostShown = 4 * 1024 * 1024;
}

TextWindow::TextWindow(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TextWindow"));
    setWindowTitle(title);
    // The window deletes itself on closing: create it with new and keep no pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Text1->setPlainText(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addWidget(buttons);
    resize(800, 600);
}

TextWindow* TextWindow::ofFile(const QString& path, QWidget* parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QString text = QString::fromUtf8(file.read(kMostShown));
    // Bytes left after the read mean the text was cut: 5 MiB gets the note, exactly 4 MiB does
    // not.
    if (!file.atEnd())
        text += QStringLiteral("\n... (only the first 4 MiB of %1 are shown)").arg(path);
    return new TextWindow(QFileInfo(path).fileName(), text, parent);
}
