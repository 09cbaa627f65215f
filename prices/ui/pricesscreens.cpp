#include "prices/ui/pricesscreens.h"

#include "prices/ui/clos_imp.h"
#include "prices/ui/contimp.h"
#include "prices/ui/rateentry.h"
#include "riskdesk/ui/mainwindow.h"

#include <memory>

namespace {

QDialog* rateEntryListing(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent,
                          void (rateentry::*list)())
{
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

void registerPricesScreens(Main& main)
{
    main.registerScreen("contimp", [](Main& m, QWidget* parent) -> QDialog* {
        return new contimp(m.connection(), m.desk(), m.refreshForWrites(), parent);
    });
    main.registerScreen("clos_imp", [](Main& m, QWidget* parent) -> QDialog* {
        return new clos_imp(m.connection(), m.refreshForWrites(), parent);
    });
    main.registerScreen("rateentry", [](Main& m, QWidget* parent) {
        return storedRatesScreen(m.connection(), m.desk(), m.refreshForWrites(), parent);
    });
    main.registerScreen(kMissingRatesForm, [](Main& m, QWidget* parent) {
        return missingRatesScreen(m.connection(), m.desk(), m.refreshForWrites(), parent);
    });
}
