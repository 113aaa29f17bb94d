// The library's entity functions against their word-for-word forms, and its
// link and e-mail functions on any bytes (the sanitizers watch them).
#include "../Grustring/LiteralSteps.h"
#include "Grustring/Grustring.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    // Unlike assert, this still stops the run when NDEBUG is defined, and the fuzzer keeps the
    // input.
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Must be read before text, which takes all the bytes left; with short input either string may
    // be empty.
    const std::string first = in.ConsumeRandomLengthString(300);
    const std::string text = in.ConsumeRemainingBytesAsString();

    Check(Grustring::ChangeHSym(text) == literal::ChangeHSym(text));
    Check(Grustring::ChangeTSym(text) == literal::ChangeTSym(text));

    // Results are dropped from here on, so a wrong but harmless answer passes.
    Grustring::GetHtmlMail(text);
    Grustring::StrToMail(text);
    for (const std::string& link : Grustring::GetHtmllink(text)) {
        Grustring::CopyServer(link);
        Grustring::GetExtLink(link);
        Grustring::GetZone(link);
        Grustring::ConcatLink(first, link);
        Grustring::CompareLink(first, link);
    }
    // The same five calls on the raw text, so they run even when GetHtmllink finds no link.
    Grustring::CopyServer(text);
    Grustring::GetExtLink(text);
    Grustring::GetZone(text);
    Grustring::ConcatLink(first, text);
    Grustring::CompareLink(first, text);
    return 0;
}
