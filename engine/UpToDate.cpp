#include "engine/UpToDate.h"

#include "engine/Transforms.h"

#include <algorithm>
#include <sys/stat.h>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

bool Later(const timespec& a, const timespec& b)
{
    return std::tie(a.tv_sec, a.tv_nsec) > std::tie(b.tv_sec, b.tv_nsec);
}

void AddOutput(OutputNames& outputs, std::string_view base, std::string_view extension)
{
    outputs.at.push_back(static_cast<std::uint32_t>(outputs.text.size()));
    outputs.text.append(base).append(extension).push_back('\0');
}

} // namespace

OutputNames NameOutputs(const std::vector<std::string>& inputs, std::string_view extension)
{
    OutputNames outputs;
    outputs.of.reserve(inputs.size());
    // The usual list: every name has a '.' and the same text after its
    // last one. Then no two names give one output, and the outputs are
    // listed inputs exactly when that text is the outputs' extension.
    const std::size_t firstDot = inputs.front().rfind('.');
    const std::string_view common =
        firstDot == std::string::npos ? std::string_view() : std::string_view(inputs.front()).substr(firstDot);
    const bool sameExtension = !common.empty() && std::all_of(inputs.begin(), inputs.end(), [common](const std::string& name) {
        return name.size() >= common.size() && std::string_view(name).substr(name.size() - common.size()) == common &&
               name.rfind('.') == name.size() - common.size();
    });
    if (sameExtension) {
        std::size_t bytes = 0;
        for (const std::string& name : inputs)
            bytes += name.size() - common.size() + extension.size() + 1;
        outputs.text.reserve(bytes);
        outputs.at.reserve(inputs.size());
        for (const std::string& name : inputs) {
            outputs.of.push_back(static_cast<std::uint32_t>(outputs.at.size()));
            AddOutput(outputs, std::string_view(name).substr(0, name.size() - common.size()), extension);
        }
        outputs.allListed = common == extension;
        outputs.listed.assign(outputs.at.size(), outputs.allListed ? 1 : 0);
        return outputs;
    }
    // Several inputs may give one output ("a.htm" and "a.html").
    std::unordered_map<std::string, std::uint32_t> index;
    for (const std::string& name : inputs) {
        const auto [it, added] =
            index.emplace(BaseNameOf(name) + std::string(extension), static_cast<std::uint32_t>(outputs.at.size()));
        if (added)
            AddOutput(outputs, it->first, {});
        outputs.of.push_back(it->second);
    }
    outputs.listed.assign(outputs.at.size(), 0);
    for (const std::string& name : inputs)
        if (const auto it = index.find(name); it != index.end())
            outputs.listed[it->second] = 1;
    return outputs;
}

bool UpToDateFiles::Holds(std::size_t index, const std::string& name) const
{
    if (!any_)
        return false;
    if (index < names_.size() && names_[index] == name)
        return outputFresh_[outputOf_[index]] != 0;
    const std::string base = BaseNameOf(name);
    for (std::size_t k = 0; k < names_.size(); ++k)
        if (outputFresh_[outputOf_[k]] != 0 && BaseNameOf(names_[k]) == base)
            return true;
    return false;
}

UpToDateFiles DecideUpToDate(platform::StringList inputs, const OutputNames& outputs,
                             const std::vector<FileTime>& inputTimes, const std::vector<FileTime>& outputTimes)
{
    UpToDateFiles result;
    result.names_ = std::move(inputs);
    result.outputOf_ = outputs.of;
    // An output that is itself a listed input is left to the rule that
    // keeps listed inputs.
    if (outputs.allListed)
        return result;
    // The newest modification time of the inputs of each output; an input
    // that cannot be looked at counts as newest of all.
    struct Newest {
        timespec time{};
        bool unknown = false;
    };
    std::vector<Newest> newest(outputs.size());
    for (std::size_t k = 0; k < result.names_.size(); ++k) {
        Newest& n = newest[result.outputOf_[k]];
        if (!inputTimes[k].found)
            n.unknown = true;
        else if (Later(inputTimes[k].time, n.time))
            n.time = inputTimes[k].time;
    }
    result.outputFresh_.assign(outputs.size(), 0);
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        const FileTime& output = outputTimes[j];
        if (newest[j].unknown || !output.found || outputs.listed[j] != 0)
            continue;
        if (!Later(newest[j].time, output.time)) {
            result.outputFresh_[j] = 1;
            result.any_ = true;
        }
    }
    return result;
}

UpToDateFiles LookUpToDate(platform::StringList inputs, std::string_view extension, const std::string& sourceText,
                           const std::string& outputText)
{
    if (inputs.empty())
        return {};
    const OutputNames outputs = NameOutputs(inputs, extension);
    std::vector<FileTime> inputTimes, outputTimes;
    if (!outputs.allListed) {
        // One look for each input, then one for each output: most of a run
        // that finds everything up to date.
        inputTimes.resize(inputs.size());
        outputTimes.resize(outputs.size());
        struct stat st {};
        std::string path;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            path.assign(sourceText).append(inputs[k]);
            if ((inputTimes[k].found = ::stat(path.c_str(), &st) == 0))
                inputTimes[k].time = st.st_mtim;
        }
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            path.assign(outputText).append(outputs.Name(j));
            if ((outputTimes[j].found = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
                outputTimes[j].time = st.st_mtim;
        }
    }
    return DecideUpToDate(std::move(inputs), outputs, inputTimes, outputTimes);
}

} // namespace engine
