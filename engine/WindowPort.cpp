#include "engine/WindowPort.h"

#include "platform/FileMask.h"
#include "platform/Paths.h"

namespace engine {

platform::StringList ListedFiles(const std::string& folder, const std::string& mask)
{
    if (!platform::FolderExists(folder))
        return {};
    return platform::ListMatchingFiles(folder, mask);
}

std::string DescribeSkip(const SkippedConversion& skipped)
{
    std::string text = "Skipped " + skipped.name + ": ";
    if (skipped.listedName == skipped.name)
        text += "its output " + skipped.outputPath + " would replace it";
    else
        text += "its output " + skipped.outputPath + " would replace the listed input " + skipped.listedName;
    return text;
}

} // namespace engine
