#include "prices/ui/pricesscreens.h"

#include "prices/ui/clos_imp.h"
#include "prices/ui/contimp.h"
#include "prices/ui/rateentry.h"
#include "riskdesk/ui/mainwindow.h"

void registerPricesScreens(Main& main)
{
    main.registerScreen("contimp", [](Main& m, QWidget* parent) -> QDialog* {
        return new contimp(m.connection(), m.desk(), parent);
    });
    main.registerScreen("clos_imp", [](Main& m, QWidget* parent) -> QDialog* {
        return new clos_imp(m.connection(), parent);
    });
    main.registerScreen("rateentry", [](Main& m, QWidget* parent) -> QDialog* {
        auto* form = new rateentry(m.connection(), m.desk(), parent);
        try {
            form->showdata();
        } catch (...) {
            delete form;
            throw;
        }
        return form;
    });
    main.registerScreen(kMissingRatesForm, [](Main& m, QWidget* parent) -> QDialog* {
        auto* form = new rateentry(m.connection(), m.desk(), parent);
        try {
            form->Command1_Click();
        } catch (...) {
            delete form;
            throw;
        }
        return form;
    });
}
