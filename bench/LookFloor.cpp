// The least a run that finds every output up to date can cost: list every
// folder of the tree once and look at the modification time of each .html
// file and of the .txt file beside it, in one process; with THREADS 2 the
// folders are shared out between two threads, each taking the next folder
// found, which is the most two cores can give such a run.
//
//   look-floor FOLDER [THREADS]   (prints how many files were looked at)
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The folders found so far; threads take them in turn until none is left
// and none is being listed (which could find more).
class Folders {
public:
    explicit Folders(std::string root) : folders_{std::move(root)} {}

    void Work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            moved_.wait(lock, [this] { return next_ < folders_.size() || listing_ == 0; });
            if (next_ >= folders_.size())
                return;
            const std::string folder = folders_[next_++];
            ++listing_;
            lock.unlock();
            std::vector<std::string> below;
            const bool ok = Look(folder, below);
            lock.lock();
            failed_ = failed_ || !ok;
            folders_.insert(folders_.end(), below.begin(), below.end());
            --listing_;
            moved_.notify_all();
        }
    }
    long looked() const { return looked_; }
    bool failed() const { return failed_; }

private:
    // Lists `folder` and looks at its pages and their outputs; the folders
    // in it go to `below`.
    bool Look(const std::string& folder, std::vector<std::string>& below)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!dir) {
            std::perror(folder.c_str());
            return false;
        }
        std::vector<std::string> pages;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] == '.')
                continue;
            if (entry->d_type == DT_DIR)
                below.push_back(folder + "/" + name);
            else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
                pages.push_back(name);
        }
        long looked = 0;
        for (const std::string& page : pages) {
            struct stat in {}, out {};
            const std::string output = page.substr(0, page.size() - 5) + ".txt";
            ::fstatat(fd, page.c_str(), &in, 0);
            ::fstatat(fd, output.c_str(), &out, AT_SYMLINK_NOFOLLOW);
            looked += 2;
        }
        ::closedir(dir);
        std::lock_guard<std::mutex> lock(countMutex_);
        looked_ += looked;
        return true;
    }

    std::mutex mutex_;
    std::condition_variable moved_;
    std::vector<std::string> folders_;
    std::size_t next_ = 0;
    int listing_ = 0;
    bool failed_ = false;
    std::mutex countMutex_;
    long looked_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::atoi(argv[2]) < 1)) {
        std::fprintf(stderr, "usage: look-floor FOLDER [THREADS]\n");
        return 2;
    }
    const int threads = argc == 3 ? std::atoi(argv[2]) : 1;
    Folders folders(argv[1]);
    std::vector<std::thread> others;
    for (int i = 1; i < threads; ++i)
        others.emplace_back([&folders] { folders.Work(); });
    folders.Work();
    for (std::thread& t : others)
        t.join();
    if (folders.failed())
        return 1;
    std::printf("%ld files looked at\n", folders.looked());
    return 0;
}
