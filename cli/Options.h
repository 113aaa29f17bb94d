#pragma once
// The command line of verdalo-batch: one table of options that gives the
// parser, --help and (through help2man) the manual page.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFileError = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kStopped = 130;

struct Options {
    bool toHtml = false;
    std::string widthText = "75";
    bool noSubfolders = false;
    std::string mask;
    bool dryRun = false;
    bool readable = false;
    bool article = false; // --article, which sets readable too
    bool markdown = false;
    bool unsafeHtml = false;
    std::string jobsText; // empty: one for each processor
    bool newer = false;
    std::string maxSizeText = "1G";
    std::string name;
    std::string into;   // --into: the outputs under this folder, not beside their inputs
    std::string folder; // "-": filter standard input to standard output
    std::vector<std::string> warcFiles; // --warc: web archives to JSON Lines
    bool jsonl = false;                 // --jsonl: JSON Lines in and out
    std::string output;                 // --output: with --warc or --jsonl
};

// A size such as "1048576", "512K", "100M" or "1G" (K, M and G: times 1024,
// 1024^2 and 1024^3), in bytes; nullopt for anything else or past 2^63.
std::optional<std::uint64_t> ParseSize(std::string_view text);

// Describes every option of `options` to `app`, with the texts of --help.
void DescribeOptions(CLI::App& app, Options& options);

} // namespace cli
