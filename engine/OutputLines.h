#pragma once
// The lines of an output file without a string for each line.
//
// The line filling of HTML to text cuts a text into lines of so many
// characters. Kept as a list of strings, a page cut at width 1 costs some
// 30 bytes for every character; LineCuts keeps only where the width
// changed, and the lines are read back from the text when they are saved.
// OutputLines is what a save takes: either a string list or a text with
// its cuts; OutputBytes gives its file bytes (each line followed by CR LF)
// piece by piece, so no second copy of a big output is ever made.
#include "platform/CodePage.h"
#include "platform/StringList.h"
#include "platform/AtomicSave.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Where a transform reads the line width: a fixed width, or a callable that
// gives the width as it stands at that moment (another thread may change
// it), asked again at every point where the transform reads the width. A
// WidthSource refers to its callable and does not own it: it is a
// parameter, never kept beyond the call it is given to.
class WidthSource {
public:
    WidthSource(std::int32_t fixed) : fixed_(fixed) {} // NOLINT: a width is a width source
    template <class Read, class = std::enable_if_t<std::is_invocable_r_v<std::int32_t, const Read&> &&
                                                   !std::is_convertible_v<Read, std::int32_t>>>
    WidthSource(const Read& read) // NOLINT: as a callable
        : read_([](const void* callable) -> std::int32_t { return (*static_cast<const Read*>(callable))(); }),
          callable_(&read)
    {
    }
    std::int32_t operator()() const { return read_ ? read_(callable_) : fixed_; }

private:
    std::int32_t (*read_)(const void*) = nullptr;
    const void* callable_ = nullptr;
    std::int32_t fixed_ = 0;
};

class LineCuts {
public:
    // The cuts of `text` into lines of `charsPerLine` characters of the
    // active code page: before each character the width is read afresh, and
    // when the line under way holds that many characters or more it ends
    // there. A width of 0 or less therefore gives a first empty line and
    // then one line per character; the empty text gives one empty line.
    static LineCuts Fill(std::string_view text, WidthSource charsPerLine);
    // The same with the width asked of `nextWidth()` before each character.
    template <class NextWidth>
    static LineCuts FillWith(std::string_view text, NextWidth&& nextWidth);

    std::size_t LineCount() const { return lineCount_; }
    // Offset of the last line in the text, and its length in characters.
    std::size_t LastLineBegin() const { return lastBegin_; }
    std::int32_t LastLineLength() const { return lastLength_; }

    // The lines of `text`, which must be the text the cuts were made for.
    platform::StringList Lines(std::string_view text) const;

    // Reads the lines of `text` one after another.
    class Cursor {
    public:
        Cursor(const LineCuts& cuts, std::string_view text) : cuts_(&cuts), text_(text) { Rewind(); }
        void Rewind();
        bool Next(std::string_view& line);

    private:
        const LineCuts* cuts_;
        std::string_view text_;
        std::size_t run_ = 0;     // the run being read
        std::size_t pos_ = 0;     // where its next line begins
        std::size_t given_ = 0;   // its full lines given so far
        bool runDone_ = false;    // its closing line given as well
    };

private:
    // Lines from `begin`: `full` lines of `chars` characters each, then, if
    // `closed`, one shorter line up to where the next run begins (possibly
    // empty: the first line at a width of 0). The last run ends with the
    // rest of the text instead.
    struct Run {
        std::size_t begin = 0;
        std::size_t chars = 1;
        std::size_t full = 0;
        bool closed = false;
    };
    void Cut(std::size_t start, std::size_t at, std::int64_t length, std::int32_t width);

    std::vector<Run> runs_{Run{}};
    platform::CodePage codePage_ = platform::CodePage::Utf8;
    std::size_t lineCount_ = 1;
    std::size_t lastBegin_ = 0;
    std::int32_t lastLength_ = 0;
};

template <class NextWidth>
LineCuts LineCuts::FillWith(std::string_view text, NextWidth&& nextWidth)
{
    LineCuts cuts;
    cuts.codePage_ = platform::ActiveCodePage();
    const std::size_t n = text.size();
    std::size_t start = 0;
    std::int64_t length = 0;
    if (cuts.codePage_ == platform::CodePage::Cp1251) {
        // One byte, one character: the line under way is text[start, p).
        for (std::size_t p = 0; p < n; ++p) {
            const std::int32_t width = nextWidth();
            if (static_cast<std::int64_t>(p - start) >= width) {
                cuts.Cut(start, p, static_cast<std::int64_t>(p - start), width);
                start = p;
            }
        }
        length = static_cast<std::int64_t>(n - start);
    } else {
        // Characters of one or more bytes: a line is cut only where a
        // character begins.
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = bytes + n;
        for (std::size_t p = 0; p < n;) {
            const std::int32_t width = nextWidth();
            if (length >= width) {
                cuts.Cut(start, p, length, width);
                start = p;
                length = 0;
            }
            p += bytes[p] < 0x80 ? 1 : platform::CharacterLength(cuts.codePage_, bytes + p, end);
            ++length;
        }
    }
    cuts.lastBegin_ = start;
    cuts.lastLength_ = static_cast<std::int32_t>(length);
    return cuts;
}

// An array of trivially copyable values that grows by realloc: glibc moves
// a big block by remapping its pages, where std::vector and std::string
// copy it into a new block and so hold both for a while; LineText of a big
// page would peak at twice its size there.
template <class T>
class ReallocArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ReallocArray() = default;
    ReallocArray(const ReallocArray& other) { append(other.data_, other.size_); }
    ReallocArray(ReallocArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    ReallocArray& operator=(ReallocArray other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~ReallocArray() { std::free(data_); }

    std::size_t size() const { return size_; }
    const T* data() const { return data_; }
    T operator[](std::size_t i) const { return data_[i]; }
    void append(const T* values, std::size_t count)
    {
        if (count == 0)
            return;
        if (capacity_ - size_ < count)
            Grow(count);
        std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
    }
    void push_back(T value) { append(&value, 1); }
    // Keeps the first `count` values (no more than there are).
    void truncate(std::size_t count) { size_ = count; }

private:
    void Grow(std::size_t count)
    {
        const std::size_t capacity = std::max({size_ + count, 2 * capacity_, 64 / sizeof(T)});
        void* const grown = std::realloc(data_, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Lines kept in one text, with where each of them ends: what a list of
// strings holds, without a string (and its spare room) for every line.
class LineText {
public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.size() == 0; }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return text().substr(begin, ends_[i] - begin);
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    void push_back(std::string_view line)
    {
        text_.append(line.data(), line.size());
        ends_.push_back(text_.size());
    }
    void pop_back()
    {
        ends_.truncate(ends_.size() - 1);
        text_.truncate(empty() ? 0 : ends_[size() - 1]);
    }
    // The bytes of all lines, one after another.
    std::string_view text() const { return std::string_view(text_.data(), text_.size()); }
    platform::StringList ToList() const;

private:
    ReallocArray<char> text_;
    ReallocArray<std::size_t> ends_;
};

// A view of the lines to save: a string list, lines in one text, or a text
// with its cuts. The viewed lines must outlive the view.
class OutputLines {
public:
    OutputLines(const platform::StringList& lines) : list_(&lines) {} // NOLINT: a list is the usual case
    OutputLines(const LineText& lines) : lineText_(&lines) {}          // NOLINT: as the list
    OutputLines(std::string_view text, const LineCuts& cuts) : text_(text), cuts_(&cuts) {}

    std::size_t Count() const
    {
        return list_ ? list_->size() : lineText_ ? lineText_->size() : cuts_->LineCount();
    }
    // An upper bound of the saved bytes' size.
    std::size_t ByteSizeBound() const;
    platform::StringList ToList() const;

    class Cursor {
    public:
        explicit Cursor(const OutputLines& lines);
        void Rewind();
        bool Next(std::string_view& line);

    private:
        const platform::StringList* list_;
        const LineText* lineText_;
        std::size_t index_ = 0;
        LineCuts::Cursor cuts_;
    };

private:
    const platform::StringList* list_ = nullptr;
    const LineText* lineText_ = nullptr;
    std::string_view text_;
    const LineCuts* cuts_ = nullptr;
};

// The bytes of a saved output file, each line followed by CR LF, in pieces
// of at most 256 KiB (a single longer line is given as it is).
class OutputBytes final : public platform::ByteSource {
public:
    explicit OutputBytes(const OutputLines& lines) : cursor_(lines) {}
    void Rewind() override;
    bool Next(std::string_view& piece) override;

private:
    OutputLines::Cursor cursor_;
    std::string buffer_;
    std::string_view pending_; // a line that did not fit the last piece
    bool havePending_ = false;
    bool crlfDue_ = false;     // the CR LF of a line given alone
};

// The same bytes in one string (for small outputs and the filter).
std::string JoinedOutput(const OutputLines& lines);

} // namespace engine
