#pragma once

#include "model/abstract_model.h"
#include "model/wire_enums.h"

#include <QString>

#include <optional>

namespace vx {

struct ChannelResponse;

// A channel the user follows or owns, as kept in the table "channels".
class ChannelDO : public AbstractModel
{
public:
    ChannelDO() = default;

    // Throws RowMappingException when "id", "alias" or "postsCount" is missing, or a column
    // holds a value of another type. A type name that matches no value reads as none.
    static ChannelDO fromMap(const ColumnMap &map);
    // A channel as the service sends it: language "en" when it has none, the colour chosen by
    // the id, not deleted.
    static ChannelDO fromResponse(const ChannelResponse &response);

    ColumnMap toMap() const override;
    QString getId() const override { return id; }

    QString id;
    QString alias;
    std::optional<QString> description;
    std::optional<QString> category;
    // Column "language".
    QString languageCode = QStringLiteral("en");
    std::optional<ChannelType> type;
    // The decimal text of the placeholder colour's 32-bit ARGB value.
    std::optional<QString> color;
    std::optional<QString> avatarId;
    std::optional<qint64> subscribersCount;
    std::optional<QString> admin;
    qint64 postsCount = 0;
    bool isDeleted = false;
};

} // namespace vx
