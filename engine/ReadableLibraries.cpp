#include "engine/ReadableLibraries.h"

#include "platform/FileError.h"

#include <dlfcn.h>
#include <string>

namespace engine::readable {

// libxml2 2.14 changed its soname.
#if LIBXML_VERSION >= 21400
const char* const kXml2Soname = "libxml2.so.16";
#else
const char* const kXml2Soname = "libxml2.so.2";
#endif
const char* const kUchardetSoname = "libuchardet.so.0";

namespace {

constexpr const char* kCannotLoad = "Cannot load library";

// One library, opened for good (its functions may be called until the
// process ends), with the first reason of a failure to open it or to find
// one of its functions.
class Library {
public:
    explicit Library(const char* soname) : soname_(soname), handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            reason_ = LoaderReason();
    }

    template <class Function>
    void Bind(Function& function, const char* name)
    {
        if (!handle_)
            return;
        void* const symbol = ::dlsym(handle_, name);
        if (!symbol && reason_.empty())
            reason_ = LoaderReason();
        function = reinterpret_cast<Function>(symbol);
    }

    const char* soname() const { return soname_; }
    bool failed() const { return !reason_.empty(); }
    const std::string& reason() const { return reason_; }

private:
    // dlerror()'s text without the file name it begins with.
    std::string LoaderReason() const
    {
        const char* const error = ::dlerror();
        std::string reason = error ? error : "unknown error";
        const std::string prefix = std::string(soname_) + ": ";
        if (const std::size_t at = reason.find(prefix); at != std::string::npos)
            reason.erase(0, at + prefix.size());
        return reason;
    }

    const char* soname_;
    void* handle_;
    std::string reason_;
};

struct Loaded {
    Libraries libraries{};
    std::string failedSoname; // empty: both loaded
    std::string reason;
};

Loaded Load()
{
    Loaded loaded;
    Libraries& l = loaded.libraries;
    Library xml(kXml2Soname);
    xml.Bind(l.xmlInitParser, "xmlInitParser");
    xml.Bind(l.htmlCreatePushParserCtxt, "htmlCreatePushParserCtxt");
    xml.Bind(l.htmlCtxtUseOptions, "htmlCtxtUseOptions");
    xml.Bind(l.htmlParseChunk, "htmlParseChunk");
    xml.Bind(l.htmlFreeParserCtxt, "htmlFreeParserCtxt");
    xml.Bind(l.xmlParserInputShrink, "xmlParserInputShrink");
    Library chardet(kUchardetSoname);
    chardet.Bind(l.uchardet_new, "uchardet_new");
    chardet.Bind(l.uchardet_handle_data, "uchardet_handle_data");
    chardet.Bind(l.uchardet_data_end, "uchardet_data_end");
    chardet.Bind(l.uchardet_get_charset, "uchardet_get_charset");
    chardet.Bind(l.uchardet_delete, "uchardet_delete");
    for (const Library* library : {&xml, &chardet}) {
        if (library->failed()) {
            loaded.failedSoname = library->soname();
            loaded.reason = library->reason();
            return loaded;
        }
    }
    // Once, before any parser is made: the parsers of several threads then
    // share the tables it sets up.
    l.xmlInitParser();
    return loaded;
}

} // namespace

const Libraries& ReadableLibraries()
{
    static const Loaded loaded = Load(); // once, whichever thread comes first
    if (!loaded.failedSoname.empty())
        throw platform::FileError(kCannotLoad, loaded.failedSoname, loaded.reason);
    return loaded.libraries;
}

} // namespace engine::readable
