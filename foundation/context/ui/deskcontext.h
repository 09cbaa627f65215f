#pragma once
#include "foundation/ui/refreshhold.h"

#include <QString>
#include <functional>

class Con3;
class DeskContext;
class QDialog;
class QWidget;
struct Desk;
struct DeskSettings;

// Prepares a screen under `parent` (nullptr: nothing to show). It may throw
// DbError: the desk then shows the error box and no screen.
using ScreenFactory = std::function<QDialog*(DeskContext& context, QWidget* parent)>;

// The menus of the desk's window; Bar is an item on the menu bar itself.
enum class DeskMenu { None, Master, Process, Reports, Bar, Help };

// Where a screen's menu item sits and how choosing it shows the screen.
struct ScreenPlace {
    DeskMenu menu = DeskMenu::None; // None: no item; other screens open it
    QString caption;
    QString objectName;             // the item's object name
    int position = 0;               // order within its menu, lowest first
    bool modal = true;              // false: shown once, brought forward again
};

// What a screen sees of the desk. The desk's window implements it; tests
// have a small one of their own. Screens and subsystems reach the desk only
// through this, never through the window's own class.
class DeskContext {
public:
    virtual ~DeskContext();

    // The desk's one connection and the values in force for this run.
    virtual Con3& connection() = 0;
    virtual Desk& desk() = 0;
    // The parent of the screens the desk shows.
    virtual QWidget* window() = 0;
    // The refresh as a screen that writes sees it; pass it to
    // holdRefreshForWrite before every write.
    virtual DeskRefresh refreshForWrites() = 0;

    // A screen under its form name, with the menu item that shows it. An
    // item of that object name already on the menus becomes the screen's.
    virtual void registerScreen(const QString& formName, const ScreenPlace& place, ScreenFactory factory) = 0;
    // A screen that no menu item of its own shows.
    void registerScreen(const QString& formName, ScreenFactory factory)
    {
        registerScreen(formName, ScreenPlace{}, std::move(factory));
    }
    // Whether the user may open the screen now: it is registered and its
    // menu item, if it has one, is open to the user.
    virtual bool screenAvailable(const QString& formName) const = 0;
    // Shows the screen as its menu item would; false when it is not available.
    virtual bool openScreen(const QString& formName) = 0;

    // Puts settings read again from PARAMETER in force (the parameter
    // screen's Exit) and counts down to the next refresh from the interval.
    virtual void applyReloadedSettings(const DeskSettings& settings, const QString& realtimeFinancial,
                                       double refTimeMinutes) = 0;

    // What the refresh cycle asks of screens.
    // The closing-rate entry form, listing the traded contracts still
    // without a price; the cycle shows it modally and waits for it.
    virtual void setClosingRateEntry(ScreenFactory factory) = 0;
};
