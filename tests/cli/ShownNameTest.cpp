// Names as verdalo-batch prints them.
#include "cli/ShownName.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShownName, EscapesControlCharactersAsLsDoesOnATerminal)
{
    const struct {
        std::string name, want;
    } cases[] = {
        // Names without control characters stay as they are, byte for byte:
        // blanks, quotes, shell characters, UTF-8 and other code pages.
        {"/site/page one.htm", "/site/page one.htm"},
        {"it's $HOME `x` \\ *?", "it's $HOME `x` \\ *?"},
        {"/\xD0\xB4\xD0\xBE\xD0\xBC/\xE6\x96\x87.htm", "/\xD0\xB4\xD0\xBE\xD0\xBC/\xE6\x96\x87.htm"},
        {"\xD7\xAA\xBB\xBB\xFF\x9B.htm", "\xD7\xAA\xBB\xBB\xFF\x9B.htm"},
        {"", ""},
        // A run of control characters is one $'...' with C escapes, the
        // rest of the name in single quotes (the output of ls
        // --quoting-style=shell-escape).
        {"a\nb", "'a'$'\\n''b'"},
        {"\nb", "''$'\\n''b'"},
        {"a\n", "'a'$'\\n'"},
        {"a\n\nb", "'a'$'\\n\\n''b'"},
        {"a\x1b[31mred", "'a'$'\\033''[31mred'"},
        {"bell\a\b\f\v\r\t", "'bell'$'\\a\\b\\f\\v\\r\\t'"},
        {"\x01\x02", "''$'\\001\\002'"},
        {"x\x7fy", "'x'$'\\177''y'"},
        {"a b\n$x", "'a b'$'\\n''$x'"},
        {"back\\slash\n", "'back\\slash'$'\\n'"},
        // U+009B (CSI) and the other C1 controls in UTF-8; a lone 0x9B
        // byte is not UTF-8 and stays.
        {"c1\xC2\x9Bz", "'c1'$'\\302\\233''z'"},
        {"c1\xC2\xA0z\n", "'c1\xC2\xA0z'$'\\n'"},
        {"uni\xD0\xB4\n", "'uni\xD0\xB4'$'\\n'"},
        // A single quote in a quoted name is written '\''.
        {"q'\x01'", "'q'\\'''$'\\001'\\'''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(cli::ShownName(c.name), c.want);
    }
}
