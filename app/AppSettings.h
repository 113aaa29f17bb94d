#pragma once
// The settings file: where it stands, and the values the window reads from
// it at start-up and writes to it at the end.
#include <cstdint>
#include <string>

struct SavedSettings {
    std::string language = "English";
    std::string sourceFolder;
    std::string resultFolder;
    std::int32_t charsPerLine = 75;
    bool readable = false; // the readable-text box
    bool article = false;  // the article box
    bool markdownOutput = false; // the Markdown box of HTML to text
    bool markdownInput = false;  // the Markdown box of text to HTML
    bool intoTarget = false;     // the box that writes into the target folder
};

class AppSettings {
public:
    // The settings file of the program at `executablePath`, or `path` when
    // that is not empty (SettingsPathFor decides otherwise).
    AppSettings(const std::string& executablePath, const std::string& path);

    const std::string& Path() const { return path_; }
    // Missing file or keys give the defaults of SavedSettings; a line width
    // that is not a whole number gives 75.
    SavedSettings Read() const;
    // Writes the four keys, and the keys of the readable-text, article,
    // Markdown and into-target boxes each when its box is on or the file has that key already (a file of
    // a window that never had the box on stays as it was); makes the
    // file's folder when needed. Throws
    // platform::FileError when the file cannot be written.
    void Write(const SavedSettings& settings) const;

private:
    std::string path_;
};
