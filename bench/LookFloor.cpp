// The least a run that finds every output up to date can cost: list every
// folder of the tree once and look at the modification time of each .html
// file and of the .txt file beside it, one after the other, in one process.
//
//   look-floor FOLDER        (prints how many files were looked at)
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: look-floor FOLDER\n");
        return 2;
    }
    std::vector<std::string> folders{argv[1]};
    long looked = 0, newer = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const int fd = ::open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!dir) {
            std::perror(folders[i].c_str());
            return 1;
        }
        std::vector<std::string> pages;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] == '.')
                continue;
            if (entry->d_type == DT_DIR)
                folders.push_back(folders[i] + "/" + name);
            else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
                pages.push_back(name);
        }
        for (const std::string& page : pages) {
            struct stat in {}, out {};
            const std::string output = page.substr(0, page.size() - 5) + ".txt";
            if (::fstatat(fd, page.c_str(), &in, 0) != 0 || ::fstatat(fd, output.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 ||
                in.st_mtim.tv_sec > out.st_mtim.tv_sec)
                ++newer;
            looked += 2;
        }
        ::closedir(dir);
    }
    std::printf("%ld files looked at, %ld inputs newer\n", looked, newer);
    return 0;
}
