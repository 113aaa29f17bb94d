#include "Grustring/Grustring.h"

namespace Grustring {
} // namespace Grustring
