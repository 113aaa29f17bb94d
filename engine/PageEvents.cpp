#include "engine/PageEvents.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <strings.h>

namespace engine::readable {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Classes that documentation tools give a section of a document or one of
// its numbered tables, figures and examples.
constexpr std::string_view kSectionClasses[] = {
    "section", "sect1",   "sect2",  "sect3", "sect4",   "sect5",   "refsect1", "refsect2",
    "refsect3", "chapter", "appendix", "table", "figure", "example", "simplesect",
};

bool SectionClass(const char* value)
{
    return std::find(std::begin(kSectionClasses), std::end(kSectionClasses), std::string_view(value)) !=
           std::end(kSectionClasses);
}

// The attributes that tell what an element is for, lower-cased, each
// value between blanks: " main-story article-body main " for
// class="main-story article-body" id="main". The id of a section (a section
// element, or one of a section's classes above) is left out: documentation
// tools make it of the section's heading ("menus", "comments", "search",
// "event-trigger-by-command-tag"), which says nothing of what the section
// is for.
std::string MarksOf(Attributes attributes, bool section)
{
    std::string marks;
    if (!attributes)
        return marks;
    for (Attributes a = attributes; a[0] && !section; a += 2) {
        section = a[1] && std::strcmp(reinterpret_cast<const char*>(a[0]), "class") == 0 &&
                  SectionClass(reinterpret_cast<const char*>(a[1]));
    }
    for (Attributes a = attributes; a[0]; a += 2) {
        const char* name = reinterpret_cast<const char*>(a[0]);
        if (!a[1] || (std::strcmp(name, "class") != 0 && (section || std::strcmp(name, "id") != 0) &&
                      std::strcmp(name, "role") != 0 && std::strcmp(name, "itemprop") != 0))
            continue;
        if (marks.empty())
            marks.push_back(' ');
        for (const char* v = reinterpret_cast<const char*>(a[1]); *v; ++v) {
            const char c = *v == '\t' || *v == '\n' || *v == '\r' ? ' ' : AsciiLower(*v);
            if (c != ' ' || marks.back() != ' ')
                marks.push_back(c);
        }
        if (marks.back() != ' ')
            marks.push_back(' ');
    }
    return marks;
}

// The content of a <meta name="generator">, lower-cased; "" for another meta.
std::string GeneratorOf(Attributes attributes)
{
    const char* content = nullptr;
    bool generator = false;
    for (Attributes a = attributes; a && a[0]; a += 2) {
        const char* name = reinterpret_cast<const char*>(a[0]);
        const char* value = reinterpret_cast<const char*>(a[1]);
        if (!value)
            continue;
        if (std::strcmp(name, "name") == 0)
            generator = strcasecmp(value, "generator") == 0;
        else if (std::strcmp(name, "content") == 0)
            content = value;
    }
    std::string tool;
    for (const char* c = generator ? content : nullptr; c && *c; ++c)
        tool.push_back(AsciiLower(*c));
    return tool;
}

std::int32_t StartOf(Attributes attributes)
{
    if (!attributes)
        return 1;
    for (Attributes a = attributes; a[0]; a += 2) {
        if (std::strcmp(reinterpret_cast<const char*>(a[0]), "start") == 0 && a[1])
            return std::atoi(reinterpret_cast<const char*>(a[1]));
    }
    return 1;
}

// The attributes of `name` that its Markdown needs, each name and value
// followed by '\0'.
std::string AttributesToKeep(std::string_view name, Attributes attributes)
{
    std::string kept;
    if (!attributes)
        return kept;
    const bool code = name == "pre" || name == "code";
    for (Attributes a = attributes; a[0]; a += 2) {
        const std::string_view n = reinterpret_cast<const char*>(a[0]);
        if (!a[1] || !(n == "href" || n == "src" || n == "alt" || n == "title" || n == "start" || n == "colspan" ||
                       n == "rowspan" || (code && n == "class")))
            continue;
        kept.append(n).push_back('\0');
        kept.append(reinterpret_cast<const char*>(a[1])).push_back('\0');
    }
    return kept;
}

} // namespace

std::uint16_t PageEvents::Intern(std::string_view name)
{
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name)
            return static_cast<std::uint16_t>(i);
    }
    if (names_.size() >= kMostNames)
        return static_cast<std::uint16_t>(names_.size() - 1); // a page of 65,000 names: the rest share one
    names_.emplace_back(name);
    return static_cast<std::uint16_t>(names_.size() - 1);
}

void PageEvents::Start(std::string_view name, Attributes attributes)
{
    if (name == "meta" && generator_.empty())
        generator_ = GeneratorOf(attributes);
    if (leftOutDepth_ > 0 || LeftOut(name, attributes)) {
        ++leftOutDepth_;
        return;
    }
    if (overflowed_) {
        overflow_.Start(name, attributes);
        return;
    }
    Element element;
    element.parent = open_.empty() ? kNoElement : open_.back();
    element.begin = static_cast<std::uint32_t>(events_.size());
    element.name = Intern(name);
    if (name == "ol")
        element.start = StartOf(attributes);
    const std::string marks = MarksOf(attributes, name == "section");
    element.marksAt = static_cast<std::uint32_t>(store_.size());
    element.marksSize = static_cast<std::uint32_t>(marks.size());
    store_.append(marks);
    if (keepAttributes_) {
        const std::string kept = AttributesToKeep(name, attributes);
        element.attributesAt = static_cast<std::uint32_t>(store_.size());
        element.attributesSize = static_cast<std::uint32_t>(kept.size());
        store_.append(kept);
    }
    const auto index = static_cast<std::uint32_t>(elements_.size());
    elements_.push_back(std::move(element));
    events_.push_back({Event::Kind::Start, 0, index});
    open_.push_back(index);
    CheckBudget();
}

void PageEvents::End(std::string_view name)
{
    if (leftOutDepth_ > 0) {
        --leftOutDepth_;
        return;
    }
    if (overflowed_) {
        overflow_.End(name);
        return;
    }
    if (open_.empty())
        return;
    const std::uint32_t index = open_.back();
    open_.pop_back();
    elements_[index].end = static_cast<std::uint32_t>(events_.size());
    events_.push_back({Event::Kind::End, 0, index});
}

void PageEvents::Text(std::string_view utf8)
{
    if (leftOutDepth_ > 0 || utf8.empty())
        return;
    if (overflowed_) {
        overflow_.Text(utf8);
        return;
    }
    // The parser gives long text in several calls: one event holds it all.
    if (!events_.empty() && events_.back().kind == Event::Kind::Text &&
        events_.back().index + events_.back().size == text_.size() &&
        events_.back().size + utf8.size() <= std::numeric_limits<std::uint32_t>::max()) {
        events_.back().size += static_cast<std::uint32_t>(utf8.size());
    } else {
        events_.push_back({Event::Kind::Text, 0, static_cast<std::uint32_t>(text_.size())});
        events_.back().size = static_cast<std::uint32_t>(std::min<std::size_t>(utf8.size(), UINT32_MAX));
    }
    text_.append(utf8);
    CheckBudget();
}

void PageEvents::CheckBudget()
{
    // Each element also costs what the article's choice holds for it later
    // (its counts, its kind, whether it is shown).
    constexpr std::size_t kChoicePerElement = 50;
    const std::size_t kept = events_.capacity() * sizeof(Event) +
                             elements_.capacity() * (sizeof(Element) + kChoicePerElement) + store_.capacity() +
                             text_.capacity();
    if (kept <= budget_)
        return;
    Replay(overflow_, nullptr);
    overflowed_ = true;
    // The elements still open end later, as they come.
    events_ = {};
    elements_ = {};
    open_ = {};
    text_ = {};
    store_ = {};
}

void PageEvents::Close()
{
    while (!overflowed_ && !open_.empty())
        End({});
}

void PageEvents::Replay(PageSink& sink, const std::vector<Shown>* shown) const
{
    static const unsigned char kStart[] = "start";
    std::vector<Shown> open; // how each open element is shown
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const Event& event = events_[i];
        switch (event.kind) {
        case Event::Kind::Start: {
            const Element& element = elements_[event.index];
            const Shown how = shown ? (*shown)[event.index] : Shown::Yes;
            if (how == Shown::No) {
                i = element.end; // past all it holds
                continue;
            }
            open.push_back(how);
            std::string number;
            const unsigned char* attributes[] = {kStart, nullptr, nullptr};
            if (element.start != 1) {
                number = std::to_string(element.start);
                attributes[1] = reinterpret_cast<const unsigned char*>(number.c_str());
            }
            if (const std::string_view stored = KeptAttributes(element); !stored.empty()) {
                std::vector<const unsigned char*> kept;
                for (std::size_t at = 0; at < stored.size(); at = stored.find('\0', at) + 1)
                    kept.push_back(reinterpret_cast<const unsigned char*>(stored.data() + at));
                kept.push_back(nullptr);
                kept.push_back(nullptr);
                sink.Start(names_[element.name], kept.data());
                break;
            }
            sink.Start(names_[element.name], element.start != 1 ? attributes : nullptr);
            break;
        }
        case Event::Kind::End:
            open.pop_back();
            sink.End(names_[elements_[event.index].name]);
            break;
        case Event::Kind::Text:
            if (!open.empty() && open.back() == Shown::Yes)
                sink.Text(TextOf(event));
            break;
        }
    }
}

} // namespace engine::readable
