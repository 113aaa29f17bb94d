/*
 * Registers the command line with CLI11 and ties its options to the fields of an Options, so that
 * parsing fills the struct and the same calls supply the text of --help. The struct must outlive
 * the parse, as CLI11 keeps references to its fields. Numbers are bound as strings, so a malformed
 * one passes the parser and is left to whoever reads the field; ParseSize does that reading for
 * sizes.
 */
#include "cli/Options.h"

#include "verdalo/Version.h"

namespace cli {

namespace {

constexpr const char* kDescription =
    "Converts the HTML pages of a folder into text files (or text files into\n"
    "HTML pages), each beside its input (or, with --into, at the same place in\n"
    "another tree), the way a run of the Verdalo window does.\n"
    "With - in place of FOLDER it converts one document from standard input to\n"
    "standard output; with --warc or --jsonl, a stream of pages into JSON Lines.";

// The numbers repeat kDone, kFileError, kUsageError and kStopped from the header as plain text; a
// change to one has to be made in both.
constexpr const char* kFooter =
    "Exit status:\n"
    "  0    done\n"
    "  1    a file (or standard input or output) could not be read or written;\n"
    "       the message names it and the reason, and no later file is begun\n"
    "  2    a bad option, or a folder that does not exist\n"
    "  130  stopped by Ctrl-C (or SIGTERM) after the files under way were finished";

} // namespace

// Splits off one suffix letter, reads the rest as decimal digits and multiplies: "512K" gives unit
// 1024 and value 512, so 524288.
std::optional<std::uint64_t> ParseSize(std::string_view text)
{
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K': unit = std::uint64_t{1} << 10; break;
        case 'M': unit = std::uint64_t{1} << 20; break;
        case 'G': unit = std::uint64_t{1} << 30; break;
        default: break;
        }
        // Unit 1 means that no suffix was found, so the last character stays and must be a digit
        // like the others.
        if (unit != 1)
            text.remove_suffix(1);
    }
    // Empty covers a lone "K" as well as no text. The largest number of 19 digits,
    // 9999999999999999999, is below 2^64, so the loop cannot overflow; leading zeros count towards
    // the 19.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Divides the limit instead of multiplying the value, which could wrap. For G the limit is
    // 2^63 / 2^30 = 8589934592, so "8589934592G" passes as exactly 2^63 and one more is refused.
    if (value > (std::uint64_t{1} << 63) / unit)
        return std::nullopt;
    return value * unit;
}

void DescribeOptions(CLI::App& app, Options& o)
{
    app.description(kDescription);
    app.footer(kFooter);
    app.set_version_flag("--version", "verdalo-batch " VERDALO_VERSION, "Print the version and exit");
    app.add_flag("--to-html", o.toHtml, "Convert text files into HTML pages (default: HTML into text)");
    // The default in the help is typed by hand and must match the initial value in Options.
    app.add_option("--width", o.widthText, "Characters per line of text output (default 75)")->option_text("N");
    app.add_flag("--no-subfolders", o.noSubfolders, "Convert FOLDER only, not the folders below it");
    // The field stays empty when the option is absent, since the default depends on --to-html and
    // is not known until parsing ends.
    app.add_option("--mask", o.mask,
                   "File masks separated by ';' (default \"*.htm;*.html;*.shtm;*.shtml\", with "
                   "--to-html \"*.txt\")")
        ->option_text("LIST");
    app.add_flag("--readable", o.readable,
                 "Readable text: the page parsed as HTML, entities decoded, scripts and styles left out, "
                 "paragraphs kept, lines filled word by word; with --to-html the text's '&', '<' and '>' "
                 "are written as entities");
    // A plain flag sets one variable; the callback sets two, so code that tests only readable
    // covers --article as well.
    app.add_flag_callback(
        "--article", [&o] { o.article = o.readable = true; },
        "Article only (implies --readable): the readable text of the page's title and main content, without "
        "the site's navigation, headers and footers, sidebars, share bars, related links, comments and notices");
    app.add_flag("--markdown", o.markdown,
                 "Markdown: each page's Markdown, on the parse of --readable, into a .md file (headings, "
                 "lists, links, images, code, tables and emphasis kept, the text escaped, no raw HTML; "
                 "paragraphs filled only with --width); with --to-html each text is read as a Markdown note "
                 "and rendered into the page, titled by its first heading");
    app.add_flag("--unsafe-html", o.unsafeHtml,
                 "With --to-html --markdown: keep the notes' raw HTML and javascript: links, which are "
                 "otherwise left out");
    app.add_option("--into", o.into,
                   "Write each output into DIR at the path of its input relative to FOLDER, making the "
                   "folders as needed, and leave FOLDER as it is; DIR and FOLDER must not lie inside "
                   "each other")
        ->option_text("DIR");
    app.add_flag("--dry-run", o.dryRun, "List what would be written and skipped; write nothing");
    app.add_option("--jobs", o.jobsText,
                   "Files converted at the same time (default: one for each processor); "
                   "the outputs are the same for every N")
        ->option_text("N");
    app.add_flag("--newer", o.newer,
                 "Convert only inputs newer than their output (a missing output counts as older); "
                 "the others are counted as up to date");
    app.add_option("--max-size", o.maxSizeText,
                   "Skip (and report) files larger than SIZE bytes instead of reading them; K, M and G "
                   "count KiB, MiB and GiB (default 1G)")
        ->option_text("SIZE");
    app.add_option("--name", o.name,
                   "With -: the file name the page's title is taken from (default: title \"stdin\")")
        ->option_text("NAME");
    app.add_option("--warc", o.warcFiles,
                   "Convert the HTML pages of web archives (WARC, plain or gzipped; - for standard input) "
                   "into JSON Lines, {\"url\", \"date\", \"record\", \"text\"} per page, in archive order")
        ->option_text("FILE...");
    app.add_flag("--jsonl", o.jsonl,
                 "Convert JSON Lines from standard input, {\"html\": ...} per line ({\"text\": ...} with "
                 "--to-html), into the same objects with \"text\" (\"html\") in its place");
    app.add_option("--output", o.output, "With --warc or --jsonl: write the lines into FILE (default: standard output)")
        ->option_text("FILE");
    // A name without dashes makes this positional. It is not marked as required, so --warc or
    // --jsonl can go without it.
    app.add_option("FOLDER", o.folder, "The folder to convert, or - for standard input");
}

} // namespace cli
