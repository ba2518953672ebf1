#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace vx {

// Ids of items marked as new, such as "settings/faq".
struct HighlightState
{
    QStringList highlightIds;

    static HighlightState initialState() { return {}; }
    // True when a part of some highlighted id, cut at "/", equals `id`: a menu entry is marked
    // while anything below it is new.
    bool contains(const QString &id) const
    {
        for (const QString &highlighted : highlightIds) {
            if (highlighted.split(QLatin1Char('/')).contains(id))
                return true;
        }
        return false;
    }

    bool operator==(const HighlightState &other) const = default;
};

} // namespace vx
