#pragma once
#include "foundation/ui/refreshhold.h"

#include <QString>

class Con3;
class DeskContext;
class QDialog;
class QWidget;
struct Desk;

// The screens of contracts and prices, under the form names the menus open:
// "contimp", "clos_imp" and "rateentry" (the stored prices of the working
// date, for correction); and, for the refresh cycle, the same entry form
// listing the traded contracts still without a price.
void registerPricesScreens(DeskContext& desk);

// The closing-rate entry form filled with the stored prices, or with the
// traded contracts still without a price. Throw DbError when the list
// cannot be read. Saving passes `refresh`.
QDialog* storedRatesScreen(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent);
QDialog* missingRatesScreen(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent);
