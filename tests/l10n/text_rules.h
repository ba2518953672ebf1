#pragma once

#include <QString>

namespace vx::l10n::test {

// A text of the interface in one language: a catalogue text, or a text that another file of the
// program holds in that language (such as the settings titles).
struct CheckedText
{
    // The catalogue key, or a name that no catalogue key has.
    const char *key;
    // A template's arguments stand as their markers "{1}", "{2}", "{3}".
    QString text;
    int args = 0;
    // The English text of the same key, with the same markers.
    QString english;
};

// The character rules of one language, which hold for every text written in it; a broken rule
// fails the running test.
using CharacterRules = void (*)(const CheckedText &text);

void arabicCharacterRules(const CheckedText &text);
void bulgarianCharacterRules(const CheckedText &text);
void czechCharacterRules(const CheckedText &text);
void germanCharacterRules(const CheckedText &text);
void spanishCharacterRules(const CheckedText &text);
void persianCharacterRules(const CheckedText &text);
void frenchCharacterRules(const CheckedText &text);
void hebrewCharacterRules(const CheckedText &text);
void hungarianCharacterRules(const CheckedText &text);
void armenianCharacterRules(const CheckedText &text);
void italianCharacterRules(const CheckedText &text);
void japaneseCharacterRules(const CheckedText &text);
void koreanCharacterRules(const CheckedText &text);
void kyrgyzCharacterRules(const CheckedText &text);
void latvianCharacterRules(const CheckedText &text);
void mongolianCharacterRules(const CheckedText &text);
void dutchCharacterRules(const CheckedText &text);
void polishCharacterRules(const CheckedText &text);
void portugueseCharacterRules(const CheckedText &text);
void brazilianCharacterRules(const CheckedText &text);
void russianCharacterRules(const CheckedText &text);
void swedishCharacterRules(const CheckedText &text);
void turkishCharacterRules(const CheckedText &text);
void ukrainianCharacterRules(const CheckedText &text);
void urduCharacterRules(const CheckedText &text);
void chineseCharacterRules(const CheckedText &text);

// The rules of the language of a shipped locale; none for English or an unknown name.
CharacterRules characterRulesOf(const QString &localeName);

} // namespace vx::l10n::test
