#pragma once
#include "foundation/context/desk.h"
#include "foundation/context/ui/deskcontext.h"

#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

// A desk context for screens' tests, without the main window: a real
// connection, a Desk, a window to parent screens, a refresh timer and a
// registry that records what is registered and opened.
class TestDeskContext : public DeskContext {
public:
    explicit TestDeskContext(Con3& con);

    Con3& connection() override { return m_con; }
    Desk& desk() override { return m_desk; }
    QWidget* window() override { return &m_window; }
    DeskRefresh refreshForWrites() override;

    void registerScreen(const QString& formName, const ScreenPlace& place, ScreenFactory factory) override;
    using DeskContext::registerScreen;
    bool screenAvailable(const QString& formName) const override;
    // Records the form; shows nothing.
    bool openScreen(const QString& formName) override;
    void applyReloadedSettings(const DeskSettings& settings, const QString& realtimeFinancial,
                               double refTimeMinutes) override;
    void setClosingRateEntry(ScreenFactory factory) override { closingRateEntry = std::move(factory); }

    // The settings of the stored PARAMETER row, as the start-up reads them.
    void loadSettings();
    // The registered screen built as the desk builds it, under the window.
    std::unique_ptr<QDialog> make(const QString& formName);
    // Where the form was registered; fails the test when it was not.
    ScreenPlace placeOf(const QString& formName) const;
    // The registered screen built, once checked to sit in `menu` under the
    // item `objectName` and to open modally or not.
    std::unique_ptr<QDialog> makeAt(const QString& formName, DeskMenu menu, const QString& objectName,
                                    bool modal = true);

    struct Registered {
        ScreenPlace place;
        ScreenFactory factory;
    };
    QMap<QString, Registered> screens;
    QStringList closedToUser; // forms screenAvailable() refuses
    QStringList opened;       // openScreen() calls, in order
    ScreenFactory closingRateEntry;
    QTimer refreshTimer;      // the timer the write guard holds
    bool cycleRunning = false;
    std::optional<double> reloadedRefTime; // the last applyReloadedSettings()

private:
    Con3& m_con;
    Desk m_desk;
    QWidget m_window;
};
