#pragma once
// The pieces of the HTML-to-text steps that the speed tiers share or
// provide (Transforms.cpp chooses the tier). Not for use outside engine/.
#include "engine/Transforms.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::detail {

// Replaces every occurrence of `pattern` in `text` as a search that
// restarts from the beginning after each replacement does, in one pass;
// false (and `text` untouched) when there is none. `scratch` is a buffer
// the call may swap with `text` to save allocations.
bool SubstituteInPlace(std::string& text, std::string_view pattern, std::string_view replacement,
                       std::optional<std::int32_t>& lastMatchPos, std::string& scratch);

// Every tag removed and every run of blanks made one, in place:
// DelDoubBlank(DeleteTag(text)).
void StripTagsAndDoubleBlanks(std::string& text);

// The tag rules applied to `whole` in table order, then every tag removed
// and every run of blanks collapsed; `lastMatchPos` as the rows leave it.
// The plain tier takes the rows one after another; the fast tier takes the
// bracketed forms, the tags and the blanks in one pass where it can.
void ApplyRulesPlain(std::string& whole, std::string_view ruleLine, std::optional<std::int32_t>& lastMatchPos);
void ApplyRulesFast(std::string& whole, std::string_view ruleLine, std::optional<std::int32_t>& lastMatchPos);

// The bytes up to the first zero byte without their CRs and LFs.
std::string JoinedTextPlain(std::string bytes);
std::string JoinedTextFast(std::string bytes);

// The same copied to `out` (CopyJoined).
JoinedCopy CopyJoinedPlain(std::string_view bytes, char* out);
JoinedCopy CopyJoinedFast(std::string_view bytes, char* out);

} // namespace engine::detail
