#pragma once

class Con3;

// Price mode "I" with "Copy CNEW" ticked: CODAILYPRICE replaced by every row
// of the price table of the link `cnew`, reached as the back-office links
// are (daystart/backoffice.h: named under [links] in the local settings), in
// one transaction, so that a link that fails leaves the prices as they were.
// Throws DbError.
void CopyCnewPrices(Con3& con);
