#pragma once
// The up-to-date decision of a run that converts only newer inputs
// (Converter::OnlyNewer): which files of a folder's list are left out,
// decided for the whole list when the folder's pass begins. An output is up
// to date when it is a regular file no older than every listed input that
// gives it, and is not itself a listed input.
//
// DecideUpToDate is a pure function of the names and the times; LookUpToDate
// makes the looks it needs (a stat of each input, an lstat of each output)
// and decides.
#include "platform/StringList.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A file's modification time as a look found it; `found` false when the
// look found nothing (an output: nothing but a regular file counts).
struct FileTime {
    timespec time{};
    bool found = false;
};

// The outputs of a list of inputs: their names, each ended by a NUL in one
// text, and which output each input gives.
struct OutputNames {
    std::string text;
    std::vector<std::uint32_t> at;    // where each output's name begins in `text`
    std::vector<std::uint32_t> of;    // for each input, its output
    std::vector<std::uint8_t> listed; // the output is itself a listed input
    bool allListed = false;           // every output is a listed input

    std::size_t size() const { return at.size(); }
    const char* Name(std::size_t output) const { return text.c_str() + at[output]; }
};

// The outputs of `inputs` (not empty) with the output extension `extension`.
OutputNames NameOutputs(const std::vector<std::string>& inputs, std::string_view extension);

// Which files of a folder's list are up to date.
class UpToDateFiles {
public:
    // True when file `index` of the list, listed now as `name`, gives an
    // output found up to date. A name that is not the one decided for
    // `index` (the list changed) is judged by its output's name.
    bool Holds(std::size_t index, const std::string& name) const;
    bool Any() const { return any_; }

private:
    friend UpToDateFiles DecideUpToDate(platform::StringList, const OutputNames&, const std::vector<FileTime>&,
                                        const std::vector<FileTime>&);
    std::vector<std::string> names_;        // the list when decided
    std::vector<std::uint32_t> outputOf_;   // for each name, its output
    std::vector<std::uint8_t> outputFresh_; // for each output: up to date
    bool any_ = false;
};

// The decision for the list `inputs`, whose outputs are `outputs`, from the
// times found: `inputTimes[k]` of input k, `outputTimes[j]` of output j. An
// input that was not found counts as newer than every output.
UpToDateFiles DecideUpToDate(platform::StringList inputs, const OutputNames& outputs,
                             const std::vector<FileTime>& inputTimes, const std::vector<FileTime>& outputTimes);

// Looks at the inputs `inputs` in the folder `sourceText` (ending with the
// separator) and at their outputs (`extension`) in `outputText` (ending with
// '/'), and decides. No look is made when every output is a listed input.
UpToDateFiles LookUpToDate(platform::StringList inputs, std::string_view extension, const std::string& sourceText,
                           const std::string& outputText);

} // namespace engine
