// Addresses resolved against a page's <base href> (RFC 3986, section 5.2).
#include "engine/Markdown.h"

#include "engine/MarkdownSyntax.h"

#include <algorithm>
#include <vector>

namespace engine::markdown {

namespace {

// Resolves a link's address against a base by splitting the base into scheme, authority, path and
// query and replacing the parts that the address brings itself. SchemeEnd tells absolute addresses
// from relative ones, and WithoutDotSegments tidies the merged path. Addresses are only cut and
// joined as text; nothing is decoded or checked.
std::size_t SchemeEnd(std::string_view url)
{
    if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z')))
        return kNone;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':')
            return i;
        // A '/' before any ':' ends the search, so "a/b:c" has no scheme.
        if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.')
            return kNone;
    }
    return kNone;
}

// Keeps a stack of segments that ".." pops: "/a/b/../c" gives "/a/c". A ".." with nothing left to
// pop is dropped, so "/../x" gives "/x".
std::string WithoutDotSegments(std::string_view path)
{
    std::vector<std::string_view> out;
    const bool absolute = !path.empty() && path[0] == '/';
    std::size_t at = absolute ? 1 : 0;
    bool trailing = false;
    // `at` may equal the size, so a path ending in '/' yields a last empty segment and keeps its
    // slash.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view seg = path.substr(at, end - at);
        trailing = false;
        if (seg == "..") {
            if (!out.empty())
                out.pop_back();
            trailing = true;
        } else if (seg == ".") {
            trailing = true;
        } else {
            out.push_back(seg);
        }
        at = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0)
            result += '/';
        result += out[i];
    }
    // A final "." or ".." names a directory: "/a/b/.." gives "/a/". The test avoids doubling the
    // slash when only "/" is left.
    if (trailing && (result.empty() || result.back() != '/'))
        result += '/';
    return result;
}

} // namespace

std::string ResolvedUrl(std::string_view base, std::string_view url)
{
    const std::size_t baseScheme = SchemeEnd(base);
    // Without a scheme in the base there is nothing to resolve against, and the address is
    // returned unchanged.
    if (base.empty() || SchemeEnd(url) != kNone || baseScheme == kNone)
        return std::string(url);
    const std::string_view scheme = base.substr(0, baseScheme + 1); // with ':'
    std::string_view rest = base.substr(baseScheme + 1);
    // The base's fragment is never inherited; min turns "not found" into the whole length.
    rest = rest.substr(0, std::min(rest.find('#'), rest.size()));
    std::string_view authority;
    if (rest.substr(0, 2) == "//") {
        const std::size_t end = std::min(rest.find_first_of("/?", 2), rest.size());
        authority = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    const std::string_view basePath = rest.substr(0, std::min(rest.find('?'), rest.size()));
    if (url.substr(0, 2) == "//")
        return std::string(scheme) + std::string(url);
    // An empty address or a lone fragment keeps the base's query, while one starting with '?'
    // replaces it.
    if (url.empty())
        return std::string(scheme) + std::string(authority) + std::string(rest);
    if (url[0] == '#')
        return std::string(scheme) + std::string(authority) + std::string(rest) + std::string(url);
    if (url[0] == '?')
        return std::string(scheme) + std::string(authority) + std::string(basePath) + std::string(url);
    // Query and fragment are set aside so that slashes and dots in them are left alone. The path
    // is not empty here, as the cases above took those addresses.
    const std::size_t suffixAt = std::min(url.find_first_of("?#"), url.size());
    const std::string_view path = url.substr(0, suffixAt);
    const std::string_view suffix = url.substr(suffixAt);
    std::string merged;
    if (path[0] == '/') {
        merged = std::string(path);
    } else if (!authority.empty() && basePath.empty()) {
        merged = "/" + std::string(path);
    } else {
        // The base's last segment is replaced: "/a/b" with "../c" merges to "/a/../c", then
        // becomes "/c".
        const std::size_t slash = basePath.rfind('/');
        merged = std::string(slash == std::string_view::npos ? std::string_view() : basePath.substr(0, slash + 1)) +
                 std::string(path);
    }
    return std::string(scheme) + std::string(authority) + WithoutDotSegments(merged) + std::string(suffix);
}

} // namespace engine::markdown
