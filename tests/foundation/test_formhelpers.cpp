/*
 * Drives the form helpers through real widgets and dialogs. BoxRecorder collects the message boxes
 * in rec.boxes, so each check reads what was shown and how often. The date checks also follow
 * NormalisedDate, which outlives a call, and the file dialog test depends on the order of its
 * calls because the last chosen folder is remembered between them.
 */
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "tests/support/boxrecorder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

TEST(FormHelpers, DateBoxCheckKeepsFocusOnBadDate)
{
    BoxRecorder rec;
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* dateBox = new QLineEdit(&form);
    auto* other = new QLineEdit(&form);
    layout->addWidget(dateBox);
    layout->addWidget(other);
    form.show();
    QApplication::setActiveWindow(&form);

    dateBox->setText("31022024");
    // Focus leaves the date box first, so the later hasFocus check proves that DateBoxCheck
    // brought it back.
    other->setFocus();
    DateBoxCheck(dateBox);
    QApplication::processEvents();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Invalid Date");
    EXPECT_EQ(rec.boxes[0].title, messages::applicationTitle());
    EXPECT_EQ(dateBox->text(), "31-02-2024");
    EXPECT_EQ(dateBox->selectedText(), "31-02-2024");
    EXPECT_TRUE(dateBox->hasFocus());

    // The two-digit year 24 becomes 2024, and the box count staying at 1 shows that a good date is
    // accepted silently.
    dateBox->setText("311224");
    DateBoxCheck(dateBox);
    EXPECT_EQ(dateBox->text(), "31-12-2024");
    EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST(FormHelpers, DateTextCheckKeepsLastAccepted)
{
    QString text = "010105";
    ASSERT_TRUE(DateTextCheck(text));
    EXPECT_EQ(text, "01-01-2005");
    EXPECT_EQ(NormalisedDate, "01-01-2005");
    // The eight characters are split 2-2-4 as if they were all digits: "1-", "1-" and "2024"
    // joined by dashes give "1--1--2024". The caller's text is rewritten even when refused, but
    // NormalisedDate is not.
    QString bad = "1-1-2024";
    EXPECT_FALSE(DateTextCheck(bad));
    EXPECT_EQ(bad, "1--1--2024");
    EXPECT_EQ(NormalisedDate, "01-01-2005");
    // Empty text counts as accepted, so it clears NormalisedDate instead of leaving the last date
    // there.
    QString empty;
    EXPECT_TRUE(DateTextCheck(empty));
    EXPECT_EQ(NormalisedDate, "");
}

TEST(FormHelpers, ShowErrMsgRestoresPointer)
{
    BoxRecorder rec;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowErrMsg("disk full");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Error");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(rec.boxes[0].text, "disk full");
}

// The open and save dialogs start in the file box's folder, else where the
// last file was chosen, else in the user's home: never in the program's
// working folder.
TEST(FormHelpers, FileDialogsStartInTheLastFolderOrHome)
{
    QTemporaryDir chosen;
    QTemporaryDir working;
    const QString before = QDir::currentPath();
    // A working folder different from both home and the chosen folder makes a dialog that starts
    // there show up in the final comparison.
    QDir::setCurrent(working.path());
    QStringList started;
    // Must be called before each browse call, which blocks: the zero timer fires inside the
    // dialog's own event loop. The pick is captured by value because answer has returned by then.
    const auto answer = [&started](const QString& pick) {
        QTimer::singleShot(0, [&started, pick] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Canonical paths keep a symbolic link in the temporary path from making equal folders
            // look different.
            started << QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
            if (pick.isEmpty()) {
                dialog->reject();
                return;
            }
            // selectFile() leaves the name box alone while it has the focus.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(pick);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast.
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    QFile picked(QDir(chosen.path()).filePath("day.csv"));
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    picked.close();

    // Has to come first, while no file has been chosen yet: a bare "relative.csv" names no folder,
    // so home is expected.
    answer({});
    EXPECT_TRUE(BrowseForFile(nullptr, "Open", {FileFilter("All Files")}, "relative.csv").isEmpty());
    answer(picked.fileName());
    EXPECT_EQ(BrowseForFile(nullptr, "Open", {FileFilter("All Files")}, picked.fileName()), picked.fileName());
    // With no file box text, the folder of the file picked just before is used.
    answer({});
    BrowseForFile(nullptr, "Open", {FileFilter("All Files")});
    // The typed name "out" has no extension, so the result gains ".xlsx".
    answer(QDir(chosen.path()).filePath("out"));
    EXPECT_EQ(BrowseForSaveFile(nullptr, "Export to Excel", "out.xlsx", "Excel Workbook (*.xlsx)", "xlsx"),
              QDir(chosen.path()).filePath("out.xlsx"));
    QDir::setCurrent(before);
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString folder = QFileInfo(chosen.path()).canonicalFilePath();
    EXPECT_EQ(started, QStringList({home, folder, folder, folder}));
}
