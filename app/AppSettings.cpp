/*
 * Loads the window's saved values from a profile file of sections and keys and stores them back.
 * The constructor settles the file's path once, and Read and Write both work on that path. Read
 * starts from the defaults of SavedSettings and takes the keys one by one, so a partial file still
 * gives a full set. Both directions share the key names above them, so renaming a key would lose
 * the values users have already saved.
 */
#include "AppSettings.h"

#include "SettingsLocation.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/WholeNumber.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kConfiguration = "Configuration";
constexpr const char* kLanguageKey = "Language";
constexpr const char* kSourceFolderKey = "Source Folder";
constexpr const char* kResultFolderKey = "Result Folder";
constexpr const char* kCharsPerLineKey = "Chars Per Line";
constexpr const char* kReadableKey = "Readable Text";
constexpr const char* kArticleKey = "Article Only";
constexpr const char* kMarkdownOutputKey = "Markdown Output";
constexpr const char* kMarkdownInputKey = "Markdown Input";
constexpr const char* kIntoTargetKey = "Write Into Target";

// A value with a line break (a folder may be named so) is not written: in
// the file it would end its line and could set other keys. The key keeps
// what the file held.
void WriteSetting(const std::string& path, const char* section, const char* key, const std::string& value)
{
    if (platform::FitsOnProfileLine(value))
        platform::WriteProfileString(path, section, key, value);
}

std::string EnvironmentValue(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null;
    // unset and empty thus look the same to the caller.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

AppSettings::AppSettings(const std::string& executablePath, const std::string& path)
    : path_(!path.empty() ? path
                          : SettingsPathFor(executablePath, EnvironmentValue("XDG_CONFIG_HOME"),
                                            EnvironmentValue("HOME")))
{
}

SavedSettings AppSettings::Read() const
{
    const SavedSettings defaults;
    SavedSettings s;
    s.language = platform::ReadProfileString(path_, kOptions, kLanguageKey, defaults.language);
    s.sourceFolder = platform::ReadProfileString(path_, kConfiguration, kSourceFolderKey, "");
    s.resultFolder = platform::ReadProfileString(path_, kConfiguration, kResultFolderKey, "");
    s.charsPerLine = platform::ParseWholeNumber(platform::ReadProfileString(path_, kOptions, kCharsPerLineKey, ""))
                         .value_or(defaults.charsPerLine);
    // Only the exact text "1" turns a box on; "0", "true" or a missing key leave it off.
    s.readable = platform::ReadProfileString(path_, kOptions, kReadableKey, "0") == "1";
    s.article = platform::ReadProfileString(path_, kOptions, kArticleKey, "0") == "1";
    s.markdownOutput = platform::ReadProfileString(path_, kOptions, kMarkdownOutputKey, "0") == "1";
    s.markdownInput = platform::ReadProfileString(path_, kOptions, kMarkdownInputKey, "0") == "1";
    s.intoTarget = platform::ReadProfileString(path_, kOptions, kIntoTargetKey, "0") == "1";
    return s;
}

void AppSettings::Write(const SavedSettings& s) const
{
    if (path_.empty())
        return;
    // A settings file in the user's configuration folder may need its folder.
    std::error_code ignored;
    // The error_code form does not throw on a failure, and the code is dropped: a folder that
    // could not be made is left to show in the writes that follow.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    WriteSetting(path_, kOptions, kLanguageKey, s.language);
    WriteSetting(path_, kConfiguration, kSourceFolderKey, s.sourceFolder);
    WriteSetting(path_, kConfiguration, kResultFolderKey, s.resultFolder);
    WriteSetting(path_, kOptions, kCharsPerLineKey, std::to_string(s.charsPerLine));
    // An off box must overwrite a key that exists: with "1" left from an earlier run, the next
    // Read would switch the box on again. Without the key, Read already gives off.
    const auto writeBox = [this](const char* key, bool on) {
        if (on || platform::FindProfileString(path_, kOptions, key))
            WriteSetting(path_, kOptions, key, on ? "1" : "0");
    };
    writeBox(kReadableKey, s.readable);
    writeBox(kArticleKey, s.article);
    writeBox(kMarkdownOutputKey, s.markdownOutput);
    writeBox(kMarkdownInputKey, s.markdownInput);
    writeBox(kIntoTargetKey, s.intoTarget);
}
