// The profile reader and writer on any file: a read never fails; a write
// followed by a read gives the value back (as the reader shows values:
// blanks around it dropped, one pair of quotes removed, cut to 2047 bytes);
// the write changes no other key.
#include "platform/FileError.h"
#include "platform/ProfileFile.h"

#include "../support/TempFolder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// A section or key name of letters, digits, blanks and a few marks: names
// that a line of the file can hold and the reader can give back.
std::string Name(FuzzedDataProvider& in)
{
    static constexpr std::string_view kBytes = "aAbBkK0 ._-\t";
    std::string name;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < length; ++i)
        name += kBytes[in.ConsumeIntegralInRange<std::size_t>(0, kBytes.size() - 1)];
    return name;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    a = Trimmed(a);
    b = Trimmed(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::string AsRead(std::string_view value)
{
    value = Trimmed(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, platform::kMaxProfileValue));
}

const std::string& FilePath()
{
    // In memory where the system offers it: renames over a file on a disk
    // file system start its writeback, a few ms each. The folder goes when
    // the fuzzer exits.
    static const test_support::TempFolder folder(
        ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string());
    static const std::string path = folder / "settings.ini";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = Name(in), key = Name(in);
    const std::string otherSection = Name(in), otherKey = Name(in);
    std::string value = in.ConsumeRandomLengthString(64);
    // A line break would end the value's line: such values are not written.
    if (value.find_first_of("\r\n") != std::string::npos)
        value.erase(value.find_first_of("\r\n"));
    if (in.ConsumeBool())
        value += std::string(2100, 'v');
    const std::string file = in.ConsumeRemainingBytesAsString();

    const std::string& path = FilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

    const std::optional<std::string> otherBefore = platform::FindProfileString(path, otherSection, otherKey);
    Check(!otherBefore || otherBefore->size() <= platform::kMaxProfileValue);
    const std::string fallback = platform::ReadProfileString(path, section, key, "default  ");
    Check(fallback.size() <= platform::kMaxProfileValue);

    platform::WriteProfileString(path, section, key, value);
    Check(platform::FindProfileString(path, section, key) == AsRead(value));
    if (!(SameName(section, otherSection) && SameName(key, otherKey)))
        Check(platform::FindProfileString(path, otherSection, otherKey) == otherBefore);
    return 0;
}
