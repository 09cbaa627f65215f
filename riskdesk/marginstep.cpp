#include "riskdesk/marginstep.h"

#include "foundation/con3.h"

void runMarginPass(Con3& con, const MarginPassInput& /*input*/, const MarginPassHooks& /*hooks*/)
{
    // The margin engine computes and writes the rows here once it lands; until
    // then the pass only empties the table, as the cycle does before margining.
    Transaction tx(con);
    con.truncateTable(QStringLiteral("SYMBOLMARGIN"));
    tx.commit();
}
