/*
 * Wraps the channel calls that tests need as preparation into functions that run one call to its
 * end. Each uses a log of its own, so the fixture's `calls` holds just what the test itself does.
 * The requests go out as the account that `actAs` chose last; `subscribeAs` chooses one itself and
 * then returns to the fixture's own client.
 */
#pragma once

#include "api_fixture.h"

#include "http/channel_http_api.h"

#include <functional>

namespace vx::test {

using Post = gateway::ChannelsModel::Post;
using Channel = gateway::ChannelsModel::Channel;

inline QString joined(const QStringList &log)
{
    return log.join(QLatin1Char(','));
}

inline QStringList idsOf(const QList<PostResponse> &posts)
{
    QStringList ids;
    for (const PostResponse &post : posts)
        ids << post.id;
    return ids;
}

// The API classes against the gateway's channels.
class ChannelApiTest : public ApiTest
{
protected:
    using Channel = gateway::ChannelsModel::Channel;

    gateway::ChannelsModel &channels() { return gateway.model().channels(); }

    ChannelResponse createChannel(const QString &alias,
                                  const QString &category = QStringLiteral("news"),
                                  std::optional<QString> language = QStringLiteral("en"),
                                  std::optional<QByteArray> avatar = std::nullopt)
    {
        Calls local;
        std::optional<ChannelResponse> created;
        await(ChannelHttpApi::createChannel({ alias, category, language, std::nullopt }, avatar,
                                            local.failure(), local.value(&created)));
        EXPECT_TRUE(created) << joined(local.log).toStdString();
        // EXPECT does not stop the function, so a failed creation marks the test as failed and
        // gives back an empty response instead of reading an empty optional.
        return created.value_or(ChannelResponse());
    }

    PostResponse createPost(const QString &channelId, const QString &content)
    {
        Calls local;
        std::optional<PostResponse> created;
        CreatePostRequest request;
        request.channelId = channelId;
        request.header = QStringLiteral("Header");
        request.content = content;
        request.metadata = CreatePostRequest::clientVersionMetadata(clientVersion());
        await(ChannelHttpApi::createPost(request, local.failure(), local.value(&created)));
        EXPECT_TRUE(created) << joined(local.log).toStdString();
        return created.value_or(PostResponse());
    }

    QList<PostResponse> stats(const QStringList &ids)
    {
        Calls local;
        std::optional<QList<PostResponse>> answer;
        await(ChannelHttpApi::getPostsStats(ids, local.failure(), local.value(&answer)));
        EXPECT_TRUE(answer) << joined(local.log).toStdString();
        return answer.value_or(QList<PostResponse>());
    }

    // Gives nothing when the channel is missing or the call fails, without failing the test; the
    // caller must check before it reads the value.
    std::optional<ChannelInfoResponse> channelInfo(const QString &id)
    {
        Calls local;
        std::optional<ChannelInfoResponse> info;
        await(
            ChannelHttpApi::getChannel(id, local.value(&info), local.failure(),
                                       { .onNotFound = local.event(QStringLiteral("notFound")) }));
        return info;
    }

    void subscribeAs(BaseHttpClient *account, const QString &channelId)
    {
        actAs(account);
        Calls local;
        // The callback refers to the local log, which is sound because the call is awaited before
        // the function returns.
        await(ChannelHttpApi::subscribe(channelId, local.failure(),
                                        [&local](ChannelInfoResponse) { local.log << "success"; }));
        EXPECT_EQ(local.log, QStringList { QStringLiteral("success") });
        // The fixture's own client acts from here on, whichever account acted before.
        actAs(nullptr);
    }
};

} // namespace vx::test
