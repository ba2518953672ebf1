/*
 * Converts channels between database rows, service answers and the in-memory record. Reading and
 * writing a row go through one shared column table, so a field added there takes part in both
 * directions. A record built from an answer bypasses that table and is filled field by field, so a
 * new field has to be copied there as well.
 */
#include "model/dto/channel_do.h"

#include "model/contact_color.h"
#include "model/row_mapper.h"
#include "model/wire/channels.h"

namespace vx {

namespace {

const auto &channelColumns()
{
    // Built on the first call and reused afterwards. The column name need not match the field:
    // "language" fills languageCode and falls back to "en".
    static const auto table = row::table<ChannelDO>(
        "ChannelDO", row::column("id", &ChannelDO::id), row::column("alias", &ChannelDO::alias),
        row::column("description", &ChannelDO::description),
        row::column("category", &ChannelDO::category),
        row::column("language", &ChannelDO::languageCode).orDefault(QStringLiteral("en")),
        row::column("type", &ChannelDO::type), row::column("color", &ChannelDO::color),
        row::column("avatarId", &ChannelDO::avatarId),
        row::column("subscribersCount", &ChannelDO::subscribersCount),
        row::column("admin", &ChannelDO::admin), row::column("postsCount", &ChannelDO::postsCount),
        row::column("isDeleted", &ChannelDO::isDeleted));
    return table;
}

} // namespace

ChannelDO ChannelDO::fromMap(const ColumnMap &map)
{
    return channelColumns().read(map);
}

ChannelDO ChannelDO::fromResponse(const ChannelResponse &response)
{
    ChannelDO channel;
    channel.id = response.id;
    channel.alias = response.alias;
    channel.description = response.description;
    channel.category = response.category;
    // The same fallback as in the column table, so a channel without a language reads alike from
    // both sources.
    channel.languageCode = response.languageCode.value_or(QStringLiteral("en"));
    channel.type = response.type;
    // Seeding with the id makes a channel fetched again keep its colour, which an unseeded draw
    // would not.
    channel.color = contactColorText(randomContactColor(response.id));
    channel.avatarId = response.avatarRefId;
    channel.subscribersCount = response.subscribersCount;
    channel.admin = response.admin;
    channel.postsCount = response.postsCount;
    channel.isDeleted = false;
    return channel;
}

ColumnMap ChannelDO::toMap() const
{
    return channelColumns().write(*this);
}

} // namespace vx
