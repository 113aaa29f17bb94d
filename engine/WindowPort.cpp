#include "engine/WindowPort.h"

namespace engine {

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
