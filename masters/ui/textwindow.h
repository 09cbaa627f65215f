#pragma once
#include <QDialog>

class QPlainTextEdit;

// A read-only window of text (an export's log, the system's details), shown
// maximised as an editor would show it.
class TextWindow : public QDialog {
    Q_OBJECT
public:
    TextWindow(const QString& title, const QString& text, QWidget* parent = nullptr);

    // A window of the file's text, its first 4 MiB at most; none when the
    // file cannot be read.
    static TextWindow* ofFile(const QString& path, QWidget* parent);

    QPlainTextEdit* Text1;
};
