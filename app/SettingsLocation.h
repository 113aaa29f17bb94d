#pragma once
// Where the program keeps its settings file.
#include <string>

// The settings file of the program whose executable is `executablePath`:
// that path with ".ini" appended, when the executable's folder can be
// written; otherwise (a program installed in a folder the user cannot
// write, even when a settings file stands there) "verdalo/verdalo.ini" in
// the user's configuration folder: `configHome` ($XDG_CONFIG_HOME) when it
// is an absolute path, else `home` + "/.config". Empty when neither is known.
std::string SettingsPathFor(const std::string& executablePath, const std::string& configHome,
                            const std::string& home);

// SettingsPathFor the running executable and the environment.
std::string DefaultSettingsPath();
