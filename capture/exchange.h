#pragma once
#include <QString>

namespace capture {

// The three sources of trade files.
enum class Exchange { Mcx, Ncdex, Tavro };

// "MCX", "NCDEX", "TAVRO".
QString exchangeCode(Exchange exchange);

} // namespace capture
