/*
 * Builds the pass's input and output path strings from text alone, without touching the disk.
 */
#include "engine/Transforms.h"

#include "platform/Paths.h"

namespace engine {

std::string BaseNameOf(std::string_view name)
{
    // The last dot decides: "a.b.txt" gives "a.b", while a name without a dot gives an empty
    // string.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return std::string(name.substr(0, dot));
}

std::string SourcePathOf(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(platform::kPathSeparator);
    path.append(name);
    return path;
}

std::string OutputFolderOf(std::string_view resultFolder)
{
    std::string folder(resultFolder);
    // Callers append the file name directly, so the result must end with a slash.
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

} // namespace engine
