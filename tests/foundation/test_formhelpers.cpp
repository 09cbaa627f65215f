#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "tests/support/boxrecorder.h"

#include <QApplication>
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
    other->setFocus();
    DateBoxCheck(dateBox);
    QApplication::processEvents();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Invalid Date");
    EXPECT_EQ(rec.boxes[0].title, messages::applicationTitle());
    EXPECT_EQ(dateBox->text(), "31-02-2024");
    EXPECT_EQ(dateBox->selectedText(), "31-02-2024");
    EXPECT_TRUE(dateBox->hasFocus());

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
    QString bad = "1-1-2024";
    EXPECT_FALSE(DateTextCheck(bad));
    EXPECT_EQ(bad, "1--1--2024");
    EXPECT_EQ(NormalisedDate, "01-01-2005");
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
