/*
 * Checks how import paths and refresh minutes are kept in IMPFILES, first through the free
 * functions, then through the two screens that edit the table. The screen tests click the real
 * buttons, look at the stored row, then build a second screen on the same connection to see what
 * it loads. Several of them assert zero rows or a missing table before the first successful save,
 * so they need a database where nothing has been stored yet.
 */
#include "foundation/con3.h"
#include "masters/importsettings.h"
#include "masters/ui/impsett.h"
#include "masters/ui/timesett.h"
#include "tests/masters/mastersfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace masters;

class ImportSettingsTest : public MastersTest {
protected:
    // Counts rows instead of reading one, so a save that inserted a second row for the same type
    // would be noticed.
    qint64 rowsOf(const QString& fileType)
    {
        return con.scalar("SELECT COUNT(*) FROM IMPFILES WHERE FILETYPE = ?", {fileType}).toLongLong();
    }
};
INSTANTIATE_DB_TEST(ImportSettingsTest);

TEST_P(ImportSettingsTest, TableIsMadeOnceWithOneRowPerType)
{
    ASSERT_FALSE(con.tableExists("IMPFILES"));
    EnsureImportSettingsTable(con);
    // The second call meets an existing table and must leave it alone without raising an error.
    EnsureImportSettingsTable(con);
    ASSERT_TRUE(con.tableExists("IMPFILES"));
    EXPECT_FALSE(ReadImportSetting(con, "TRADE").has_value());

    SaveImportFile(con, "TRADE", "/data/Trades.xls", 3);
    SaveImportFile(con, "TRADE", "/data/Other.xls", 7);
    // Changes the minutes alone: they go 3, 7, then 4, while the path from the second save stays.
    SaveShowTime(con, "TRADE", 4);
    EXPECT_EQ(rowsOf("TRADE"), 1);
    const auto trade = ReadImportSetting(con, "TRADE");
    ASSERT_TRUE(trade.has_value());
    EXPECT_EQ(trade->path, "/data/Other.xls");
    EXPECT_EQ(trade->minutes, 4);

    // No import file was saved for this type, so the time save has to insert the row itself. Its
    // PATH is NULL in the table but reads back as empty text.
    SaveShowTime(con, "NETPOS", 2);
    const auto netpos = ReadImportSetting(con, "NETPOS");
    ASSERT_TRUE(netpos.has_value());
    EXPECT_EQ(netpos->path, "");
    EXPECT_EQ(netpos->minutes, 2);
    EXPECT_TRUE(con.scalar("SELECT PATH FROM IMPFILES WHERE FILETYPE = 'NETPOS'").isNull());

    // The key is the last guard against a second desk adding the same type.
    EXPECT_THROW(con.exec("INSERT INTO IMPFILES (FILETYPE, TIME) VALUES ('NETPOS', 1)"), DbError);
    // Ten is refused by the database layer, and the 2 stored earlier must survive the failed save.
    EXPECT_THROW(SaveShowTime(con, "NETPOS", 10), DbError);
    EXPECT_EQ(ReadImportSetting(con, "NETPOS")->minutes, 2);
}

TEST_P(ImportSettingsTest, ImportScreenInsertsThenUpdatesAndResets)
{
    {
        // The inner block destroys this screen before the next is built, so what `again` shows can
        // only come from the table.
        imp_sett screen(con);
        ASSERT_TRUE(con.tableExists("IMPFILES"));
        EXPECT_EQ(screen.windowTitle(), "Import Settings");
        EXPECT_EQ(screen.Combo1->currentText(), "TRADE");
        EXPECT_EQ(screen.Text1->text(), "");
        EXPECT_EQ(screen.Text2->text(), "5");

        // An empty box: nothing stored, nothing said.
        screen.Text2->clear();
        screen.Text1->setText("/data/Trades.xls");
        screen.Command4->click();
        EXPECT_EQ(rowsOf("TRADE"), 0);

        screen.Text2->setText("3");
        screen.Command4->click();
        EXPECT_EQ(rowsOf("TRADE"), 1);
        // After a save the screen returns to its starting values, so the 5 here is the default and
        // not the stored 3.
        EXPECT_EQ(screen.Combo1->currentText(), "TRADE");
        EXPECT_EQ(screen.Text1->text(), "");
        EXPECT_EQ(screen.Text2->text(), "5");
    }
    imp_sett again(con);
    EXPECT_EQ(again.Text1->text(), "/data/Trades.xls");
    EXPECT_EQ(again.Text2->text(), "3");
    again.Text1->setText("/data/Other.xls");
    again.Command4->click();
    EXPECT_EQ(rowsOf("TRADE"), 1);
    EXPECT_EQ(ReadImportSetting(con, "TRADE")->path, "/data/Other.xls");

    // The time box takes one digit only.
    again.Text2->clear();
    again.Text2->setFocus();
    again.Text2->insert("12");
    EXPECT_EQ(again.Text2->text(), "1");
}

TEST_P(ImportSettingsTest, ImportScreenBrowsesForTheFile)
{
    imp_sett screen(con);
    const QString chosen = tempPath("Rates.XLS");
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString title;
    // The answer is arranged before the click, because the dialog opens and closes while the click
    // is still running.
    answerFileDialog([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        EXPECT_EQ(dialog.nameFilters(), QStringList({"Excel Files (*.xls *.XLS)", "All Files (*)"}));
        chooseFile(dialog, chosen);
    });
    screen.Command1->click();
    EXPECT_EQ(title, "Open File To Import");
    EXPECT_EQ(screen.Text1->text(), chosen);
}

TEST_P(ImportSettingsTest, ShowTimeScreen)
{
    {
        time_sett screen(con);
        EXPECT_EQ(screen.windowTitle(), "Change Time Setting");
        EXPECT_EQ(screen.Combo1->currentText(), "NETPOS");
        EXPECT_EQ(screen.Text1->text(), "5"); // no row yet
        screen.Text1->clear();
        screen.Command4->click();
        EXPECT_EQ(rowsOf("NETPOS"), 0);
        screen.Text1->setText("7");
        screen.Command4->click();
        // Two different values are in play: 5 is shown when no row exists, 1 after a save. The
        // stored 7 appears only in a newly built screen.
        EXPECT_EQ(screen.Text1->text(), "1"); // reset, not the stored value
    }
    time_sett again(con);
    EXPECT_EQ(again.Text1->text(), "7");
    again.Text1->setText("2");
    again.Command4->click();
    EXPECT_EQ(rowsOf("NETPOS"), 1);
    EXPECT_EQ(ReadImportSetting(con, "NETPOS")->minutes, 2);
}
