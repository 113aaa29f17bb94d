/*
 * Sorts a count into a plural form: the name in a language file selects the rule, and
 * CountedText::For uses the resulting form as an index into its texts.
 */
#include "PluralForms.h"

// The order must match PluralForm, as Load uses one index for both names and texts.
const std::array<std::string_view, kPluralForms> kPluralFormNames = {"one", "few", "many", "other"};

PluralRule PluralRuleNamed(std::string_view name)
{
    if (name == "English")
        return PluralRule::English;
    if (name == "Russian")
        return PluralRule::Russian;
    return PluralRule::None;
}

PluralForm PluralFormOf(PluralRule rule, std::int64_t count)
{
    // Unsigned, so that the lowest count has an absolute value too.
    const std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    switch (rule) {
    case PluralRule::None:
        return PluralForm::Other;
    case PluralRule::English:
        return n == 1 ? PluralForm::One : PluralForm::Other;
    case PluralRule::Russian: {
        const std::uint64_t last = n % 10, lastTwo = n % 100;
        if (last == 1 && lastTwo != 11)
            return PluralForm::One;
        // The teens are the exception: 22 is Few, but 12 ends in 2 and is Many.
        if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
            return PluralForm::Few;
        return PluralForm::Many;
    }
    }
    return PluralForm::Other;
}

CountedText::CountedText(const std::string& text) { forms.fill(text); }
