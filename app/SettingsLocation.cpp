/*
 * Chooses the settings path from the executable's path and two environment values.
 * DefaultSettingsPath() gathers these and SettingsPathFor() decides, reading no environment
 * itself; the only outside state it consults is whether the folder is writable.
 */
#include "SettingsLocation.h"

#include "platform/Paths.h"

#include <cstdlib>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The slash stays, so "/verdalo" gives "/" and not an empty path; a bare name gives the
    // current folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable becomes empty, since a std::string cannot be built from null.
    return value ? std::string(value) : std::string();
}

} // namespace

std::string SettingsPathFor(const std::string& executablePath, const std::string& configHome,
                            const std::string& home)
{
    if (!executablePath.empty()) {
        const std::string beside = executablePath + ".ini";
        // The file is replaced through a new file beside it, so the folder
        // must be writable, whether the file exists or not.
        if (::access(FolderOf(executablePath).c_str(), W_OK) == 0)
            return beside;
    }
    std::string config;
    if (!configHome.empty() && configHome.front() == '/')
        config = configHome;
    else if (!home.empty())
        config = home + "/.config";
    else
        return {};
    // config is not empty here, so back() is valid.
    if (config.back() != '/')
        config += '/';
    return config + "verdalo/verdalo.ini";
}

std::string DefaultSettingsPath()
{
    return SettingsPathFor(platform::ExecutablePath(), Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}
