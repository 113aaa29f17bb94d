#pragma once
// The events of a page's parse kept in page order, so that the page can be
// looked at whole before its text is laid out (the article scope): the
// start and end of every element that is shown, with the few attributes
// that tell what an element is for, and the text between them. What the
// readable text leaves out (scripts, styles, hidden elements) is not kept.
// The events are given again, all of them or some, to a PageSink.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace engine::readable {

// libxml2's attributes of an element: name and value pairs, ended by null.
using Attributes = const unsigned char**;

// Takes a page's events, as the parser gives them.
class PageSink {
public:
    virtual void Start(std::string_view name, Attributes attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view utf8) = 0;

protected:
    ~PageSink() = default;
};

// True for an element whose content readable text leaves out (Readable.cpp).
bool LeftOut(std::string_view name, Attributes attributes);
// True for an element that has a place in a page's head (title, meta ...).
// Any other element in the head starts the page's body (Readable.cpp).
bool BelongsInHead(std::string_view name);

inline constexpr std::uint32_t kNoElement = std::numeric_limits<std::uint32_t>::max();

struct Element {
    std::uint32_t parent = kNoElement;
    std::uint32_t begin = 0; // its start event
    std::uint32_t end = 0;   // its end event
    std::uint16_t name = 0;  // PageEvents::Name
    std::int32_t start = 1;  // an ordered list's first number
    // Where its marks (PageEvents::Marks) and its kept attributes
    // (PageEvents::KeptAttributes) stand in the page's store of them: a
    // string for each would take more than the element itself.
    std::uint32_t marksAt = 0;
    std::uint32_t marksSize = 0;
    std::uint32_t attributesAt = 0;
    std::uint32_t attributesSize = 0;
};

// Twelve bytes: a page keeps one for every start, end and text. Offsets fit
// in 32 bits, as what a page keeps stays far below 4 GB (its budget).
struct Event {
    enum class Kind : std::uint8_t { Start, End, Text };
    Kind kind;
    std::uint32_t size;  // Text: its length in bytes
    std::uint32_t index; // Start and End: the element; Text: its offset in the text
};

class PageEvents final : public PageSink {
public:
    // Once what is kept takes more than `budget` bytes, the events kept so
    // far are given to `overflow` and every later one goes there as it
    // comes: the page is too big to be looked at whole, and is laid out
    // as a whole page is.
    // With `keepAttributes`, the attributes a page's Markdown needs (links'
    // and images' addresses, alternative texts and titles, a code block's
    // class, a list's start, a cell's spans) are kept and given again too.
    PageEvents(PageSink& overflow, std::size_t budget, bool keepAttributes = false)
        : overflow_(overflow), budget_(budget), keepAttributes_(keepAttributes)
    {
    }

    // Lets what is kept grow by `more` bytes past the budget.
    void Allow(std::size_t more) { budget_ += more; }

    // Whether the events went on to `overflow`.
    bool Overflowed() const { return overflowed_; }

    void Start(std::string_view name, Attributes attributes) override;
    void End(std::string_view name) override;
    void Text(std::string_view utf8) override;
    // Ends the elements still open: the page has ended.
    void Close();

    const std::vector<Event>& Events() const { return events_; }
    const std::vector<Element>& Elements() const { return elements_; }
    // An element's class, id, role and itemprop, lower-cased, between blanks.
    std::string_view Marks(const Element& element) const
    {
        return std::string_view(store_).substr(element.marksAt, element.marksSize);
    }
    // With kept attributes: an element's names and values, each followed by '\0'.
    std::string_view KeptAttributes(const Element& element) const
    {
        return std::string_view(store_).substr(element.attributesAt, element.attributesSize);
    }
    std::string_view Name(std::uint16_t name) const { return names_[name]; }
    std::string_view TextOf(const Event& text) const
    {
        return std::string_view(text_).substr(text.index, text.size);
    }
    // How many element names the page has: each Element::name is below it.
    std::size_t NameCount() const { return names_.size(); }
    // The tool that made the page, as its first <meta name="generator">
    // names it, lower-cased ("" when none does).
    const std::string& Generator() const { return generator_; }

    // How an element is given again: with all it holds (but what is marked
    // otherwise inside it), not at all, or as a frame: its start and end and
    // the elements inside it that are shown, without its own text.
    enum class Shown : std::uint8_t { No, Yes, Frame };
    // Gives the events to `sink`, each element as `shown` says (all of
    // them with all they hold when `shown` is null).
    void Replay(PageSink& sink, const std::vector<Shown>* shown) const;

private:
    static constexpr std::size_t kMostNames = std::numeric_limits<std::uint16_t>::max();
    std::uint16_t Intern(std::string_view name);
    // Hands the page over to overflow_ when it has grown past the budget.
    void CheckBudget();

    std::vector<Event> events_;
    std::vector<Element> elements_;
    std::vector<std::uint32_t> open_; // the elements open now, innermost last
    std::vector<std::string> names_;
    std::string text_;
    int leftOutDepth_ = 0; // >0: inside an element that is left out
    PageSink& overflow_;
    std::size_t budget_;
    std::string store_; // the elements' marks and kept attributes, one after another
    bool overflowed_ = false;
    std::string generator_;
    bool keepAttributes_ = false;
};

} // namespace engine::readable
