#pragma once
#include "foundation/linereader.h"

// The trade readers use the shared line reader of foundation.
namespace capture {
using ::LineReader;
}
