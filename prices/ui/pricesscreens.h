#pragma once
#include "foundation/ui/refreshhold.h"

#include <QString>

class Con3;
class Main;
class QDialog;
class QWidget;
struct Desk;

// The screens of contracts and prices, under the form names the menus open:
// "contimp", "clos_imp" and "rateentry" (the stored prices of the working
// date, for correction). The refresh cycle opens kMissingRatesForm: the
// same entry form listing the traded contracts still without a price.
inline const QString kMissingRatesForm = QStringLiteral("rateentry.Command1_Click");

void registerPricesScreens(Main& main);

// The closing-rate entry form filled with the stored prices, or with the
// traded contracts still without a price. Throw DbError when the list
// cannot be read. Saving passes `refresh`.
QDialog* storedRatesScreen(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent);
QDialog* missingRatesScreen(Con3& con, const Desk& desk, const DeskRefresh& refresh, QWidget* parent);
