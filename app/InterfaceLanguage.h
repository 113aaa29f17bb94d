#pragma once
// The interface language: the table of the texts a language file sets
// (its key and the control that shows each text), and the load that reads a
// language file into those controls.
#include <QString>

#include <cstddef>
#include <string>

class QObject;
class QWidget;

// One text of a language file: its key, and the object name of the control
// that shows it, in the main window or (ofAboutBox) in the About box; an
// empty name is the About box itself (its window title).
struct LanguageKey {
    const char* key;
    const char* control;
    bool ofAboutBox = false;
};

// The keys in the order they are read.
extern const LanguageKey kLanguageKeys[26];

// Language files: "language/<name>.ini" in `programFolder`.
std::string LanguageFilePath(const std::string& programFolder, const std::string& name);

class InterfaceLanguage {
public:
    // `window`: the main window whose controls the texts go to; `aboutBox`
    // may be null (its four texts are then passed over).
    InterfaceLanguage(QWidget& window, QWidget* aboutBox);

    // Reads every key from section "Interface" of the file at `path`, with
    // the control's current text as the default, and sets the control to it.
    // A missing or unreadable file changes nothing.
    void Load(const std::string& path);

    // The current text of the control of `key` (bytes of the active code page).
    std::string Text(const LanguageKey& key) const;

private:
    QObject* Target(const LanguageKey& key) const;

    QWidget& window_;
    QWidget* aboutBox_;
};
