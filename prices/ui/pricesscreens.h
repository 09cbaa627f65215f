#pragma once
#include <QString>

class Main;

// The screens of contracts and prices, under the form names the menus open:
// "contimp", "clos_imp" and "rateentry" (the stored prices of the working
// date, for correction). The refresh cycle opens kMissingRatesForm: the
// same entry form listing the traded contracts still without a price.
inline const QString kMissingRatesForm = QStringLiteral("rateentry.Command1_Click");

void registerPricesScreens(Main& main);
