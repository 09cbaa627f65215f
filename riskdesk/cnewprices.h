#pragma once

class Con3;

// Price mode "I" with "Copy CNEW" ticked: CODAILYPRICE replaced by every row
// of the price table reached over the link `cnew`, in one transaction, so
// that a link that fails leaves the prices as they were. Throws DbError.
void CopyCnewPrices(Con3& con);
