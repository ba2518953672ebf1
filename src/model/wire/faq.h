#pragma once

#include "mappers/json_mapper.h"

#include <QString>

namespace vx {

// One entry of the help screen's questions and answers.
struct FAQuestion
{
    QString id;
    // Language code to text.
    OrderedMap<QString> question;
    OrderedMap<QString> answer;
    // Smaller first.
    qint64 priority = 0;
    // Read; the client does not use it.
    bool important = false;

    // The text for the language, else the one under "en", else empty.
    QString getQuestionText(const QString &languageCode) const;
    QString getAnswerText(const QString &languageCode) const;

    // Orders by priority, ascending.
    bool operator<(const FAQuestion &other) const { return priority < other.priority; }
    bool operator==(const FAQuestion &other) const = default;
};
VX_JSON_MAPPED(FAQuestion)

} // namespace vx
