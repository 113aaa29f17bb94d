#include "engine/PassTerms.h"

namespace engine {

std::string DescribeSkip(const SkippedConversion& skipped)
{
    std::string text = "Skipped " + skipped.name + ": ";
    if (skipped.cause == SkipCause::OutputNotRegular) {
        // "Is a symbolic link" -> "is a symbolic link"
        std::string what = skipped.reason;
        if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z')
            what[0] = static_cast<char>(what[0] + 32);
        return text + "its output " + skipped.outputPath + " " + what + ", not a regular file";
    }
    if (skipped.cause == SkipCause::InputRefused)
        return text + skipped.reason;
    if (skipped.cause == SkipCause::UpToDate)
        return text + "its output " + skipped.outputPath + " is up to date";
    if (skipped.listedName == skipped.name)
        text += "its output " + skipped.outputPath + " would replace it";
    else
        text += "its output " + skipped.outputPath + " would replace the listed input " + skipped.listedName;
    return text;
}

} // namespace engine
