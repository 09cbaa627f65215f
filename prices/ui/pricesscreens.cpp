/*
 * Connects the price and contract dialogs to the desk. Each registered factory builds its dialog
 * from the desk's connection and write guard when called, and hands it to the caller. Both rate
 * listings share one helper and differ only in the rateentry method that fills the grid.
 */
#include "prices/ui/pricesscreens.h"

#include "foundation/context/ui/deskcontext.h"
#include "prices/ui/clos_imp.h"
#include "prices/ui/contimp.h"
#include "prices/ui/rateentry.h"

#include <memory>

namespace {

QDialog* rateEntryListing(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent,
                          void (rateentry::*list)())
{
    // The list is read before the dialog is handed over; if reading throws, the unique_ptr deletes
    // the half-ready form and the exception goes on to the caller.
    auto form = std::make_unique<rateentry>(con, desk, refresh, parent);
    ((*form).*list)();
    return form.release();
}

} // namespace

QDialog* storedRatesScreen(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent)
{
    return rateEntryListing(con, desk, refresh, parent, &rateentry::showdata);
}

QDialog* missingRatesScreen(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent)
{
    return rateEntryListing(con, desk, refresh, parent, &rateentry::Command1_Click);
}

void registerPricesScreens(DeskContext& desk)
{
    desk.registerScreen("contimp", {DeskMenu::Process, "Contract Master Import", "m_contimp", 30},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        return new contimp(d.connection(), d.desk(), d.refreshForWrites(), parent);
    });
    desk.registerScreen("clos_imp", {DeskMenu::Process, "Closing Price Import", "import_sm2", 60},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        return new clos_imp(d.connection(), d.refreshForWrites(), parent);
    });
    desk.registerScreen("rateentry", {DeskMenu::Master, "Closing Rate Entry", "clent", 50},
                        [](DeskContext& d, QWidget* parent) {
        return storedRatesScreen(d.connection(), d.desk(), d.refreshForWrites(), parent);
    });
    // This hook opens the traded contracts without a price, while the menu entry above opens the
    // stored prices for correction.
    desk.setClosingRateEntry([](DeskContext& d, QWidget* parent) {
        return missingRatesScreen(d.connection(), d.desk(), d.refreshForWrites(), parent);
    });
}
