/*
 * Finds the character check for a locale by its name in a fixed table of function pointers, which
 * callers such as the settings title tests then run on each text.
 */
#include "text_rules.h"

#include <utility>

namespace vx::l10n::test {

CharacterRules characterRulesOf(const QString &localeName)
{
    static const std::pair<const char *, CharacterRules> rules[] = {
        { "ar", arabicCharacterRules },     { "bg", bulgarianCharacterRules },
        { "cs", czechCharacterRules },      { "de", germanCharacterRules },
        { "es", spanishCharacterRules },    { "fa", persianCharacterRules },
        { "fr", frenchCharacterRules },     { "he", hebrewCharacterRules },
        { "hu", hungarianCharacterRules },  { "hy", armenianCharacterRules },
        { "it", italianCharacterRules },    { "ja", japaneseCharacterRules },
        { "ko", koreanCharacterRules },     { "ky", kyrgyzCharacterRules },
        { "lv", latvianCharacterRules },    { "mn", mongolianCharacterRules },
        { "nl", dutchCharacterRules },      { "pl", polishCharacterRules },
        { "pt", portugueseCharacterRules }, { "pt_BR", brazilianCharacterRules },
        { "ru", russianCharacterRules },    { "sv", swedishCharacterRules },
        { "tr", turkishCharacterRules },    { "uk", ukrainianCharacterRules },
        { "ur", urduCharacterRules },       { "zh", chineseCharacterRules },
    };
    // Whole names are compared, so "pt" and "pt_BR" get their own checks and a regional name
    // without a row, such as "de_CH", gets none.
    for (const auto &[name, check] : rules) {
        if (localeName == QLatin1String(name))
            return check;
    }
    // Callers must test for this before calling the result.
    return nullptr;
}

} // namespace vx::l10n::test
