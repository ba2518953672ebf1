#include "model/dto/channel_do.h"

#include "model/row_mapper.h"

namespace vx {

namespace {

const auto &channelColumns()
{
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
    ChannelDO channel;
    channelColumns().read(map, channel);
    return channel;
}

ColumnMap ChannelDO::toMap() const
{
    return channelColumns().write(*this);
}

} // namespace vx
