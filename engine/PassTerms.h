#pragma once
// The words the pass, its file store and its window share: the direction
// of a conversion and why the pass leaves one out. A header of its own, so
// that a store needs nothing of the window.
#include "verdalo/Version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// The caption the window is built with, which the page's generator line
// quotes; a tool without a window uses it too, so its pages are the same.
inline constexpr std::string_view kWindowCaption = "Verdalo " VERDALO_VERSION;

// The direction of a conversion, as the window's radio group shows it.
enum class Direction {
    None,       // no item selected: nothing is converted
    HtmlToText, // "HTML -> Text"
    TextToHtml, // "Text -> HTML"
};

// Why the pass left a conversion out.
enum class SkipCause {
    ListedInput,      // the output would replace a listed input of the folder
    OutputNotRegular, // the output's name is taken by a link, folder, pipe or device
    UpToDate,         // only newer inputs are converted, and the output is not older
    InputRefused,     // the input is over the size limit, or not a regular file
};

// Why the pass left an input unread: it is not a regular file
// (`notRegular` says what it is, e.g. "Is a named pipe"), or, when that is
// empty, it is `size` bytes, over the size limit of `limit` bytes.
struct InputRefusal {
    std::string notRegular;
    std::uint64_t size = 0;
    std::uint64_t limit = 0;
};

// A conversion the pass left out, to keep a file that is there.
struct SkippedConversion {
    SkippedConversion(std::string name_, std::string outputPath_, std::string listedName_,
                      SkipCause cause_ = SkipCause::ListedInput, std::string reason_ = {})
        : name(std::move(name_)), outputPath(std::move(outputPath_)), listedName(std::move(listedName_)),
          cause(cause_), reason(std::move(reason_))
    {
    }
    std::string name;       // the listed input that was not converted
    std::string outputPath; // the output it would have written
    std::string listedName; // ListedInput: the listed input that output would replace (may be `name`)
    SkipCause cause = SkipCause::ListedInput;
    std::string reason;     // OutputNotRegular: what is there, e.g. "Is a symbolic link";
                            // InputRefused: why, e.g. "it is a named pipe, not a regular file"
    std::optional<InputRefusal> refusal; // InputRefused: the parts of `reason`, when the store gave them
};

// One line for the user about a skipped conversion, e.g.
// "Skipped page.htm: its output /w/page.txt would replace it" or
// "Skipped a.htm: its output /w/a.txt is a symbolic link, not a regular
// file" (plain ASCII around the names, which are passed on as they are).
std::string DescribeSkip(const SkippedConversion& skipped);

} // namespace engine
