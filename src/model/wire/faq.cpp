/*
 * Picks a help entry's question or answer in the wanted language and ties the entry's fields to
 * their JSON keys.
 */
#include "model/wire/faq.h"

#include "mappers/json_field_table.h"

namespace vx {

namespace {

QString textFor(const OrderedMap<QString> &texts, const QString &languageCode)
{
    // Tests for the key, not for a filled text: an empty translation is returned as it stands, and
    // just a missing language falls through to "en".
    if (const QString *text = texts.find(languageCode)) {
        return *text;
    }
    return texts.value(u"en");
}

} // namespace

QString FAQuestion::getQuestionText(const QString &languageCode) const
{
    return textFor(question, languageCode);
}

QString FAQuestion::getAnswerText(const QString &languageCode) const
{
    return textFor(answer, languageCode);
}

VX_JSON_MAPPING(FAQuestion, json::field("id", &FAQuestion::id),
                json::field("question", &FAQuestion::question),
                json::field("answer", &FAQuestion::answer),
                json::field("priority", &FAQuestion::priority),
                json::field("important", &FAQuestion::important))

} // namespace vx
