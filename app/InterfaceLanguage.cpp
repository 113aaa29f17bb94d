/*
 * Ties each key of a language file to the place where its text is shown or kept. Load walks three
 * tables in turn: the first sets controls found by object name, the second the plain strings of
 * WindowTexts, the third the counted texts with their plural rule. Summary and EndOfRun then build
 * the status lines from what Load left in WindowTexts. The controls must exist and bear their
 * object names before Load runs, since one that is not found is passed over. For some keys the
 * control's own text is the fallback, so what Load sets depends on what was shown before.
 */
#include "InterfaceLanguage.h"

#include "About.h"
#include "Controls.h"
#include "Texts.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <iterator>
#include <optional>

// The count stands here and in the header, so adding or removing a row changes both; with too few
// rows the rest would hold null names, which Target dereferences. A `defined` text is kept as a
// bare pointer without a length, so it has to end in a zero byte.
const LanguageKey kLanguageKeys[32] = {
    // Menus
    {"MFile->Caption", "MFile"},
    {"MExit->Caption", "MExit"},
    {"MPreview->Caption", "MPreview", false, texts::kPreviewCaption.data()},
    {"MSettings->Caption", "MSettings"},
    {"MLanguage->Caption", "MLanguage"},
    {"MLangEnglish->Caption", "MLangEnglish"},
    {"MLangRussian->Caption", "MLangRussian"},
    {"MHelp->Caption", "MHelp"},
    {"MAbout->Caption", "MAbout"},
    // Folders
    {"GroupBoxFolders->Caption", "GroupBoxFolders"},
    {"LabelSourceFolder->Caption", "LabelSourceFolder"},
    {"LabelResultFolder->Caption", "LabelResultFolder"},
    {"ButtonSourceFolder->Caption", "ButtonSourceFolder"},
    {"ButtonResultFolder->Caption", "ButtonResultFolder"},
    {"CheckBoxIntoTarget->Caption", "CheckBoxIntoTarget", false, texts::kIntoTargetCaption.data()},
    // Files, line width, direction, subfolders, readable text, article,
    // Markdown, Convert. A filter list that differs from the current one (ASCII case
    // ignored) rebuilds the file-type box and chooses its first entry; the
    // same list changes nothing.
    {"GroupBoxSourceFiles->Caption", "GroupBoxSourceFiles"},
    {"LabelCharPerLine->Caption", "LabelCharPerLine"},
    {"FilterComboBox1->Filter", "FilterComboBox1"},
    {"RadioGroupConvertOptions->Caption", "RadioGroupConvertOptions"},
    {"RadioGroupConvertOptions->Items->Strings[0]", "RadioHtmlToText"},
    {"RadioGroupConvertOptions->Items->Strings[1]", "RadioTextToHtml"},
    {"CheckBoxSubfolders->Caption", "CheckBoxSubfolders"},
    {"CheckBoxReadable->Caption", "CheckBoxReadable", false, texts::kReadableCaption.data()},
    {"CheckBoxArticle->Caption", "CheckBoxArticle", false, texts::kArticleCaption.data()},
    {"CheckBoxMarkdownOutput->Caption", "CheckBoxMarkdownOutput", false, texts::kMarkdownOutputCaption.data()},
    {"CheckBoxMarkdownInput->Caption", "CheckBoxMarkdownInput", false, texts::kMarkdownInputCaption.data()},
    {"ButtonConvert->Caption", "ButtonConvert", false, nullptr, &WindowTexts::convertCaption},
    // The About box
    {"AboutBox->Caption", "", true},
    {"AboutBox->LabelAbout->Caption", "LabelAbout", true},
    {"AboutBox->LabelAuthor->Caption", "LabelAuthor", true},
    {"AboutBox->LabelSite->Caption", "LabelSite", true},
    {"AboutBox->OKButton->Caption", "OKButton", true, texts::kOkCaption.data()},
};

// The idle caption of the Convert button follows "ButtonConvert->Caption"
// (kLanguageKeys).
const TextKey kTextKeys[12] = {
    {"ButtonConvert->StopCaption", &WindowTexts::stopCaption, texts::kStopCaption},
    {"StatusBar1->ConvertedFile", &WindowTexts::convertedFile, texts::kConvertedFile},
    {"StatusBar1->RunFailed", &WindowTexts::runFailed, texts::kRunFailed},
    {"StatusBar1->SkippedOwnInput", &WindowTexts::skippedOwnInput, texts::kSkippedOwnInput},
    {"StatusBar1->SkippedListedInput", &WindowTexts::skippedListedInput, texts::kSkippedListedInput},
    {"StatusBar1->SkippedNotRegular", &WindowTexts::skippedNotRegular, texts::kSkippedNotRegular},
    {"StatusBar1->SkippedInputNotRegular", &WindowTexts::skippedInputNotRegular, texts::kSkippedInputNotRegular},
    {"StatusBar1->SkippedInputTooLarge", &WindowTexts::skippedInputTooLarge, texts::kSkippedInputTooLarge},
    {"StatusBar1->UnreadableFolder", &WindowTexts::unreadableFolder, texts::kUnreadableFolder},
    {"FolderPicker->Caption", &WindowTexts::pickerTitle, texts::kPickerTitle},
    {"PreviewWindow->Caption", &WindowTexts::previewTitle, texts::kPreviewTitle},
    {"PreviewWindow->FirstPart", &WindowTexts::previewFirstPart, texts::kPreviewFirstPart},
};

const CountedKey kCountedKeys[6] = {
    {"StatusBar1->Converted", &WindowTexts::summaryConverted, texts::kSummaryConverted},
    {"StatusBar1->Files", &WindowTexts::summaryFiles, texts::kSummaryFiles},
    {"StatusBar1->Folders", &WindowTexts::summaryFolders, texts::kSummaryFolders},
    {"StatusBar1->Skipped", &WindowTexts::skippedFiles, texts::kSkippedFiles},
    {"StatusBar1->UnreadableFolders", &WindowTexts::unreadableFolders, texts::kUnreadableFolders},
    {"PreviewWindow->Width", &WindowTexts::previewWidth, texts::kPreviewWidth},
};

WindowTexts::WindowTexts()
{
    // The rows also reach members inherited from the base structs: a pointer to a base's member
    // converts to one of the derived struct.
    for (const TextKey& key : kTextKeys)
        this->*key.text = texts::Local(key.defined);
    // The rule stays None and all four forms hold the same text, so the wording does not vary with
    // the count until Load sets both.
    for (const CountedKey& key : kCountedKeys)
        this->*key.text = CountedText(texts::Local(key.defined));
    // Set by hand because its key belongs to kLanguageKeys, so neither loop above covers it.
    convertCaption = texts::Local(texts::kConvertCaption);
}

std::string WindowTexts::Summary(std::int32_t fileCount, std::int32_t folderCount) const
{
    // The verb agrees with the files, not the folders. With the Russian rule, 21 files and 2
    // folders take the form One for "converted" and for the files, and Few for the folders.
    return texts::Summary(summaryConverted.For(fileCount), fileCount, summaryFiles.For(fileCount), folderCount,
                          summaryFolders.For(folderCount));
}

std::string WindowTexts::EndOfRun(bool withSummary, std::int32_t fileCount, std::int32_t folderCount,
                                  std::int32_t skippedCount, std::int32_t unreadableCount) const
{
    std::string line;
    // The separator depends on what the line holds so far, so whichever part comes first gets none
    // before it.
    auto add = [&line](const std::string& part) { line += (line.empty() ? "" : "; ") + part; };
    // Skips are told along with the summary and not without it: with `withSummary` false, 3
    // skipped and 2 unreadable, the line names just the 2 folders.
    if (withSummary) {
        add(Summary(fileCount, folderCount));
        // The summary counts what the run met: the skips say what it left.
        if (skippedCount > 0)
            add(texts::Fill(skippedFiles.For(skippedCount), {std::to_string(skippedCount)}));
    }
    // Folders the run could not read are never passed over in silence.
    if (unreadableCount > 0)
        add(texts::Fill(unreadableFolders.For(unreadableCount), {std::to_string(unreadableCount)}));
    return line;
}

namespace {

constexpr const char* kLanguageFolder = "language";
constexpr const char* kLanguageExtension = ".ini";
constexpr const char* kInterface = "Interface";

// A label of the main window is as wide as its text, and at least as wide
// as defined (its least width).
void SetLabelText(QLabel* label, const std::string& text)
{
    // The text goes in first, as the size hint is worked out from it. With a least width of 80, a
    // hint of 120 gives 120, and a later, shorter text with a hint of 60 brings the label back to
    // 80.
    label->setText(texts::Shown(text));
    label->resize(std::max(label->minimumWidth(), label->sizeHint().width()), label->height());
}

} // namespace

std::string LanguageFilePath(const std::string& programFolder, const std::string& name)
{
    // Nothing is put between the program folder and "language", so `programFolder` must end in a
    // separator: "/opt/app/" and "Russian" give "/opt/app/language/Russian.ini" where the
    // separator is "/".
    return programFolder + kLanguageFolder + platform::kPathSeparator + name + kLanguageExtension;
}

InterfaceLanguage::InterfaceLanguage(QWidget& window, QWidget* aboutBox, WindowTexts& texts)
    : window_(window), aboutBox_(aboutBox), texts_(texts)
{
}

QObject* InterfaceLanguage::Target(const LanguageKey& key) const
{
    QWidget* owner = key.ofAboutBox ? aboutBox_ : &window_;
    // A null owner is returned as it is, which is how the keys of an absent About box come to be
    // skipped.
    if (!owner || *key.control == '\0')
        return owner;
    // Looks for a plain QObject because menu entries are QActions, which are not widgets. The
    // search goes through nested children too, so an object name must be unique within its window.
    return owner->findChild<QObject*>(QString::fromLatin1(key.control));
}

std::string InterfaceLanguage::Text(const LanguageKey& key) const
{
    const QObject* target = Target(key);
    // qobject_cast gives null for a null target as for a wrong type, so a control that was not
    // found falls through every test to the empty text at the end.
    if (const auto* filter = qobject_cast<const FilterComboBox*>(target))
        return filter->Filter();
    if (const auto* about = qobject_cast<const TAboutBox*>(target))
        return about->Caption();
    if (const auto* menu = qobject_cast<const QMenu*>(target))
        return texts::FromShown(menu->title());
    if (const auto* action = qobject_cast<const QAction*>(target))
        return texts::FromShown(action->text());
    if (const auto* box = qobject_cast<const QGroupBox*>(target))
        return texts::FromShown(box->title());
    // Covers push buttons, check boxes and radio buttons alike, as they share this base class.
    if (const auto* button = qobject_cast<const QAbstractButton*>(target))
        return texts::FromShown(button->text());
    if (const auto* label = qobject_cast<const QLabel*>(target))
        return texts::FromShown(label->text());
    return {};
}

// Sets widgets, so it belongs on the GUI thread. WindowTexts is changed in place; copies taken
// from it earlier, such as the report texts in a run port's mirror, keep the old words until they
// are set again.
void InterfaceLanguage::Load(const std::string& path)
{
    for (const LanguageKey& key : kLanguageKeys) {
        QObject* target = Target(key);
        // Skipped before the file is read, so the text that `also` points to stays unchanged as
        // well.
        if (!target)
            continue;
        // A missing key keeps the target's text whole, blanks at its end
        // included (the Windows default would lose them).
        const std::optional<std::string> found = platform::FindProfileString(path, kInterface, key.key);
        // Three sources in order: the file, the defined text, the text shown now. Without its key,
        // "CheckBoxReadable->Caption" goes back to its defined caption, while "MFile->Caption"
        // keeps the words of the language loaded before.
        const std::string text = found ? *found : key.defined ? texts::Local(key.defined) : Text(key);
        // Copied just when the key was found; otherwise the idle caption keeps its value.
        if (found && key.also)
            texts_.*key.also = *found;
        const QString shown = texts::Shown(text);
        // The filter box and the About box take the bytes, the Qt controls the converted string. A
        // label of the About box is set through the box itself, and that cast is unchecked: the
        // widget given to the constructor must be a TAboutBox.
        if (auto* filter = qobject_cast<FilterComboBox*>(target))
            filter->SetFilter(text);
        else if (auto* about = qobject_cast<TAboutBox*>(target))
            about->SetCaption(text);
        else if (auto* menu = qobject_cast<QMenu*>(target))
            menu->setTitle(shown);
        else if (auto* action = qobject_cast<QAction*>(target))
            action->setText(shown);
        else if (auto* box = qobject_cast<QGroupBox*>(target))
            box->setTitle(shown);
        else if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->setText(shown);
        else if (auto* label = qobject_cast<QLabel*>(target); label && key.ofAboutBox)
            static_cast<TAboutBox*>(aboutBox_)->SetText(label, text);
        else if (label)
            SetLabelText(label, text);
    }
    // Unlike a control, a text here falls back to its defined words, so nothing of the language
    // loaded before is left over.
    for (const TextKey& key : kTextKeys)
        texts_.*key.text = platform::FindProfileString(path, kInterface, key.key).value_or(texts::Local(key.defined));
    // An absent key gives the empty name, which PluralRuleNamed turns into None.
    const PluralRule rule = PluralRuleNamed(platform::FindProfileString(path, kInterface, kPluralRuleKey).value_or(""));
    for (const CountedKey& key : kCountedKeys) {
        CountedText& text = texts_.*key.text;
        const std::string plain =
            platform::FindProfileString(path, kInterface, key.key).value_or(texts::Local(key.defined));
        // Rule and forms are replaced together, since For uses the rule to pick the form.
        text.rule = rule;
        for (std::size_t form = 0; form < kPluralForms; ++form) {
            // Form 1 of "StatusBar1->Files" is read from "StatusBar1->Files[few]". All four are
            // looked up whatever the rule, and a form the file lacks takes the plain text.
            const std::string formKey = std::string(key.key) + "[" + std::string(kPluralFormNames[form]) + "]";
            text.forms[form] = platform::FindProfileString(path, kInterface, formKey).value_or(plain);
        }
    }
}
