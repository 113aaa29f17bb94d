#pragma once
// Plural forms of the texts that name a count.
//
// A language file names its rule (key "Language->PluralRule") and gives a
// text for each form that rule sorts counts into, under the text's key with
// the form's name in brackets after it: "StatusBar1->Files[one]",
// "StatusBar1->Files[few]". A form the file does not give is the text of the
// plain key; with no rule (the window's own texts, or a file that names
// none or one we do not know) every count takes the plain text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class PluralRule {
    None,    // one text for every count
    English, // one: 1; other: every other count
    Russian, // one: 1, 21, 31, 101; few: 2-4, 22-24, 102; many: 0, 5-20, 25-30, 111-114
};

// The forms, by their CLDR names.
enum class PluralForm { One, Few, Many, Other };
inline constexpr std::size_t kPluralForms = 4;
// "one", "few", "many", "other", in the order of PluralForm.
extern const std::array<std::string_view, kPluralForms> kPluralFormNames;

// The rule of that name, exactly as written ("English", "Russian"); None
// for any other name.
PluralRule PluralRuleNamed(std::string_view name);

// The form `rule` gives `count` (a negative count as its absolute value).
PluralForm PluralFormOf(PluralRule rule, std::int64_t count);

// A text that names a count, in each form of the rule it was read with.
struct CountedText {
    CountedText() = default;
    explicit CountedText(const std::string& text); // the same text for every count
    const std::string& For(std::int64_t count) const
    {
        return forms[static_cast<std::size_t>(PluralFormOf(rule, count))];
    }
    PluralRule rule = PluralRule::None;
    std::array<std::string, kPluralForms> forms; // by PluralForm
};
