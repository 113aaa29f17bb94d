#pragma once
// Paths and folders of the running system.
#include <string>

namespace platform {

// The separator between a folder and a name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The full path of the running executable, or the empty text when the
// system does not tell.
std::string ExecutablePath();

// True when `path` names an existing folder (links followed).
bool FolderExists(const std::string& path);

// Makes `path` the process's current folder; false when it cannot.
bool SetCurrentFolder(const std::string& path);

} // namespace platform
