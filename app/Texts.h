#pragma once
// The program's own fixed texts and the two ways a text crosses between the
// program's bytes and the widgets.
//
// Texts the program handles are bytes of the active code page
// (platform/CodePage.h). The fixed texts are written here in UTF-8 and turned
// into the active code page when used, so under code page 936 they are the
// GBK bytes Windows users know (转换 is D7 AA BB BB). File and folder names
// are bytes of the file system and never go through a code page.
#include "verdalo/Version.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace texts {

// UTF-8 source of the fixed texts.
inline constexpr std::string_view kWindowTitle = "Verdalo " VERDALO_VERSION;
inline constexpr std::string_view kConvertCaption = "转换";       // Convert
inline constexpr std::string_view kStopCaption = "停止";          // Stop
inline constexpr std::string_view kSummaryConverted = " 转换 ";   // Converted
inline constexpr std::string_view kSummaryFiles = " 文件 ";       // files
inline constexpr std::string_view kSummaryFolders = " 目录";      // folders
// Before the name of each file a run has written.
inline constexpr std::string_view kConvertedFile = " 转换: ";      // Convert:
inline constexpr std::string_view kPickerTitle = "选择目录";      // Select folder
// Name and masks of each file type, "|"-separated.
inline constexpr std::string_view kFilterList =
    "HTML 文件 (*.htm, *.html, *.shtm, *.shtml)|*.htm;*.html;*.shtm;*.shtml|"
    "文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*";
// Put before the error of a run that a file error ended.
inline constexpr std::string_view kRunFailed = "Run failed: ";
// The status lines of the conversions a run skips and of the folders it
// cannot read (%1, %2, %3 stand for the names and reasons; see Fill).
inline constexpr std::string_view kSkippedOwnInput = "Skipped %1: its output %2 would replace it";
inline constexpr std::string_view kSkippedListedInput = "Skipped %1: its output %2 would replace the listed input %3";
inline constexpr std::string_view kSkippedNotRegular = "Skipped %1: its output %2 %3, not a regular file";
inline constexpr std::string_view kSkippedInputNotRegular = "Skipped %1: it %2, not a regular file";
inline constexpr std::string_view kSkippedInputTooLarge = "Skipped %1: it is %2 bytes, over the size limit of %3 bytes";
inline constexpr std::string_view kUnreadableFolder = "Cannot read folder %1: %2";
// After the summary, joined to it with "; ": how many conversions the run
// skipped (said of any count alike), how many folders it could not read.
inline constexpr std::string_view kSkippedFiles = "%1 skipped";
inline constexpr std::string_view kUnreadableFolders = "%1 folders could not be read";
// The box that sends a run's outputs into the target folder's tree.
inline constexpr std::string_view kIntoTargetCaption = "Write into the target folder";
// The readable-text box.
inline constexpr std::string_view kReadableCaption = "Readable text";
// The article box, under it.
inline constexpr std::string_view kArticleCaption = "Article only";
// The Markdown boxes: Markdown output of HTML to text, Markdown input of
// text to HTML (one shows, after the direction).
inline constexpr std::string_view kMarkdownOutputCaption = "Markdown";
inline constexpr std::string_view kMarkdownInputCaption = "Markdown";
// The File menu's preview item.
inline constexpr std::string_view kPreviewCaption = "预览"; // Preview
// The About box's button.
inline constexpr std::string_view kOkCaption = "确定"; // OK
// The About box's own lines: what the program does, who makes it, where to
// write and its home page (a language file may replace all but the e-mail).
inline constexpr std::string_view kAboutLine = "HTML to text, text to HTML";
inline constexpr std::string_view kAuthorLine = "Verdalo developers";
inline constexpr std::string_view kContactEmail = "verdalo@example.org";
inline constexpr std::string_view kHomePage = "https://verdalo.example.org/";
// The preview window: its title before the file's name, and the parts of
// the line above the text (%1, %2: numbers).
inline constexpr std::string_view kPreviewTitle = "Preview: ";
inline constexpr std::string_view kPreviewWidth = ", %1 characters per line";
inline constexpr std::string_view kPreviewFirstPart = "; only the first %1 MiB of %2 MiB are shown";

// `utf8` as bytes of the active code page.
std::string Local(std::string_view utf8);

// Bytes of the active code page as a widget shows them.
QString Shown(std::string_view bytes);

// A widget's text as bytes of the active code page.
std::string FromShown(const QString& text);

// A file-system name or path as a widget shows it, and back; the bytes of a
// name that is not valid UTF-8 survive the round trip only through the
// widgets that keep them (FolderEdit, FileListBox).
QString ShownName(std::string_view bytes);
std::string NameBytes(const QString& name);

// " 转换 " + files + " 文件 " + folders + " 目录" in the active code page:
// the files count comes first although its word follows it.
std::string Summary(std::int32_t fileCount, std::int32_t folderCount);

// The same shape with other words: converted + files + filesWord + folders +
// foldersWord.
std::string Summary(const std::string& converted, std::int32_t fileCount, const std::string& filesWord,
                    std::int32_t folderCount, const std::string& foldersWord);

// `pattern` with each "%1" ... "%9" replaced by that argument, in one pass
// (an argument that holds "%2" is not replaced again); a '%' that names no
// argument stays as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> arguments);

} // namespace texts
