/*
 * Converts a stream of pages, from web archives or from JSON Lines on standard input, into one
 * JSON object per line. RunWarc and RunJsonLines open an OutputSink, then read on the calling
 * thread and submit pages to an OrderedWork, whose items build the lines; an Emitter, called in
 * input order, counts outcomes, prints reports and writes lines. Bad records and lines are
 * submitted as outcomes too, so their messages keep their place among the pages. The Emitter holds
 * the first write error, which the reading loops check before each step. EndRun comes last, once
 * the work is finished, and gives the exit status.
 */
#include "cli/RecordStreams.h"

#include "cli/JsonText.h"
#include "cli/Options.h"
#include "cli/OrderedWork.h"
#include "cli/ShownName.h"
#include "cli/WarcReader.h"
#include "platform/AtomicSave.h"
#include "platform/FileError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

// Bytes of input the items in flight may hold (a bigger page is done alone).
constexpr std::size_t kBudget = 4u << 20;
constexpr std::size_t kReadBlock = 256 * 1024;

std::string ShownOnStderr(const std::string& name) { return Shown(name, NameStyleFor(STDERR_FILENO)); }

// Where the lines go: standard output, or a temporary file beside the
// output file that replaces it once every line is written.
class OutputSink {
public:
    explicit OutputSink(std::string path) : path_(std::move(path)) {}
    ~OutputSink()
    {
        // A descriptor still open here means that Commit did not run, so the unfinished file is
        // removed and an earlier output file stays as it was.
        if (fd_ >= 0 && !path_.empty()) {
            ::close(fd_);
            ::unlink(temp_.c_str());
        }
    }
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // "" or the error's message.
    std::string Open()
    {
        if (path_.empty()) {
            fd_ = STDOUT_FILENO;
            return {};
        }
        // Made in the output's own folder because rename cannot cross file systems: "out/a.jsonl"
        // gives "out/.verdalo-XXXXXX", in which mkostemp replaces the X's in place.
        const std::size_t slash = path_.rfind('/');
        temp_ = (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) + ".verdalo-XXXXXX";
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0)
            return platform::FileError::FromErrno(platform::kCannotCreate, path_, errno).what();
        ::fchmod(fd_, 0666 & ~CurrentUmask());
        return {};
    }

    // 0 or the error number.
    int Write(std::string_view bytes) { return platform::WriteAll(fd_, bytes); }

    // "" or the error's message: the output file in place, on the disk.
    std::string Commit()
    {
        if (path_.empty())
            return {};
        // Flushed before the rename, so that the output's name does not come to point at data not
        // yet on the disk. The first error is kept, and the file is closed either way.
        int error = ::fsync(fd_) == 0 ? 0 : errno;
        if (::close(fd_) != 0 && error == 0)
            error = errno;
        fd_ = -1;
        if (error == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0)
            error = errno;
        if (error != 0) {
            ::unlink(temp_.c_str());
            return WriteError(error);
        }
        return {};
    }

    std::string WriteError(int error) const
    {
        if (path_.empty())
            return "Cannot write standard output: " + platform::SystemReason(error);
        return platform::FileError::FromErrno("Cannot write file", ShownOnStderr(path_), error).what();
    }

private:
    // mkostemp creates a file for its owner alone; with this mask the output gets the usual mode,
    // such as 0644 under umask 022. umask() tells the mask only by setting it, for the whole
    // process, so the call belongs before the worker threads start, which is when Open runs.
    static mode_t CurrentUmask()
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// The counts of a run and the writing of its outcomes, in input order.
class Emitter {
public:
    explicit Emitter(OutputSink& sink) : sink_(sink) {}

    // Called by one thread at a time, so the counts are plain ints; they are read only after the
    // work has finished.
    void operator()(Outcome& outcome)
    {
        switch (outcome.kind) {
        case Outcome::Kind::Converted: ++converted_; break;
        case Outcome::Kind::Skipped: ++skipped_; break;
        case Outcome::Kind::Bad: ++bad_; break;
        }
        if (!outcome.report.empty())
            std::fprintf(stderr, "verdalo-batch: %s\n", outcome.report.c_str());
        // After a failed write no further line is tried, so the first error is the one kept, while
        // counts and reports go on.
        if (!outcome.line.empty() && writeError_.load(std::memory_order_relaxed) == 0) {
            if (const int error = sink_.Write(outcome.line))
                writeError_.store(error, std::memory_order_relaxed);
        }
    }

    int WriteError() const { return writeError_.load(std::memory_order_relaxed); }
    int converted_ = 0, skipped_ = 0, bad_ = 0;

private:
    OutputSink& sink_;
    // Atomic because a worker may set it while the reading thread polls it.
    std::atomic<int> writeError_{0};
};

Outcome Bad(std::string report)
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::Bad;
    outcome.report = std::move(report);
    return outcome;
}

Outcome Skipped()
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::Skipped;
    return outcome;
}

// `head` + the page's conversion as a JSON string + `tail`.
std::string ConvertedLine(std::string head, std::string page, std::string_view charset, const StreamRun& run,
                          std::string_view tail)
{
    const auto output = engine::ConvertedLines(std::move(page), run.baseName, run.settings, charset);
    std::string line = std::move(head);
    line.push_back('"');
    if (output) {
        engine::OutputBytes bytes(output->Lines());
        std::string_view piece;
        while (bytes.Next(piece))
            json::AppendEscaped(line, piece);
    }
    line.push_back('"');
    line.append(tail);
    return line;
}

// Ends the run: the output in place and the exit status.
int EndRun(OutputSink& sink, const Emitter& emit, bool stopped)
{
    // A failure outranks a stop: 1 for a failed write, a failed commit or a bad item, 130 only for
    // a stopped run without these. After a write error Commit is skipped, which leaves a temporary
    // file to the sink's destructor; bad items or a stop do not keep the output from being put in
    // place.
    int status = kDone;
    if (const int error = emit.WriteError()) {
        std::fprintf(stderr, "verdalo-batch: %s\n", sink.WriteError(error).c_str());
        status = kFileError;
    } else if (const std::string failed = sink.Commit(); !failed.empty()) {
        std::fprintf(stderr, "verdalo-batch: %s\n", failed.c_str());
        status = kFileError;
    }
    if (status == kDone && emit.bad_ > 0)
        status = kFileError;
    if (status == kDone && stopped)
        status = kStopped;
    return status;
}

// A null pointer means a run that cannot be stopped. Relaxed order is enough, as the flag only
// ends loops and publishes no other data.
bool StopRequested(const StreamRun& run)
{
    return run.stopRequested && run.stopRequested->load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Web archives
// ---------------------------------------------------------------------------

bool IsHtmlType(std::string_view mediaType)
{
    return mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

std::string LoweredPrefix(std::string_view text, std::size_t n)
{
    std::string out(text.substr(0, n));
    for (char& c : out)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return out;
}

// Reads archives on the submitting thread and queues one item for each record or problem, so that
// outcomes come out in archive order. Queued pages hold a pointer to this object, which therefore
// has to live until the work is finished.
class ArchiveRun {
public:
    ArchiveRun(const StreamRun& run, OrderedWork& work) : run_(run), work_(work) {}

    int records = 0;

    // Reads one archive; false when the run is to stop.
    void Read(const std::string& name, int fd, const Emitter& emit)
    {
        warc::ArchiveBytes bytes(fd);
        warc::RecordReader reader(bytes);
        const std::string shown = ShownOnStderr(name);
        warc::RecordHead head;
        while (!StopRequested(run_) && emit.WriteError() == 0) {
            const warc::RecordReader::Step step = reader.Next(head);
            if (step == warc::RecordReader::Step::End)
                break;
            if (step == warc::RecordReader::Step::Bad) {
                Report(shown + ": " + reader.BadPlace() + ": " + reader.BadReason());
                continue;
            }
            ++records;
            Record(reader, head, shown);
        }
    }

    // Queued rather than printed, so the message appears between the outcomes of its neighbours.
    // It counts 0 bytes, but still takes one of the places that limit the items in flight.
    void Report(std::string report)
    {
        work_.Submit(0, [report = std::move(report)]() mutable { return Bad(std::move(report)); });
    }

private:
    // An unwanted record is still taken to its end, and only then counted as skipped; one whose
    // end fails is reported as bad instead.
    void Skip(warc::RecordReader& reader, const std::string& shown)
    {
        if (reader.EndRecord())
            work_.Submit(0, [] { return Skipped(); });
        else
            Report(shown + ": " + reader.BadPlace() + ": " + reader.BadReason());
    }

    void Record(warc::RecordReader& reader, const warc::RecordHead& head, const std::string& shown)
    {
        // "application/http" is 16 characters long, so parameters after it, as in
        // "application/http; msgtype=response", do not matter.
        if (head.type != "response" || LoweredPrefix(head.contentType, 16) != "application/http") {
            Skip(reader, shown);
            return;
        }
        // The HTTP header, and the first bytes of the payload.
        start_.clear();
        reader.AppendBlock(start_, 64 * 1024);
        const std::string& start = start_;
        const warc::HttpHead http = warc::ReadHttpHead(start);
        // Without a media type the payload's first bytes decide; a type that is given and is not
        // HTML rules the page out.
        if (!http.valid || http.status != 200 ||
            !(IsHtmlType(http.mediaType) ||
              (http.mediaType.empty() && warc::LooksLikeHtml(std::string_view(start).substr(http.length))))) {
            Skip(reader, shown);
            return;
        }
        // Payload bytes already in start plus those still unread: 65536 read, a header of 400 and
        // 10000 left make 75136. Compared before the payload is gathered, so an oversized page
        // takes no memory for its whole body.
        const std::uint64_t size = start.size() - http.length + reader.BlockLeft();
        if (size > run_.maxSize) {
            if (reader.EndRecord())
                Report(shown + ": " + head.place + ": page of " + std::to_string(size) +
                       " bytes is over --max-size");
            else
                Report(shown + ": " + reader.BadPlace() + ": " + reader.BadReason());
            return;
        }
        std::string payload;
        payload.reserve(static_cast<std::size_t>(size));
        payload.append(start, http.length);
        reader.AppendBlock(payload, static_cast<std::size_t>(size) - payload.size());
        if (!reader.EndRecord()) {
            Report(shown + ": " + reader.BadPlace() + ": " + reader.BadReason());
            return;
        }
        std::string place = shown + ": " + head.place;
        // Chunking is the outer layer, put around bytes that may already be compressed, so it is
        // undone first.
        if (http.chunked) {
            std::string body;
            if (!warc::Unchunk(payload, body)) {
                Report(place + ": broken chunked transfer encoding");
                return;
            }
            payload = std::move(body);
        }
        // Compressed content can be far larger than the record, so the check above does not cover
        // it and maxSize is passed on to the decoder.
        if (!http.contentEncoding.empty() && http.contentEncoding != "identity") {
            std::string body;
            if (std::string reason = warc::DecodeContent(http.contentEncoding, payload, run_.maxSize, body);
                !reason.empty()) {
                Report(place + ": " + reason);
                return;
            }
            payload = std::move(body);
        }
        // Built here and not in the work, because head is filled again for the next record.
        std::string json = "{\"url\":";
        json::AppendString(json, head.targetUri);
        json += ",\"date\":";
        json::AppendString(json, head.date);
        json += ",\"record\":";
        json::AppendString(json, head.recordId);
        json += ",\"text\":";
        // Taken before the call, whose capture moves the payload away.
        const std::size_t bytes = payload.size();
        work_.Submit(bytes, [this, json = std::move(json), payload = std::move(payload),
                             charset = http.charset]() mutable {
            Outcome outcome;
            outcome.line = ConvertedLine(std::move(json), std::move(payload), charset, run_, "}\n");
            return outcome;
        });
    }

    const StreamRun& run_;
    OrderedWork& work_;
    std::string start_; // a record's first bytes; its room is kept from record to record
};

// ---------------------------------------------------------------------------
// JSON Lines
// ---------------------------------------------------------------------------

// The lines of standard input; a line longer than `most` bytes is passed
// over (its length reported) rather than kept.
class LineSource {
public:
    explicit LineSource(std::size_t most) : most_(most), buffer_(kReadBlock) {}

    enum class Got { Line, TooLong, End, Error };
    // Joins blocks until a newline or the end of input. The newline is not part of the line, and a
    // last line without one still counts: "a\nb" gives a, then b, then End.
    Got Next(std::string& line)
    {
        line.clear();
        bool tooLong = false;
        bool any = false; // bytes of this line were read
        for (;;) {
            const char* const from = buffer_.data() + start_;
            const void* const newline = std::memchr(from, '\n', end_ - start_);
            const std::size_t n =
                newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - from) : end_ - start_;
            any = any || n > 0 || newline;
            if (!tooLong && line.size() + n > most_) {
                tooLong = true;
                // Assigning a new string frees the memory, which clear() could keep; from here the
                // loop reads on only to find the line's end.
                line = std::string();
            }
            if (!tooLong)
                line.append(from, n);
            start_ += n;
            if (newline) {
                ++start_;
                return tooLong ? Got::TooLong : Got::Line;
            }
            // The block is used up at this point, so ReadSome may overwrite it from the beginning.
            start_ = end_ = 0;
            const ssize_t got = ReadSome();
            if (got < 0)
                return Got::Error;
            if (got == 0)
                return tooLong ? Got::TooLong : any ? Got::Line : Got::End;
            end_ = static_cast<std::size_t>(got);
        }
    }
    int error = 0;

private:
    ssize_t ReadSome()
    {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = errno;
            return n;
        }
    }

    std::size_t most_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
};

// The newline is already gone; '\r' is what remains of an empty line ended by CR LF.
bool IsBlank(std::string_view line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

// Replaces the page's member by its conversion and copies the others as they were written.
// {"id":7,"html":"x","n":1} gives the head {"id":7,"text": and the tail ,"n":1} with the converted
// string between them. The members point into line, so it may be freed only after the page, head
// and tail have been copied out.
Outcome ConvertLine(std::string line, std::size_t number, const StreamRun& run)
{
    const bool toHtml = run.settings.direction == engine::Direction::TextToHtml;
    const std::string_view inKey = toHtml ? "text" : "html";
    const std::string_view outKey = toHtml ? "html" : "text";
    const std::string place = "line " + std::to_string(number) + ": ";
    std::vector<json::Member> members;
    if (std::string reason = json::ReadObject(line, members); !reason.empty())
        return Bad(place + "not a JSON object: " + reason);
    std::optional<std::size_t> page;
    std::vector<bool> dropped(members.size(), false);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string key = json::StringBytes(members[i].key);
        if (key == inKey) {
            if (page)
                return Bad(place + "the key \"" + std::string(inKey) + "\" is given twice");
            page = i;
        } else if (key == outKey) {
            dropped[i] = true; // the output's own member takes its place
        }
    }
    if (!page)
        return Bad(place + "no \"" + std::string(inKey) + "\" key");
    if (members[*page].value.front() != '"')
        return Bad(place + "\"" + std::string(inKey) + "\" is not a string");
    std::string bytes = json::StringBytes(members[*page].value);
    // Measured after decoding, since escapes make the text in the line longer than the page.
    if (bytes.size() > run.maxSize)
        return Bad(place + std::string(inKey) + " of " + std::to_string(bytes.size()) +
                   " bytes is over --max-size");
    std::string head = "{", tail;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (dropped[i] || i == *page)
            continue;
        std::string& to = i < *page ? head : tail;
        // In the head a comma is needed only after an earlier member, when more than "{" is there;
        // the tail follows the page's member, so each of its members starts with one.
        if (i < *page ? to.size() > 1 : true)
            to += ',';
        to.append(members[i].key);
        to += ':';
        to.append(members[i].value);
    }
    if (head.size() > 1)
        head += ',';
    head += '"';
    head += outKey;
    head += "\":";
    tail += "}\n";
    line = std::string(); // the page's bytes are all that is needed now
    Outcome outcome;
    outcome.line = ConvertedLine(std::move(head), std::move(bytes), {}, run, tail);
    return outcome;
}

} // namespace

int RunWarc(const StreamRun& run, const std::vector<std::string>& files)
{
    OutputSink sink(run.output);
    if (const std::string failed = sink.Open(); !failed.empty()) {
        std::fprintf(stderr, "verdalo-batch: %s\n", failed.c_str());
        return kFileError;
    }
    Emitter emit(sink);
    int records = 0;
    {
        OrderedWork work(run.jobs, kBudget, [&emit](Outcome& outcome) { emit(outcome); });
        ArchiveRun archives(run, work);
        try {
            for (const std::string& name : files) {
                if (StopRequested(run) || emit.WriteError() != 0)
                    break;
                const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) {
                    archives.Report(
                        platform::FileError::FromErrno(platform::kCannotOpen, ShownOnStderr(name), errno).what());
                    continue;
                }
                archives.Read(name, fd, emit);
                if (fd != STDIN_FILENO)
                    ::close(fd);
            }
        } catch (const std::bad_alloc&) {
            // Ends the reading of further archives; pages already queued are still emitted, and
            // this report counts as bad, so the exit status is 1.
            archives.Report("Cannot read the archive: Cannot allocate memory");
        }
        // Needed before the block ends: archives is destroyed before work, and queued pages still
        // use it.
        work.Finish();
        records = archives.records;
    }
    const bool stopped = StopRequested(run);
    std::fprintf(stderr, "%d records read from %zu archives; %d pages converted, %d other records skipped, %d bad.%s\n",
                 records, files.size(), emit.converted_, emit.skipped_, emit.bad_, stopped ? " Stopped." : "");
    return EndRun(sink, emit, stopped);
}

int RunJsonLines(const StreamRun& run)
{
    OutputSink sink(run.output);
    if (const std::string failed = sink.Open(); !failed.empty()) {
        std::fprintf(stderr, "verdalo-batch: %s\n", failed.c_str());
        return kFileError;
    }
    Emitter emit(sink);
    // A line may spell each byte of its page as an escape of six.
    const std::size_t most = run.maxSize > (SIZE_MAX - (1u << 20)) / 6 ? SIZE_MAX
                                                                        : static_cast<std::size_t>(run.maxSize) * 6 + (1u << 20);
    std::size_t lines = 0;
    int readError = 0;
    {
        OrderedWork work(run.jobs, kBudget, [&emit](Outcome& outcome) { emit(outcome); });
        // With a maxSize of 1000 the limit is 6000 + 1048576 = 1054576 bytes, the second part
        // leaving room for the other members; where the sum would overflow it is SIZE_MAX. This
        // bounds what is kept of a line, while ConvertLine checks the page itself.
        LineSource source(most);
        std::string line;
        while (!StopRequested(run) && emit.WriteError() == 0) {
            const LineSource::Got got = source.Next(line);
            if (got == LineSource::Got::End)
                break;
            if (got == LineSource::Got::Error) {
                readError = source.error;
                break;
            }
            // Blank and overlong lines are numbered too, so messages match the lines of the input.
            const std::size_t number = ++lines;
            if (got == LineSource::Got::TooLong) {
                work.Submit(0, [number, most] {
                    return Bad("line " + std::to_string(number) + ": longer than " + std::to_string(most) +
                               " bytes, over --max-size");
                });
                continue;
            }
            if (IsBlank(line))
                continue;
            const std::size_t bytes = line.size();
            work.Submit(bytes, [&run, number, line = std::move(line)]() mutable {
                return ConvertLine(std::move(line), number, run);
            });
            line = std::string();
        }
        work.Finish();
    }
    if (readError != 0)
        std::fprintf(stderr, "verdalo-batch: Cannot read standard input: %s\n",
                     platform::SystemReason(readError).c_str());
    const bool stopped = StopRequested(run);
    std::fprintf(stderr, "%zu lines read; %d converted, %d bad.%s\n", lines, emit.converted_, emit.bad_,
                 stopped ? " Stopped." : "");
    const int status = EndRun(sink, emit, stopped);
    // A read error gives status 1 even after a stop or a successful commit; the lines read before
    // it are still converted and written.
    return readError != 0 ? kFileError : status;
}

} // namespace cli
