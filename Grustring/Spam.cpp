#include "Grustring/Grustring.h"

namespace Grustring {

// The control characters 0..31, line ends first. The order is the one the
// library has always exported; it does not change any result.
const char Spam[32] = {
    10, 11, 12, 13, 14, 15,                 // line feed .. shift in
    26, 27, 28, 29, 30, 31,                 // substitute .. unit separator
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9,           // zero byte .. tab
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, // data link escape .. end of medium
};

namespace {

// One flag per byte value: true for the bytes listed in Spam.
struct SpamSet {
    bool has[256] = {};
    SpamSet()
    {
        for (const char c : Spam)
            has[static_cast<unsigned char>(c)] = true;
    }
};

const SpamSet& SpamBytes()
{
    static const SpamSet set;
    return set;
}

} // namespace

AnsiString DeleteSpam(const AnsiString& s)
{
    const SpamSet& spam = SpamBytes();
    AnsiString out(s.size(), '\0');
    char* const o = out.data();
    std::size_t n = 0;
    for (const char c : s) {
        o[n] = c;
        n += !spam.has[static_cast<unsigned char>(c)];
    }
    out.resize(n);
    return out;
}

// Removing the table's characters one after another leaves exactly the
// bytes that are in none of them, in their order: the same text as above.
AnsiString DeleteSpamA(const AnsiString& s)
{
    return DeleteSpam(s);
}

} // namespace Grustring
