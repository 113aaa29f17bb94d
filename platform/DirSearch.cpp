#include "DirSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

// The attribute bits that the kind and mode of a non-link entry give.
std::uint32_t KindAttributes(const struct stat& st)
{
    std::uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= kAttrFolder;
    else if (S_ISREG(st.st_mode))
        attributes |= kAttrArchive;
    else
        attributes |= kAttrSystem;
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= kAttrReadOnly;
    return attributes;
}

} // namespace

bool SearchFolder(const std::string& folder, std::vector<DirEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    const int dirFd = ::dirfd(dir);

    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;

        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since readdir() named it
        std::uint32_t attributes = 0;
        if (S_ISLNK(st.st_mode)) {
            // A link takes the kind and mode of what it points to; a
            // dangling link is of no known kind.
            struct stat targetStat {};
            attributes = kAttrReparsePoint;
            if (::fstatat(dirFd, entry->d_name, &targetStat, 0) == 0)
                attributes |= KindAttributes(targetStat);
            else
                attributes |= kAttrSystem;
        } else {
            attributes = KindAttributes(st);
        }
        if (name[0] == '.')
            attributes |= kAttrHidden;
        entries.push_back(DirEntry{std::move(name), attributes});
    }
    ::closedir(dir);
    return true;
}

std::optional<FolderId> IdentifyFolder(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

} // namespace platform
