#include "app/screens.h"
#include "foundation/ui/formhelpers.h"
#include "tests/riskdesk/deskfixture.h"
#include "tests/support/boxrecorder.h"
#include "tests/support/testdeskcontext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QAction>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

class CaptionKeysTest : public DeskTest {};
INSTANTIATE_DB_TEST(CaptionKeysTest);

namespace {

// True when `key` is bound on the screen: a shortcut, an action or the
// button's own shortcut.
bool keyBound(QWidget* screen, const QKeySequence& key, const std::vector<QAbstractButton*>& buttons)
{
    for (const QShortcut* shortcut : screen->findChildren<QShortcut*>())
        if (shortcut->key() == key && shortcut->isEnabled())
            return true;
    for (const QAction* action : screen->findChildren<QAction*>())
        if (action->shortcuts().contains(key))
            return true;
    for (const QAbstractButton* button : buttons)
        if (button->shortcut() == key)
            return true;
    return false;
}

} // namespace

// Every registered screen: each key a button's caption names ("Save(F9)",
// "Delete(F8)") is bound on the screen, and Esc (of "Exit(Esc)" or a plain
// "Exit") closes it.
TEST_P(CaptionKeysTest, EveryCaptionedKeyIsBoundOnEveryScreen)
{
    BoxRecorder boxes;
    TestDeskContext desk(con);
    desk.loadSettings();
    registerAllScreens(desk);
    ASSERT_FALSE(desk.screens.isEmpty());

    // A window that some screen opens on its own (a file dialog, a box not
    // through the messages) is closed and named, so the walk never hangs.
    QString current;
    QStringList strayWindows;
    QDialog* screenShown = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != screenShown) {
            strayWindows << current + ": " + modal->metaObject()->className() + " " + modal->windowTitle();
            modal->close();
        }
    });
    closer.start(100);

    int keysChecked = 0;
    for (const QString& formName : desk.screens.keys()) {
        SCOPED_TRACE(formName.toStdString());
        current = formName;
        // The query builder opens on a server desk only in schema sysadm,
        // which these tests' schemas are not; its own tests cover it there.
        if (formName == QLatin1String("querybld") && !isSqlite())
            continue;
        std::unique_ptr<QDialog> screen = desk.make(formName);
        ASSERT_NE(screen, nullptr);
        screenShown = screen.get();
        QMap<QString, std::vector<QAbstractButton*>> byKey;
        for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
            // Only captions that name their key; a plain "Exit" names none.
            const QKeySequence key = CaptionKey(button->text());
            if (!key.isEmpty() && button->text().contains(QLatin1Char('(')))
                byKey[key.toString()].push_back(button);
        }
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
            if (it.key() == QLatin1String("Esc"))
                continue;
            EXPECT_TRUE(keyBound(screen.get(), QKeySequence(it.key()), it.value()))
                << it.key().toStdString() << " of " << it.value().front()->objectName().toStdString();
            ++keysChecked;
        }
        if (!byKey.contains(QStringLiteral("Esc")))
            continue;
        screen->setModal(false);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen.get();
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(screen->isVisible()) << "Esc left the screen open";
        ++keysChecked;
        screen->hide();
    }
    EXPECT_GT(keysChecked, 20);
    EXPECT_TRUE(strayWindows.isEmpty()) << strayWindows.join("; ").toStdString();
}
