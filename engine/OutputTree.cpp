/*
 * Works out where the outputs of a run go in another tree, and whether that tree may take them.
 * OutputFolderUnder only compares and joins path text, without looking at the disk.
 * OutputTreeConflict asks the disk instead, climbing parent folders and comparing their
 * identities, so that two spellings of one folder match.
 */
#include "engine/OutputTree.h"

#include "platform/DirSearch.h"

#include <filesystem>
#include <system_error>

namespace engine {

std::optional<std::string> OutputFolderUnder(std::string_view target, std::string_view sourceRoot,
                                             std::string_view folder)
{
    if (folder.substr(0, sourceRoot.size()) != sourceRoot)
        return std::nullopt;
    std::string_view relative = folder.substr(sourceRoot.size());
    // A root ending in a slash has already taken the separator: "/site/" leaves "a" of "/site/a".
    if (!relative.empty() && relative.front() != '/' && !sourceRoot.ends_with('/'))
        return std::nullopt; // "/site" is not the source root of "/site2"
    if (relative.starts_with('/'))
        relative.remove_prefix(1);
    std::string output(target);
    while (output.size() > 1 && output.back() == '/')
        output.pop_back();
    if (relative.empty())
        return output;
    for (std::string_view rest = relative;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // A trailing slash is refused too: "a/" leaves an empty last part.
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (output != "/")
        output.push_back('/');
    return output.append(relative);
}

std::string OutputTreeConflict(const std::string& target, const std::string& sourceRoot)
{
    namespace fs = std::filesystem;
    const std::optional<platform::FolderId> source = platform::IdentifyFolder(sourceRoot);
    std::error_code error;
    fs::path existing = fs::weakly_canonical(fs::absolute(target, error), error);
    if (!source || error)
        return {}; // nothing to convert, or a target the run cannot make: it says why
    // The nearest folder of the target's path that is there.
    bool whole = true;
    while (!fs::exists(existing, error) && existing != existing.parent_path()) {
        existing = existing.parent_path();
        whole = false;
    }
    for (fs::path above = existing;; above = above.parent_path()) {
        // `source` holds a value here, so a folder that cannot be identified never matches. For a
        // missing "/site/out", `existing` is "/site" and `whole` is false: a conflict, not the
        // source itself.
        if (platform::IdentifyFolder(above.string()) == source)
            return whole && above == existing ? std::string() : "it lies inside the source folder " + sourceRoot;
        if (above == above.parent_path())
            break;
    }
    const std::optional<platform::FolderId> into = platform::IdentifyFolder(existing.string());
    const fs::path real = fs::canonical(sourceRoot, error);
    // If the target is missing, `existing` is only an ancestor: "/data" for "/data/out" may
    // rightly hold the source "/data/site".
    if (whole && into && !error) {
        for (fs::path above = real.parent_path();; above = above.parent_path()) {
            if (platform::IdentifyFolder(above.string()) == into)
                return "the source folder " + sourceRoot + " lies inside it";
            if (above == above.parent_path())
                break;
        }
    }
    return {};
}

} // namespace engine
