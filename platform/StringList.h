#pragma once
// The one list-of-lines type of the program: the engine's lines, the
// library's list functions and the folder lists all use it.
#include <string>
#include <vector>

namespace platform {

using StringList = std::vector<std::string>;

} // namespace platform
