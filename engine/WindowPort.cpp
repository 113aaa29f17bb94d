#include "engine/WindowPort.h"

#include "platform/FileMask.h"
#include "platform/Paths.h"

namespace engine {

platform::StringList ListedFiles(const std::string& folder, const std::string& mask)
{
    // A folder that is not there, or not a folder, lists nothing.
    return platform::ListMatchingFiles(folder, mask);
}

std::string DescribeUnreadableFolder(const std::string& folder, const std::string& reason)
{
    return "Cannot read folder " + folder + ": " + reason;
}

} // namespace engine
