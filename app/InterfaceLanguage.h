#pragma once
// The interface language: the tables of the texts a language file sets
// (its key and the control that shows each text, or the text the window
// builds its own lines from), and the load that reads a language file.
#include "app/GuiRunPort.h"
#include "app/PluralForms.h"
#include "app/PreviewWindow.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QObject;
class QWidget;

// The texts the window builds its own lines from, bytes of the active code
// page: the Convert button's idle and running captions, the words of the
// run's summary and status lines, the folder picker's title, and the
// preview window's title and note.
struct WindowTexts : ReportTexts, PreviewTexts {
    WindowTexts(); // the defined texts
    std::string convertCaption; // follows the button's key
    std::string stopCaption;
    // Summary: converted N files M folders; the word "converted" takes the
    // form of the files' count.
    CountedText summaryConverted;
    CountedText summaryFiles;
    CountedText summaryFolders;
    CountedText skippedFiles;      // %1: how many conversions were skipped
    std::string runFailed;         // before the error that ended a run
    CountedText unreadableFolders; // %1: how many folders could not be read
    std::string pickerTitle;

    // The summary of a run's counts, each word in the form of its count.
    std::string Summary(std::int32_t fileCount, std::int32_t folderCount) const;
    // The status line a run ends with: the summary when `withSummary`,
    // followed by how many conversions were skipped when there were any;
    // then how many folders could not be read, when any could not; the
    // parts joined by "; ". Empty when there is none of these.
    std::string EndOfRun(bool withSummary, std::int32_t fileCount, std::int32_t folderCount,
                         std::int32_t skippedCount, std::int32_t unreadableCount) const;
};

// One text of a language file shown by a control: its key, and the object
// name of the control that shows it, in the main window or (ofAboutBox) in
// the About box; an empty name is the About box itself (its window title).
// A missing key keeps the control's text, or, for the keys that have one,
// gives the `defined` text (UTF-8). `also` is a text of WindowTexts that
// follows the key.
struct LanguageKey {
    const char* key;
    const char* control;
    bool ofAboutBox = false;
    const char* defined = nullptr;
    std::string WindowTexts::*also = nullptr;
};

// The keys in the order they are read.
extern const LanguageKey kLanguageKeys[32];

// One text of a language file that the window builds lines from; a missing
// key gives the `defined` text.
struct TextKey {
    const char* key;
    std::string WindowTexts::*text;
    std::string_view defined; // UTF-8
};

extern const TextKey kTextKeys[12];

// A text of a language file that names a count: the plain key, and the key
// of each form of the file's rule (PluralForms.h); a missing form gives the
// plain key's text, a missing plain key the `defined` text.
struct CountedKey {
    const char* key;
    CountedText WindowTexts::*text;
    std::string_view defined; // UTF-8
};

extern const CountedKey kCountedKeys[6];

// The key that names the language's plural rule.
inline constexpr const char* kPluralRuleKey = "Language->PluralRule";

// Language files: "language/<name>.ini" in `programFolder`.
std::string LanguageFilePath(const std::string& programFolder, const std::string& name);

class InterfaceLanguage {
public:
    // `window`: the main window whose controls the texts go to; `aboutBox`
    // may be null (its texts are then passed over); `texts` gets the rest.
    InterfaceLanguage(QWidget& window, QWidget* aboutBox, WindowTexts& texts);

    // Reads every key from section "Interface" of the file at `path` and
    // sets its control or text, a missing key as its table says (a missing
    // or unreadable file has no keys).
    void Load(const std::string& path);

    // The current text of the control of `key` (bytes of the active code page).
    std::string Text(const LanguageKey& key) const;

private:
    QObject* Target(const LanguageKey& key) const;

    QWidget& window_;
    QWidget* aboutBox_;
    WindowTexts& texts_;
};
