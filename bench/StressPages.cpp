// Pages of unusual but real shapes, for bench/run-stress-bench: each is a
// head that declares UTF-8 (as most pages do, so readable text parses the
// page as it is read), one part repeated until the page has the size asked
// for, and a short tail. The same shape and size give the same bytes.
//
//   stress-pages SHAPE BYTES > page.html
//   stress-pages --list                  (the shapes, one a line)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Words for running text, picked by a fixed sequence.
constexpr std::string_view kWords[] = {
    "the",   "value", "of",     "request", "a",       "timeout",  "server",  "returned", "ok",
    "while", "cache", "miss",   "at",      "offset",  "retrying", "user",    "session",  "id",
    "and",   "queue", "length", "was",     "status",  "200",      "latency", "ms",       "in",
};

class Words {
public:
    std::string_view Next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return kWords[(state_ >> 33) % std::size(kWords)];
    }

private:
    std::uint64_t state_ = 1;
};

struct Shape {
    const char* name;
    const char* head; // after the page's head, the start of its body
    const char* tail; // before the end of its body
    // Appends the next repeated part (`i` counts them from 0).
    void (*part)(std::string& out, std::uint64_t i, Words& words);
};

void Sentence(std::string& out, Words& words, int count)
{
    for (int k = 0; k < count; ++k) {
        out += words.Next();
        out += ' ';
    }
}

const Shape kShapes[] = {
    // An inline image as one huge data: attribute.
    {"long-attribute", "<p>Before the chart.</p>\n<p><img alt=\"chart\" "
     "src=\"data:image/png;base64,",
     "\"> After the chart.</p>",
     [](std::string& out, std::uint64_t i, Words&) {
         static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
         for (int k = 0; k < 64; ++k)
             out += kBase64[(i * 7 + static_cast<std::uint64_t>(k) * 13) % 64];
     }},
    // A log dumped into one paragraph: lines of words, no tag.
    {"long-text", "<p>", "</p>",
     [](std::string& out, std::uint64_t i, Words& words) {
         out += "2024-05-01 12:00:" + std::to_string(i % 60) + " ";
         Sentence(out, words, 9);
         out += '\n';
     }},
    {"tiny-paragraphs", "\n", "",
     [](std::string& out, std::uint64_t i, Words& words) {
         out += "<p>";
         out += words.Next();
         out += std::to_string(i % 100);
         out += "</p>\n";
     }},
    // Elements opened inside each other, never closed: every part one
    // level deeper.
    {"deep-nesting", "\n", "",
     [](std::string& out, std::uint64_t, Words& words) {
         out += "<div>";
         out += words.Next();
         out += ' ';
     }},
    {"unclosed-inline", "<p>", "</p>",
     [](std::string& out, std::uint64_t i, Words& words) {
         static constexpr const char* kTags[] = {"<b>", "<i>", "<font color=red>", "<span>", "<a href=x>"};
         out += kTags[i % std::size(kTags)];
         out += words.Next();
         out += ' ';
     }},
    {"huge-table", "<table>\n", "</table>",
     [](std::string& out, std::uint64_t i, Words& words) {
         out += "<tr><td>" + std::to_string(i) + "</td><td>";
         out += words.Next();
         out += "</td><td>" + std::to_string(i % 997) + ".5</td></tr>\n";
     }},
    // Lines of a megabyte each, made of words written as entities.
    {"entity-lines", "<p>", "</p>",
     [](std::string& out, std::uint64_t i, Words&) {
         out += "caf&eacute; &amp; cr&egrave;me &#8212; &lt;tag&gt; &#x263A;&nbsp;";
         if (i % 16000 == 15999)
             out += '\n';
     }},
    {"many-comments", "<p>", "</p>",
     [](std::string& out, std::uint64_t i, Words& words) {
         out += "<!-- generated part " + std::to_string(i) + " -->";
         out += words.Next();
         out += ' ';
     }},
    {"long-pre", "<pre>\n", "</pre>",
     [](std::string& out, std::uint64_t i, Words& words) {
         out += i % 5 == 0 ? "\t" : "    ";
         Sentence(out, words, static_cast<int>(i % 23));
         out += "x = y &lt; z;\n";
     }},
    {"many-br", "<p>", "</p>",
     [](std::string& out, std::uint64_t i, Words& words) {
         if (i % 4 == 0)
             out += words.Next();
         out += "<br>\n";
     }},
    {"long-script", "<p>Before.</p><script>\n",
     "</script><p>After.</p>",
     [](std::string& out, std::uint64_t i, Words&) {
         out += "if (a" + std::to_string(i % 100) + " < b && c > d) { s += '<p>' + \"x\"; }\n";
     }},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Shape& shape : kShapes)
            std::printf("%s\n", shape.name);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: stress-pages SHAPE BYTES | stress-pages --list\n");
        return 2;
    }
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
        if (std::strcmp(s.name, argv[1]) == 0)
            shape = &s;
    }
    if (!shape) {
        std::fprintf(stderr, "stress-pages: no shape %s\n", argv[1]);
        return 2;
    }
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
    const std::string head = std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
                             shape->name + "</title></head><body>" + shape->head;
    const std::string tail = std::string(shape->tail) + "</body></html>\n";
    std::uint64_t written = std::fwrite(head.data(), 1, head.size(), stdout);
    Words words;
    std::string out;
    for (std::uint64_t i = 0; written + tail.size() < size; ++i) {
        out.clear();
        shape->part(out, i, words);
        written += std::fwrite(out.data(), 1, out.size(), stdout);
    }
    std::fwrite(tail.data(), 1, tail.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
