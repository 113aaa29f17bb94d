// The least a batch run over a folder tree can cost: read every file of the
// tree and write the same bytes into a new file beside it, one file at a
// time, in one process.
//
//   copy-floor FOLDER        (each FILE gets FILE.copy)
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: copy-floor FOLDER\n");
        return 2;
    }
    // The list first, so that the new files are not read in turn.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());

    std::string bytes;
    for (const std::string& path : files) {
        const int in = ::open(path.c_str(), O_RDONLY);
        struct stat st {};
        if (in < 0 || ::fstat(in, &st) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t used = 0;
        while (used < bytes.size()) {
            const ssize_t n = ::read(in, bytes.data() + used, bytes.size() - used);
            if (n <= 0)
                break;
            used += static_cast<std::size_t>(n);
        }
        ::close(in);
        const std::string target = path + ".copy";
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || ::write(out, bytes.data(), used) != static_cast<ssize_t>(used) || ::close(out) != 0) {
            std::perror(target.c_str());
            return 1;
        }
    }
    std::printf("%zu files\n", files.size());
    return 0;
}
