#include "engine/Converter.h"

#include "engine/Conversion.h"
#include "engine/Readable.h"
#include "engine/Transforms.h"
#include "platform/CodePage.h"
#include "platform/Encoding.h"
#include "platform/FdGuard.h"
#include "platform/FileError.h"
#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

// Status text before the name of the file just written: " Convert: ".
constexpr std::string_view kConvertedStatus = " \xE8\xBD\xAC\xE6\x8D\xA2: ";

// Progress after file `index` of `listed`: max * index as a wrapping 32-bit
// product, divided as a floating-point number, truncated toward zero.
std::int32_t ProgressAfter(std::int32_t max, std::int32_t index, float listed)
{
    const auto product = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::int64_t>(max) * index));
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(product) / listed));
}

// The most the scan keeps of the folders' lists for the pass, in bytes,
// about: a scan done first on a big tree lists far ahead of the pass, whose
// folders past this are listed again.
constexpr std::size_t kScanListingBytes = 4 * 1024 * 1024;

// Only real folders have entries to search: a link to a folder is counted
// (as an entry that is not a plain folder) and not entered, so the walk
// stays inside the tree and meets every folder once.
bool IsRealFolder(const platform::DirEntry& entry)
{
    return (entry.attributes & platform::kAttrFolder) != 0 && (entry.attributes & platform::kAttrReparsePoint) == 0;
}

std::size_t BytesOf(const std::vector<std::string>& names)
{
    std::size_t bytes = 0;
    for (const std::string& name : names)
        bytes += name.size() + sizeof(std::string);
    return bytes;
}

} // namespace

Converter::Converter(WindowPort& window, FileStore& files) : window_(window), files_(files) {}

void Converter::BeginRun(const std::string& sourceText)
{
    FolderCount = 0;
    FileCount = 0;
    UnreadableFolderCount = 0;
    unreadable_.clear();
    RuleLine.assign(10, '-');
    FolderList.clear();
    {
        std::lock_guard<std::mutex> lock(scanMutex_);
        scanListings_.clear();
        scanListingBytes_ = 0;
    }
    SourceRoot = sourceText;
    FolderList.push_back(SourceRoot);
    FolderListLength = FolderList.size();
}

void Converter::UseWorkers(FileWorkers* workers)
{
    workers_ = workers;
    if (workers_)
        workers_->BeforeEachReport([this] { AwaitScan(); });
}

void Converter::ReportSkipped(const SkippedConversion& skipped)
{
    AwaitScan();
    window_.ReportSkipped(skipped);
}

bool Converter::SaveUnlessListedInput(const OutputLines& lines, const std::string& name,
                                      const std::string& sourceFolder, std::string_view extension)
{
    // Never let an output replace a file the list shows as an input of this
    // folder: its own input, or another one that has the output's name.
    const std::string outputName = BaseName + std::string(extension);
    if (window_.FileListHolds(outputName)) {
        const auto source = platform::IdentifyFolder(sourceFolder);
        const auto output = platform::IdentifyFolder(OutputFolder);
        if (source && output && *source == *output) {
            ReportSkipped({name, OutputPath, outputName});
            return false;
        }
    }
    // An output name taken by a link, a folder, a pipe or a device is left
    // as it is: the save refuses anything but a regular file, without a
    // look of ours beforehand that would cost every file a call.
    try {
        files_.Save(lines, OutputPath);
        return true;
    } catch (const platform::RefusedFile& e) {
        ReportSkipped({name, OutputPath, {}, SkipCause::OutputNotRegular, e.reason()});
        return false;
    }
}

namespace {

// A folder held open so that the entries in it are looked at by name alone,
// without the system walking the folder's path again for each of them. For
// a few looks, opening and closing it would cost more than the walks: it is
// left closed then (`open` false).
class FolderHandle {
public:
    FolderHandle(const std::string& folder, bool open)
        : folder_(folder), fd_(open ? ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1)
    {
    }

    // stat() (`flags` 0) or lstat() (AT_SYMLINK_NOFOLLOW) of `name` in the
    // folder; through the whole path when the folder could not be opened.
    bool Look(const char* name, struct stat& st, int flags) const
    {
        if (fd_.get() >= 0)
            return ::fstatat(fd_.get(), name, &st, flags) == 0;
        const std::string path = folder_ + name;
        return (flags == 0 ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
    }

private:
    std::string folder_; // ends with '/'
    platform::FdGuard fd_;
};

// The source and output folders of a pass, held open for `looks` looks at
// their entries, if that many are worth it; most often the outputs go to
// the source folder itself, opened once then.
class PassFolders {
public:
    PassFolders(const std::string& sourceText, const std::string& outputText, std::size_t looks)
        : source_(sourceText, looks >= kLooksWorthOpening)
    {
        if (outputText != sourceText)
            other_.emplace(outputText, looks >= kLooksWorthOpening);
    }
    const FolderHandle& Source() const { return source_; }
    const FolderHandle& Output() const { return other_ ? *other_ : source_; }

private:
    // Opening and closing a folder are two system calls; a look through a
    // path of a few folders costs about a quarter of one more than a look
    // by name.
    static constexpr std::size_t kLooksWorthOpening = 8;
    FolderHandle source_;
    std::optional<FolderHandle> other_;
};

bool Later(const timespec& a, const timespec& b)
{
    return std::tie(a.tv_sec, a.tv_nsec) > std::tie(b.tv_sec, b.tv_nsec);
}

// The outputs of a list of inputs: their names, each ended by a NUL in one
// text, and which output each input gives.
struct OutputNames {
    std::string text;
    std::vector<std::uint32_t> at;       // where each output's name begins in `text`
    std::vector<std::uint32_t> of;       // for each input, its output
    std::vector<std::uint8_t> listed;    // the output is itself a listed input
    bool allListed = false;              // every output is a listed input
};

void AddOutput(OutputNames& outputs, std::string_view base, std::string_view extension)
{
    outputs.at.push_back(static_cast<std::uint32_t>(outputs.text.size()));
    outputs.text.append(base).append(extension).push_back('\0');
}

OutputNames NameOutputs(const std::vector<std::string>& inputs, std::string_view extension)
{
    OutputNames outputs;
    outputs.of.reserve(inputs.size());
    // The usual list: every name has a '.' and the same text after its
    // last one. Then no two names give one output, and the outputs are
    // listed inputs exactly when that text is the outputs' extension.
    const std::size_t firstDot = inputs.front().rfind('.');
    const std::string_view common =
        firstDot == std::string::npos ? std::string_view() : std::string_view(inputs.front()).substr(firstDot);
    const bool sameExtension = !common.empty() && std::all_of(inputs.begin(), inputs.end(), [common](const std::string& name) {
        return name.size() >= common.size() && std::string_view(name).substr(name.size() - common.size()) == common &&
               name.rfind('.') == name.size() - common.size();
    });
    if (sameExtension) {
        std::size_t bytes = 0;
        for (const std::string& name : inputs)
            bytes += name.size() - common.size() + extension.size() + 1;
        outputs.text.reserve(bytes);
        outputs.at.reserve(inputs.size());
        for (const std::string& name : inputs) {
            outputs.of.push_back(static_cast<std::uint32_t>(outputs.at.size()));
            AddOutput(outputs, std::string_view(name).substr(0, name.size() - common.size()), extension);
        }
        outputs.allListed = common == extension;
        outputs.listed.assign(outputs.at.size(), outputs.allListed ? 1 : 0);
        return outputs;
    }
    // Several inputs may give one output ("a.htm" and "a.html").
    std::unordered_map<std::string, std::uint32_t> index;
    for (const std::string& name : inputs) {
        const auto [it, added] =
            index.emplace(BaseNameOf(name) + std::string(extension), static_cast<std::uint32_t>(outputs.at.size()));
        if (added)
            AddOutput(outputs, it->first, {});
        outputs.of.push_back(it->second);
    }
    outputs.listed.assign(outputs.at.size(), 0);
    for (const std::string& name : inputs)
        if (const auto it = index.find(name); it != index.end())
            outputs.listed[it->second] = 1;
    return outputs;
}

// What a look found: a regular file for an output, anything for an input.
struct Seen {
    timespec time{};
    bool found = false;
};

} // namespace

bool Converter::UpToDateFiles::Holds(std::size_t index, const std::string& name) const
{
    if (!any_)
        return false;
    if (index < names_.size() && names_[index] == name)
        return outputFresh_[outputOf_[index]] != 0;
    const std::string base = BaseNameOf(name);
    for (std::size_t k = 0; k < names_.size(); ++k)
        if (outputFresh_[outputOf_[k]] != 0 && BaseNameOf(names_[k]) == base)
            return true;
    return false;
}

// The side thread takes the folders of FolderList in order, as soon as the
// scan has listed them, and prepares each one the scan kept a list of: the
// file list the window would make of it, and which of its files are up to
// date. The pass takes each folder in its turn: prepared, under way (it
// prepares the next folder nobody has taken meanwhile, or waits), or not
// yet taken, when it prepares it itself. The looks of a big folder are
// shared with the other thread when it comes to wait, also once every
// folder is taken. Only looks are made ahead of the pass, no more than
// kFoldersAhead folders ahead, and nothing the pass writes goes into a
// folder after the one it is in.
//
// With no folder to prepare, the side thread looks at the folders the scan
// has found and will list later (their stamps and entries), the last found
// first: in a tree of many small folders, listing them is most of the work,
// and the scan then takes them as they are. However the walk ends, the side
// thread is called off and waited for.
class Converter::LookAhead {
public:
    LookAhead(Converter& converter, Direction direction)
        : c_(converter), direction_(direction), extension_(OutputExtensionOf(direction)),
          passThread_(std::this_thread::get_id())
    {
        if (!c_.side_)
            c_.side_ = std::make_unique<SideThread>();
        c_.side_->Start([this] { Run(); });
        c_.lookAhead_ = this;
    }
    ~LookAhead()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        wake_[kSide].notify_all();
        c_.side_->WaitOrWithdraw();
        c_.lookAhead_ = nullptr;
    }
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // DecideUpToDate, with the looks of a big folder offered to the other
    // thread; on either thread.
    UpToDateFiles Decide(platform::StringList inputs, std::string_view extension, const std::string& sourceText,
                         const std::string& outputText)
    {
        Offer share(*this);
        return DecideUpToDate(std::move(inputs), extension, sourceText, outputText, &share);
    }

    // On the scan's thread: the first `count` folders of FolderList are
    // listed. A side thread waiting for them is woken for a few at a time:
    // each wake-up is a switch of threads, longer than preparing a small
    // folder.
    void Listed(std::size_t count)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            listed_ = std::max(listed_, count);
            wake = sideWaits_ && listed_ >= next_.load(std::memory_order_relaxed) + kFoldersPerWake;
        }
        if (wake)
            wake_[kSide].notify_all();
    }
    // On the scan's thread, once it has ended: the folders of FolderList.
    void ScanEnded(std::size_t count)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            listed_ = std::max(listed_, count);
            // Nothing more to look at ahead of the scan.
            looks_.clear();
            lookOrder_.clear();
            lookBytes_ = 0;
        }
        wake_[kSide].notify_all();
    }

    // On the scan's thread: the folders in `base` that the scan is to
    // search, as its `entries` name them, may be looked at ahead of it, but
    // for the first, which the scan comes to at once.
    void Want(const std::string& base, const std::vector<platform::DirEntry>& entries)
    {
        bool wanted = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            bool first = true;
            for (const platform::DirEntry& entry : entries) {
                if (entry.name == "." || entry.name == ".." || !IsRealFolder(entry))
                    continue;
                if (std::exchange(first, false))
                    continue;
                std::string folder = base + entry.name;
                if (looks_.try_emplace(folder).second) {
                    lookOrder_.push_back(std::move(folder));
                    wanted = true;
                }
            }
            wanted = wanted && sideWaits_;
        }
        if (wanted)
            wake_[kSide].notify_all();
    }

    // On the scan's thread, as it comes to `folder`: the look the side
    // thread made at it (waited for if under way), or nullopt when the
    // scan is to look itself.
    std::optional<FolderLook> TakeFolderLook(const std::string& folder)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto found = looks_.find(folder);
        if (found == looks_.end())
            return std::nullopt;
        wake_[kPass].wait(lock, [&] { return found->second.state != LookState::Looking; });
        std::optional<FolderLook> look = std::move(found->second.look);
        const bool held = found->second.state == LookState::Looked;
        looks_.erase(found);
        if (held && look)
            lookBytes_ -= EntryBytes(look->entries);
        // Room for the side thread to look at another folder.
        const bool wake = held && sideWaits_ && !lookOrder_.empty();
        lock.unlock();
        if (wake)
            wake_[kSide].notify_all();
        return look;
    }

    // On the pass's thread, for each folder in order, once the scan has
    // ended.
    PreparedFolder Take(std::size_t index)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The side thread may be held back by how far ahead it is.
            wake = sideWaits_ && !Claimable(next_.load(std::memory_order_relaxed));
            passAt_ = index;
            wake = wake && Claimable(next_.load(std::memory_order_relaxed));
        }
        if (wake)
            wake_[kSide].notify_all();
        if (Claim(index))
            return Prepare(index);
        std::unique_lock<std::mutex> lock(mutex_);
        while (prepared_.count(index) == 0) {
            if (HelpWith(lock))
                continue;
            const std::size_t next = next_.load(std::memory_order_relaxed);
            if (next < listed_ && next < index + kFoldersAhead) {
                lock.unlock();
                if (Claim(next))
                    Keep(next, Prepare(next));
                lock.lock();
                continue;
            }
            wake_[kPass].wait(lock, [&] { return prepared_.count(index) != 0 || Offered(); });
        }
        return std::move(prepared_.extract(index).mapped());
    }

private:
    // Far enough for the side thread to keep looking while the scan lists
    // a big tree; what the folders hold counts in what the scan keeps of
    // its lists (kScanListingBytes) until the pass takes them.
    static constexpr std::size_t kFoldersAhead = 256;
    static constexpr std::size_t kFoldersPerWake = 8;
    // What the looks ahead of the scan may hold, about: a folder's entries
    // until the scan takes them.
    static constexpr std::size_t kLookBytes = 1024 * 1024;
    static constexpr std::size_t kPass = 0, kSide = 1;

    bool Claim(std::size_t index)
    {
        return next_.compare_exchange_strong(index, index + 1, std::memory_order_relaxed);
    }
    // With mutex_ held: folder `index` may be prepared now.
    bool Claimable(std::size_t index) const { return index < listed_ && index < passAt_ + kFoldersAhead; }

    void Keep(std::size_t index, PreparedFolder prepared)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            prepared_.emplace(index, std::move(prepared));
        }
        wake_[kPass].notify_all();
    }

    void Run()
    {
        // No thread to be had: the pass prepares every folder itself.
        if (std::this_thread::get_id() == passThread_)
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (ending_)
                return;
            if (HelpWith(lock))
                continue;
            // Past the last folder listed, it looks ahead of the scan or
            // waits for it, and once the scan has ended, it stays to share
            // the pass's looks.
            const std::size_t index = next_.load(std::memory_order_relaxed);
            if (Claimable(index)) {
                lock.unlock();
                if (Claim(index))
                    Keep(index, Prepare(index));
                lock.lock();
                continue;
            }
            if (LookAheadOfTheScan(lock))
                continue;
            sideWaits_ = true;
            wake_[kSide].wait(lock, [&] {
                return ending_ || Offered() || Claimable(next_.load(std::memory_order_relaxed)) || MayLook();
            });
            sideWaits_ = false;
        }
    }

    // With mutex_ held: a folder the scan has found may be looked at.
    bool MayLook() const { return !lookOrder_.empty() && lookBytes_ < kLookBytes; }

    // With `lock` held: looks at the folder found last that nobody has
    // looked at; false when there is none, or no room.
    bool LookAheadOfTheScan(std::unique_lock<std::mutex>& lock)
    {
        while (MayLook()) {
            std::string folder = std::move(lookOrder_.back());
            lookOrder_.pop_back();
            const auto found = looks_.find(folder);
            if (found == looks_.end() || found->second.state != LookState::Wanted)
                continue; // the scan has come to it
            found->second.state = LookState::Looking;
            lock.unlock();
            std::optional<FolderLook> look;
            try {
                look = LookAtFolder(folder, c_.ListFoldersOnce);
            } catch (...) {
                // Out of memory, most likely: the scan looks at it itself.
            }
            lock.lock();
            // Gone when the scan has ended meanwhile.
            if (const auto at = looks_.find(folder); at != looks_.end()) {
                if (look)
                    lookBytes_ += EntryBytes(look->entries);
                at->second.state = LookState::Looked;
                at->second.look = std::move(look);
            }
            wake_[kPass].notify_all();
            return true;
        }
        return false;
    }

    static std::size_t EntryBytes(const std::vector<platform::DirEntry>& entries)
    {
        std::size_t bytes = 0;
        for (const platform::DirEntry& entry : entries)
            bytes += entry.name.size() + sizeof(platform::DirEntry);
        return bytes;
    }

    PreparedFolder Prepare(std::size_t index)
    {
        PreparedFolder p;
        try {
            p.listing = c_.TakeScanListing(index, false);
            if (!p.listing)
                return p;
            std::optional<platform::StringList> list = c_.window_.ListFromNames(p.listing->plainFiles);
            if (!list)
                return p;
            const std::string folder = c_.ListedFolder(index);
            p.sourceText = folder + platform::kPathSeparator;
            p.outputText = OutputFolderOf(folder);
            p.direction = direction_;
            p.upToDate = Decide(*list, extension_, p.sourceText, p.outputText);
            p.list = std::move(list);
        } catch (...) {
            // Out of memory, most likely: the pass makes this folder's list
            // and decision itself, and meets the fault there if it lasts.
            p.list.reset();
        }
        return p;
    }

    // The looks of a big folder, offered by the thread preparing it to the
    // other one; each of the two threads has a place for its offer.
    struct LooksOnOffer {
        std::function<void()> work; // not yet taken up
        bool helped = false;        // the other thread runs it
    };
    class Offer final : public LookShare {
    public:
        explicit Offer(LookAhead& ahead) : a_(ahead), mine_(a_.Mine()) {}
        void Start(std::function<void()> work) override
        {
            {
                std::lock_guard<std::mutex> lock(a_.mutex_);
                a_.offers_[mine_].work = std::move(work);
            }
            a_.wake_[1 - mine_].notify_all();
        }
        void End() override
        {
            std::unique_lock<std::mutex> lock(a_.mutex_);
            LooksOnOffer& offer = a_.offers_[mine_];
            offer.work = nullptr;
            a_.wake_[mine_].wait(lock, [&offer] { return !offer.helped; });
        }

    private:
        LookAhead& a_;
        const std::size_t mine_;
    };

    std::size_t Mine() const { return std::this_thread::get_id() == passThread_ ? kPass : kSide; }
    // With mutex_ held: the other thread has looks on offer.
    bool Offered() const { return offers_[1 - Mine()].work != nullptr; }

    // With `lock` held: takes part in the other thread's looks, if offered.
    bool HelpWith(std::unique_lock<std::mutex>& lock)
    {
        const std::size_t theirs = 1 - Mine();
        LooksOnOffer& offer = offers_[theirs];
        if (!offer.work)
            return false;
        std::function<void()> work = std::exchange(offer.work, nullptr);
        offer.helped = true;
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
        offer.helped = false;
        wake_[theirs].notify_all();
        return true;
    }

    // A folder the scan has found, looked at ahead of it.
    enum class LookState { Wanted, Looking, Looked };
    struct FolderLookAhead {
        LookState state = LookState::Wanted;
        std::optional<FolderLook> look; // when Looked: nullopt if the look failed
    };

    Converter& c_;
    const Direction direction_;
    const std::string_view extension_;
    std::atomic<std::size_t> next_{0}; // the first folder nobody has taken
    std::mutex mutex_;
    std::condition_variable wake_[2]; // where the pass, and the side thread, wait
    std::unordered_map<std::size_t, PreparedFolder> prepared_; // by index, until the pass takes it
    std::size_t listed_ = 0;                                   // folders the scan has listed
    std::size_t passAt_ = 0;
    bool ending_ = false;
    bool sideWaits_ = false;
    LooksOnOffer offers_[2]; // the pass's, the side thread's
    // Folders the scan has found and not come to yet, by path, and the
    // order in which they were found.
    std::unordered_map<std::string, FolderLookAhead> looks_;
    std::vector<std::string> lookOrder_;
    std::size_t lookBytes_ = 0; // what the looks made hold, about
    const std::thread::id passThread_;
};

Converter::UpToDateFiles Converter::UpToDateOutputs()
{
    const std::string_view extension = OutputExtensionOf(window_.Direction());
    if (extension.empty())
        return {};
    platform::StringList inputs;
    for (std::int32_t i = 0; static_cast<float>(i) < ListedFileCount; ++i) {
        std::optional<std::string> name = window_.FileListName(i);
        if (!name)
            break;
        inputs.push_back(std::move(*name));
    }
    if (inputs.empty())
        return {};
    // An input's path is the source folder, '/' and its name.
    const std::string sourceText = window_.SourceFolderText() + platform::kPathSeparator;
    const std::string outputText = OutputFolderOf(window_.ResultFolderText());
    if (lookAhead_)
        return lookAhead_->Decide(std::move(inputs), extension, sourceText, outputText);
    // The side thread, made when first needed.
    struct SideShare final : LookShare {
        std::unique_ptr<SideThread>& side;
        explicit SideShare(std::unique_ptr<SideThread>& s) : side(s) {}
        void Start(std::function<void()> work) override
        {
            if (!side)
                side = std::make_unique<SideThread>();
            side->Start(std::move(work));
        }
        void End() override { side->WaitOrWithdraw(); }
    } sideShare(side_);
    return DecideUpToDate(std::move(inputs), extension, sourceText, outputText, &sideShare);
}

Converter::UpToDateFiles Converter::DecideUpToDate(platform::StringList inputs, std::string_view extension,
                                                   const std::string& sourceText, const std::string& outputText,
                                                   LookShare* helper)
{
    UpToDateFiles result;
    if (inputs.empty())
        return result;
    result.names_ = std::move(inputs);
    const std::vector<std::string>& names = result.names_;
    OutputNames outputs = NameOutputs(names, extension);
    result.outputOf_ = std::move(outputs.of);
    // An output that is itself a listed input is left to the rule that
    // keeps listed inputs.
    if (outputs.allListed)
        return result;

    // One look for each input, then one for each output. Each look is a
    // system call of a few microseconds, and they are most of a run that
    // finds everything up to date: in a big folder they are shared with a
    // helper, a few at a time, whoever comes first taking the next.
    const std::size_t inputCount = names.size();
    const std::size_t lookCount = inputCount + outputs.at.size();
    const PassFolders folders(sourceText, outputText, lookCount);
    std::vector<Seen> seen(lookCount);
    auto look = [&](std::size_t i) {
        struct stat st {};
        Seen& s = seen[i];
        if (i < inputCount)
            s.found = folders.Source().Look(names[i].c_str(), st, 0);
        else
            s.found = folders.Output().Look(outputs.text.c_str() + outputs.at[i - inputCount], st, AT_SYMLINK_NOFOLLOW) &&
                      S_ISREG(st.st_mode);
        if (s.found)
            s.time = st.st_mtim;
    };
    constexpr std::size_t kLooksPerClaim = 16;
    constexpr std::size_t kLooksWorthSharing = 4 * kLooksPerClaim;
    std::atomic<std::size_t> nextLook{0};
    auto takeLooks = [&] {
        for (;;) {
            const std::size_t begin = nextLook.fetch_add(kLooksPerClaim, std::memory_order_relaxed);
            if (begin >= lookCount)
                return;
            const std::size_t end = std::min(begin + kLooksPerClaim, lookCount);
            for (std::size_t i = begin; i < end; ++i)
                look(i);
        }
    };
    struct Share {
        LookShare* helper = nullptr;
        // Nobody waits for a helper to wake: when the last looks are
        // taken, a helper that has not begun is called off, and one under
        // way is waited for.
        void End()
        {
            if (helper)
                std::exchange(helper, nullptr)->End();
        }
        ~Share() { End(); } // before what it looks at goes, however this ends
    } share;
    if (helper && lookCount >= kLooksWorthSharing) {
        share.helper = helper;
        helper->Start([&takeLooks] { takeLooks(); });
    }
    takeLooks();
    share.End();

    // The newest modification time of the inputs of each output; an input
    // that cannot be looked at counts as newest of all.
    struct Newest {
        timespec time{};
        bool unknown = false;
    };
    std::vector<Newest> newest(outputs.at.size());
    for (std::size_t k = 0; k < inputCount; ++k) {
        Newest& n = newest[result.outputOf_[k]];
        if (!seen[k].found)
            n.unknown = true;
        else if (Later(seen[k].time, n.time))
            n.time = seen[k].time;
    }
    result.outputFresh_.assign(outputs.at.size(), 0);
    for (std::size_t j = 0; j < outputs.at.size(); ++j) {
        const Seen& output = seen[inputCount + j];
        if (newest[j].unknown || !output.found || outputs.listed[j] != 0)
            continue;
        if (!Later(newest[j].time, output.time)) {
            result.outputFresh_[j] = 1;
            result.any_ = true;
        }
    }
    return result;
}

void Converter::ConvertFiles() { ConvertFiles(OnlyNewer ? UpToDateOutputs() : UpToDateFiles()); }

void Converter::ConvertFiles(const UpToDateFiles& upToDate)
{
    if (workers_) {
        HandFilesToWorkers(upToDate);
        return;
    }
    for (std::int32_t i = 0; static_cast<float>(i) < ListedFileCount; ++i) {
        if (window_.StopRequested())
            return;
        try {
            if (!ConvertFile(i, upToDate))
                return;
        } catch (const std::bad_alloc&) {
            // What the file took is given back before the run reports it.
            TextLines = platform::StringList();
            PageLines = platform::StringList();
            WholeText = std::string();
            TextCuts = LineCuts();
            throw platform::FileError::FromErrno(kCannotConvert, SourcePath, ENOMEM);
        }
    }
}

ReadLimits Converter::LimitsOfRun()
{
    return ReadLimits{MaxFileSize, [this] { return window_.StopRequested(); }};
}

// Converts file `i` of the list; false when the pass must end (the list
// became shorter, or a stop ended the file's read).
bool Converter::ConvertFile(std::int32_t i, const UpToDateFiles& upToDate)
{
    TextLines.clear();
    WholeText = std::string(); // last file's text: not kept while the next one loads
    TextCuts = LineCuts();
    ReadableOutput = LineText();

    const std::optional<std::string> listed = window_.FileListName(i);
    if (!listed)
        return false; // the list has become shorter than when the pass began
    const std::string& name = *listed;
    BaseName = BaseNameOf(name);
    const std::string sourceFolder = window_.SourceFolderText();
    SourcePath = SourcePathOf(sourceFolder, name);
    if (upToDate.Holds(static_cast<std::size_t>(i), name)) {
        const std::string outputPath =
            OutputFolderOf(window_.ResultFolderText()) + BaseName + std::string(OutputExtensionOf(window_.Direction()));
        ReportSkipped({name, outputPath, {}, SkipCause::UpToDate});
        return true;
    }
    // The file is read here. Readable text is made as the page is read
    // when the settings ask for it as the read begins, so that a big page
    // is never held whole; plain HTML to text takes the joined text, made
    // as the file is read. Otherwise the bytes are kept whole; their lines
    // are taken when a step needs them.
    std::string bytes;
    bool joined = false; // `bytes` holds the joined text
    std::optional<LineText> readableLines;
    std::uint64_t inputSize = 0;
    bool toText = false;
    bool readable = false;
    PageScope scope = PageScope::WholePage; // of readable text
    try {
        const bool readableBefore = window_.ReadableText();
        const PageScope scopeBefore = ScopeOf(window_.ArticleOnly());
        if (window_.Direction() != Direction::HtmlToText) {
            bytes = files_.LoadBytes(SourcePath, LimitsOfRun());
        } else if (readableBefore) {
            readableLines = ReadReadableText(files_, SourcePath, LimitsOfRun(), window_.CharsPerLine(), inputSize,
                                             scopeBefore);
        } else {
            bytes = files_.LoadJoinedText(SourcePath, LimitsOfRun());
            joined = true;
        }
        toText = window_.Direction() == Direction::HtmlToText;
        readable = toText && window_.ReadableText();
        scope = ScopeOf(readable && window_.ArticleOnly());
        // Settings changed during the read: the file is read again for what
        // they ask now.
        if (readable && (joined || (readableLines && scope != scopeBefore))) {
            joined = false;
            bytes = std::string();
            readableLines =
                ReadReadableText(files_, SourcePath, LimitsOfRun(), window_.CharsPerLine(), inputSize, scope);
        } else if (toText && !readable && readableLines) {
            readableLines.reset();
            bytes = files_.LoadJoinedText(SourcePath, LimitsOfRun());
            joined = true;
        } else if (!toText && (readableLines || joined)) {
            readableLines.reset();
            joined = false;
            bytes = files_.LoadBytes(SourcePath, LimitsOfRun());
        }
    } catch (const platform::RefusedFile& e) {
        ReportSkipped(RefusedInputSkip(name, e));
        return true;
    } catch (const ReadInterrupted&) {
        return false; // stopped: nothing is written from a part of a file
    }
    bool haveLines = false;
    auto inputLines = [&]() -> const platform::StringList& {
        if (!haveLines) {
            TextLines = SplitLines(bytes);
            haveLines = true;
        }
        return TextLines;
    };
    OutputFolder = OutputFolderOf(window_.ResultFolderText());
    NoteOutputFolder();

    bool written = true;
    bool cutOutput = false; // the output lines are WholeText at TextCuts
    if (toText) {
        OutputPath = OutputFolder + BaseName + std::string(kTextExtension);
        if (readable) {
            ReadableOutput = readableLines
                                 ? std::move(*readableLines)
                                 : ReadableHtmlToText(bytes, window_.CharsPerLine(), scope);
            CurrentLine = ReadableOutput.empty() ? std::string() : std::string(ReadableOutput.back());
            LineLength = static_cast<std::int32_t>(platform::CharacterCount(platform::ActiveCodePage(), CurrentLine));
        } else {
            // The width as the window has it while the text is lined up.
            const auto width = [this] { return window_.CharsPerLine(); };
            HtmlToTextResult text =
                HtmlToTextOfJoined(joined ? std::move(bytes) : JoinedText(std::move(bytes)), width, RuleLine);
            WholeText = std::move(text.wholeText);
            TextCuts = std::move(text.cuts);
            cutOutput = true;
            CurrentLine = std::move(text.currentLine);
            LineLength = text.lineLength;
            if (text.lastMatchPos)
                LastMatchPos = *text.lastMatchPos;
        }
        haveLines = true;
        const OutputLines output = readable ? OutputLines(ReadableOutput) : OutputLines(WholeText, TextCuts);
        written = SaveUnlessListedInput(output, name, sourceFolder, kTextExtension) && written;
    }
    if (window_.Direction() == Direction::TextToHtml) {
        // A direction changed since the text was made turns the text
        // just made into a page, as the lines hold it.
        if (cutOutput)
            TextLines = TextCuts.Lines(WholeText);
        else if (readable)
            TextLines = ReadableOutput.ToList();
        OutputPath = OutputFolder + BaseName + std::string(kPageExtension);
        PageLines = window_.ReadableText()
                        ? TextToHtmlPage(EscapedTextLines(inputLines()), BaseName, window_.WindowCaption())
                        : TextToHtmlPage(inputLines(), BaseName, window_.WindowCaption());
        written = SaveUnlessListedInput(PageLines, name, sourceFolder, kPageExtension) && written;
    }
    inputLines(); // neither direction: TextLines keeps the input's lines

    if (window_.StopRequested())
        return true; // the stop has reset the window; the loop ends above
    if (window_.SubfoldersChecked()) {
        // A skipped file keeps the skip report in the status bar.
        if (written)
            window_.SetStatusText(platform::FromUtf8(kConvertedStatus) + name);
        window_.SetProgressPosition(ProgressAfter(window_.ProgressMaximum(), i, ListedFileCount));
    }
    return true;
}

void Converter::HandFilesToWorkers(const UpToDateFiles& upToDate)
{
    // The same decisions as the pass above makes for each file, in the same
    // order, with the file's reading, converting and writing left to the
    // workers. The folders' identities are looked up once for each text,
    // when a file first needs them.
    bool identified = false;
    std::string identifiedSource, identifiedOutput;
    std::optional<platform::FolderId> source, output;
    for (std::int32_t i = 0; static_cast<float>(i) < ListedFileCount; ++i) {
        if (window_.StopRequested())
            return;
        std::optional<std::string> listed = window_.FileListName(i);
        if (!listed)
            return;
        std::string& name = *listed;
        BaseName = BaseNameOf(name);
        const std::string sourceFolder = window_.SourceFolderText();
        SourcePath = SourcePathOf(sourceFolder, name);
        OutputFolder = OutputFolderOf(window_.ResultFolderText());
        const Direction direction = window_.Direction();
        const std::string_view extension = OutputExtensionOf(direction);
        if (!extension.empty()) {
            OutputPath.assign(OutputFolder).append(BaseName).append(extension);
            if (upToDate.Holds(static_cast<std::size_t>(i), name)) {
                // Nothing to read or write: only the report, in its turn.
                workers_->Skip(SkippedConversion{std::move(name), OutputPath, {}, SkipCause::UpToDate});
                continue;
            }
        }
        if (!identified || sourceFolder != identifiedSource)
            source = platform::IdentifyFolder(identifiedSource = sourceFolder);
        if (!identified || OutputFolder != identifiedOutput) {
            identifiedOutput = OutputFolder;
            // Most often the source folder, just looked up, by another name.
            output = OutputFolder == sourceFolder + platform::kPathSeparator ? source
                                                                            : platform::IdentifyFolder(OutputFolder);
        }
        identified = true;

        FileTask task;
        task.name = name;
        task.sourcePath = SourcePath;
        task.baseName = BaseName;
        task.settings.direction = direction;
        task.settings.charsPerLine = window_.CharsPerLine();
        task.settings.readable = window_.ReadableText();
        task.settings.article = window_.ArticleOnly();
        task.settings.ruleLine = RuleLine;
        task.settings.caption = window_.WindowCaption();
        task.maxFileSize = MaxFileSize;
        if (!extension.empty()) {
            const std::string outputName = BaseName + std::string(extension);
            OutputPath = OutputFolder + outputName;
            task.outputPath = OutputPath;
            task.outputKey = output ? std::to_string(output->dev) + ":" + std::to_string(output->ino) + "/" + outputName
                                    : OutputPath;
            if (window_.FileListHolds(outputName) && source && output && *source == *output)
                task.skip = SkippedConversion{name, OutputPath, outputName};
        }
        if (!task.skip)
            NoteOutputFolder();
        workers_->Submit(std::move(task));
    }
}

void Converter::ScanFolder(const std::string& folder)
{
    // The identities of the folders entered so far: a folder reached a
    // second way (a bind mount, say) is not collected or searched again.
    std::unordered_set<platform::FolderId, FolderIdHash> seen;
    if (const auto id = platform::IdentifyFolder(folder))
        seen.insert(*id);
    // The first folder's list is the one the window shows already.
    ScanBelow(folder, seen, kNotListed, std::nullopt);
}

Converter::FolderLook Converter::LookAtFolder(const std::string& folder, bool judge)
{
    FolderLook look;
    look.stamp = platform::StampFolder(folder);
    // Whether it is settled is judged now, before it is listed.
    look.settled = judge && look.stamp && platform::StampSettled(*look.stamp);
    // One that cannot be looked at is listed all the same, which tells why.
    look.listed = platform::SearchFolderForWalk(folder + platform::kPathSeparator, look.entries, &look.error);
    return look;
}

void Converter::ScanBelow(const std::string& folder, std::unordered_set<platform::FolderId, FolderIdHash>& seen,
                          std::size_t index, const std::optional<platform::FolderStamp>& stamp, FolderLook* looked)
{
    std::string base = folder;
    if (base.empty() || base.back() != platform::kPathSeparator)
        base.push_back(platform::kPathSeparator);
    std::vector<platform::DirEntry> entries;
    int error = 0;
    bool listed = false;
    if (looked) {
        entries = std::move(looked->entries);
        error = looked->error;
        listed = looked->listed;
    } else {
        listed = platform::SearchFolderForWalk(base, entries, &error);
    }
    std::optional<ScanListing> listing;
    if (listed && stamp && index != kNotListed) {
        if (std::optional<std::vector<std::string>> files = platform::PlainFilesOfWalk(entries))
            listing = ScanListing{*stamp, std::move(*files)};
    }
    FolderListed(index, std::move(listing));
    if (!listed) {
        ReportUnreadable(folder, error);
        return;
    }
    if (lookAhead_)
        lookAhead_->Want(base, entries);
    for (const platform::DirEntry& entry : entries) {
        if (window_.StopRequested())
            return;
        if (entry.name == "." || entry.name == ".." || entry.attributes == 0)
            continue;
        const bool realFolder = IsRealFolder(entry);
        std::string child = base + entry.name;
        bool enter = realFolder;
        std::optional<platform::FolderStamp> childStamp;
        std::optional<FolderLook> childLook;
        if (realFolder) {
            // A folder met before is neither collected nor searched again;
            // one that cannot be looked at is searched, which reports it.
            if (lookAhead_)
                childLook = lookAhead_->TakeFolderLook(child);
            childStamp = childLook ? childLook->stamp : platform::StampFolder(child);
            enter = !childStamp || seen.insert(childStamp->id).second;
            // Whether it is settled is judged as the stamp is taken, before
            // the folder is listed.
            const bool settled = childLook ? childLook->settled
                                           : childStamp && ListFoldersOnce && platform::StampSettled(*childStamp);
            if (!settled)
                childStamp.reset();
        }
        std::size_t childIndex = kNotListed;
        if (entry.attributes == platform::kAttrFolder) {
            ++FolderCount;
            if (enter)
                childIndex = AppendFolder(child);
        } else {
            ++FileCount;
        }
        if (enter)
            ScanBelow(child, seen, childIndex, childStamp, childLook ? &*childLook : nullptr);
    }
}

std::size_t Converter::AppendFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(scanMutex_);
    FolderList.push_back(folder);
    FolderListLength = FolderList.size();
    return FolderList.size() - 1;
}

void Converter::FolderListed(std::size_t index, std::optional<ScanListing> listing)
{
    const std::size_t bytes = listing ? BytesOf(listing->plainFiles) : 0;
    // A folder is appended just before it is listed, and listed before any
    // folder is appended after it: every folder of the list is listed now.
    std::size_t listed = 0;
    {
        std::lock_guard<std::mutex> lock(scanMutex_);
        listed = foldersListed_ = FolderList.size();
        if (listing && scanListingBytes_ + bytes <= kScanListingBytes) {
            scanListingBytes_ += bytes;
            scanListings_.emplace(index, std::move(*listing));
        }
        scanMoved_.notify_all();
    }
    if (lookAhead_)
        lookAhead_->Listed(listed);
}

std::optional<Converter::ScanListing> Converter::TakeScanListing(std::size_t index, bool release)
{
    std::lock_guard<std::mutex> lock(scanMutex_);
    const auto kept = scanListings_.find(index);
    if (kept == scanListings_.end())
        return std::nullopt;
    std::optional<ScanListing> listing(std::move(kept->second));
    scanListings_.erase(kept);
    if (release)
        scanListingBytes_ -= BytesOf(listing->plainFiles);
    return listing;
}

void Converter::ReleaseScanListing(const ScanListing& listing)
{
    const std::size_t bytes = BytesOf(listing.plainFiles);
    std::lock_guard<std::mutex> lock(scanMutex_);
    scanListingBytes_ -= bytes;
}

std::string Converter::ListedFolder(std::size_t index)
{
    std::lock_guard<std::mutex> lock(scanMutex_);
    return FolderList[index];
}

void Converter::ReportUnreadableByThePass(const std::string& folder, int error)
{
    AwaitScan();
    ReportUnreadable(folder, error);
}

void Converter::ReportUnreadable(const std::string& folder, int error)
{
    if (!unreadable_.insert(folder).second)
        return;
    ++UnreadableFolderCount;
    window_.ReportUnreadableFolder(folder, platform::SystemReason(error));
}

void Converter::ConvertFolders()
{
    outputFolders_.clear();
    // However the run ends, the store lets go of the disks it holds and the
    // side thread ends.
    struct EndOfRun {
        FileStore& files;
        std::unique_ptr<SideThread>& side;
        ~EndOfRun()
        {
            side.reset();
            files.EndRun();
        }
    } endOfRun{files_, side_};
    WalkFolders();
    if (workers_)
        workers_->Finish();
    // A run that reports success has its outputs on the disk.
    files_.SyncFolders(outputFolders_);
}

void Converter::NoteOutputFolder()
{
    if (outputFolders_.empty() || outputFolders_.back() != OutputFolder)
        outputFolders_.push_back(OutputFolder);
}

// The scan on a thread of its own, beside the pass. However the walk ends,
// the scan's thread is waited for. After an error of the pass the scan still
// goes to its end, as it would have before the pass began: the run's counts
// and reports are the same.
class Converter::ScanBeside {
public:
    explicit ScanBeside(Converter& converter) : c_(converter)
    {
        {
            std::lock_guard<std::mutex> lock(c_.scanMutex_);
            c_.scanRunning_ = true;
            c_.scanError_ = nullptr;
        }
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            Run(); // no thread to be had: the scan is done first
        }
    }
    ~ScanBeside()
    {
        if (thread_.joinable())
            thread_.join();
    }
    ScanBeside(const ScanBeside&) = delete;
    ScanBeside& operator=(const ScanBeside&) = delete;

private:
    void Run()
    {
        std::exception_ptr error;
        try {
            c_.ScanFolder(c_.SourceRoot);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(c_.scanMutex_);
        c_.scanRunning_ = false;
        c_.foldersListed_ = c_.FolderList.size();
        c_.scanError_ = error;
        c_.scanMoved_.notify_all();
    }

    Converter& c_;
    std::thread thread_;
};

bool Converter::NextFolder(std::size_t index, std::string& folder)
{
    std::unique_lock<std::mutex> lock(scanMutex_);
    scanMoved_.wait(lock, [&] { return !scanRunning_ || index < foldersListed_; });
    if (scanError_)
        std::rethrow_exception(scanError_);
    if (index >= FolderList.size())
        return false;
    folder = FolderList[index];
    return true;
}

void Converter::AwaitScan()
{
    std::unique_lock<std::mutex> lock(scanMutex_);
    scanMoved_.wait(lock, [this] { return !scanRunning_; });
}

void Converter::WalkFolders()
{
    std::optional<ScanBeside> scan;
    std::optional<LookAhead> ahead;
    if (window_.SubfoldersChecked()) {
        if (ScanBesideThePass && !SourceRoot.empty() && SourceRoot.front() == platform::kPathSeparator) {
            scan.emplace(*this);
        } else {
            // The side thread looks at the folders the scan has listed
            // while the scan lists the next ones.
            if (OnlyNewer && ListFoldersOnce) {
                if (const Direction direction = window_.Direction(); !OutputExtensionOf(direction).empty())
                    ahead.emplace(*this, direction);
            }
            ScanFolder(SourceRoot);
            if (ahead)
                ahead->ScanEnded(FolderList.size());
        }
    }
    for (std::size_t i = 0;; ++i) {
        if (window_.StopRequested())
            return;
        std::string folder;
        if (!NextFolder(i, folder))
            break;
        std::optional<UpToDateFiles> decided;
        if (!(ahead ? EnterPreparedFolder(folder, ahead->Take(i), decided) : EnterFolderOfList(folder, TakeScanListing(i))))
            continue;
        platform::SetCurrentFolder(folder); // whether it succeeds does not matter
        files_.PrepareFolder(folder);
        ListedFileCount = static_cast<float>(window_.FileListCount());
        if (decided)
            ConvertFiles(*decided);
        else
            ConvertFiles();
    }
}

bool Converter::EnterPreparedFolder(const std::string& folder, PreparedFolder prepared,
                                    std::optional<UpToDateFiles>& decided)
{
    // What was prepared of the scan's list counted in what the scan keeps.
    if (prepared.listing)
        ReleaseScanListing(*prepared.listing);
    if (prepared.list && platform::StampFolder(folder) == prepared.listing->stamp &&
        window_.EnterFolderWithList(folder, std::move(*prepared.list))) {
        // What the pass would look at in the decision's place.
        if (window_.Direction() == prepared.direction &&
            window_.SourceFolderText() + platform::kPathSeparator == prepared.sourceText &&
            OutputFolderOf(window_.ResultFolderText()) == prepared.outputText)
            decided = std::move(prepared.upToDate);
        return true;
    }
    return EnterFolderOfList(folder, std::move(prepared.listing));
}

bool Converter::EnterFolderOfList(const std::string& folder, std::optional<ScanListing> listing)
{
    // A folder unchanged since the scan listed it (and could list it) is
    // entered with that list: one look at the folder in place of two
    // listings.
    if (listing && platform::StampFolder(folder) == listing->stamp) {
        if (!window_.EnterListedFolder(folder, listing->plainFiles))
            window_.EnterFolder(folder);
        return true;
    }
    if (const int error = platform::FolderListingError(folder); error != 0 && error != ENOENT) {
        ReportUnreadableByThePass(folder, error);
        return false;
    }
    window_.EnterFolder(folder);
    return true;
}

} // namespace engine
