// ChannelHttpApi against the test gateway's channels, through the registered client.
#include "api_fixture.h"

#include "http/channel_http_api.h"

#include <QFile>

#include <functional>

namespace vx::test {
namespace {

using Post = gateway::ChannelsModel::Post;
using Channel = gateway::ChannelsModel::Channel;

QString joined(const QStringList &log)
{
    return log.join(QLatin1Char(','));
}

QStringList idsOf(const QList<PostResponse> &posts)
{
    QStringList ids;
    for (const PostResponse &post : posts)
        ids << post.id;
    return ids;
}

class ChannelApiTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The avatars of channels, as the avatar service would hand them out.
        gateway.route("GET", QStringLiteral("/api/server/user/avatar/{id}"),
                      [this](const GatewayRequest &request) {
                          const auto bytes = gateway.model().channels().avatar(
                              request.params.value(QStringLiteral("id")));
                          if (!bytes)
                              return GatewayReply::error(40400, QStringLiteral("No avatar"));
                          return GatewayReply::file(QStringLiteral("avatar"), *bytes);
                      });
    }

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

    std::optional<ChannelInfoResponse> channelInfo(const QString &id)
    {
        Calls local;
        std::optional<ChannelInfoResponse> info;
        await(ChannelHttpApi::getChannel(id, local.value(&info), local.failure(),
                                         local.event(QStringLiteral("notFound"))));
        return info;
    }

    void subscribeAs(BaseHttpClient *account, const QString &channelId)
    {
        actAs(account);
        Calls local;
        await(ChannelHttpApi::subscribe(channelId, local.failure(),
                                        [&local](ChannelInfoResponse) { local.log << "success"; }));
        EXPECT_EQ(local.log, QStringList { QStringLiteral("success") });
        actAs(nullptr);
    }

    FileData localFile(const QString &name, MediaType type, const QByteArray &bytes)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return FileData(name, path, type);
    }

    // The server messages of an account's queue of one type.
    QList<Json> queued(const QString &serverId, const char *type)
    {
        QList<Json> found;
        for (const Json &message : gateway.model().pendingMessages(serverId)) {
            if (message.value("type", std::string()) == type)
                found << message;
        }
        return found;
    }
};

TEST_F(ChannelApiTest, CreatesChannelWithAvatarAndServesIt)
{
    const CreateChannelRequest request { QStringLiteral("Daily"), QStringLiteral("news"),
                                         QStringLiteral("en"), QStringLiteral("Every day") };
    std::optional<ChannelResponse> created;
    await(ChannelHttpApi::createChannel(request, QByteArray("PNGDATA"), calls.failure(),
                                        calls.value(&created)));
    ASSERT_EQ(calls.log, QStringList { QStringLiteral("success") });
    EXPECT_EQ(created->admin, kServerId);
    EXPECT_EQ(created->alias, QStringLiteral("Daily"));
    EXPECT_EQ(created->description, QStringLiteral("Every day"));
    EXPECT_EQ(created->type, ChannelType::COMMON);
    EXPECT_EQ(created->postsCount, 0);
    EXPECT_EQ(created->subscribersCount, 0);
    ASSERT_TRUE(created->avatarRefId);

    const auto sent = gateway.requests("POST", QStringLiteral("/api/server/channel"));
    ASSERT_EQ(sent.size(), 1);
    const auto field = sent[0].part(QStringLiteral("channel"));
    ASSERT_TRUE(field);
    EXPECT_EQ(QString::fromUtf8(field->data), json::toText(request)) << "the mapper's layout";
    const auto avatar = sent[0].part(QStringLiteral("avatar"));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->fileName, QStringLiteral("avatar"));
    EXPECT_EQ(avatar->data, QByteArray("PNGDATA"));

    calls.clear();
    std::optional<std::optional<QByteArray>> bytes;
    await(ChannelHttpApi::getAvatar(*created->avatarRefId, calls.failure(), calls.value(&bytes)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("success") });
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::optional<QByteArray>(QByteArray("PNGDATA")));
    calls.clear();
    await(ChannelHttpApi::getAvatar(QStringLiteral("none"), calls.failure(), calls.value(&bytes)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("failure:NotFoundException") });

    // Without an avatar only the field goes, and the channel has none.
    const ChannelResponse plain = createChannel(QStringLiteral("Plain"));
    EXPECT_FALSE(plain.avatarRefId);
    const auto second = gateway.requests("POST", QStringLiteral("/api/server/channel"));
    ASSERT_EQ(second.size(), 2);
    EXPECT_FALSE(second[1].part(QStringLiteral("avatar")));
    EXPECT_EQ(second[1].parts().size(), 1);

    // A channel needs an alias and a category of the catalogue.
    calls.clear();
    await(ChannelHttpApi::createChannel({ QStringLiteral("Odd"), QStringLiteral("cooking") },
                                        std::nullopt, calls.failure(), calls.value(&created)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("failure:BadRequestException") });
}

// Every operation routes the gateway's logical codes to the callbacks its table names.
TEST_F(ChannelApiTest, RoutesErrorsToTheirCallbacks)
{
    const FileData file = localFile(QStringLiteral("photo.jpg"), MediaType::IMAGE, "jpeg");
    using Call = std::function<QCoro::Task<>(Calls &)>;
    const auto list = [](Calls &c) {
        return [&c](auto) {
            c.log << QStringLiteral("success");
        };
    };
    struct Case
    {
        const char *name;
        QByteArray method;
        const char *pattern;
        Call call;
        // What 40400 and 40300 reach; empty: nothing at all.
        QStringList onNotFound;
        QStringList onForbidden = { QStringLiteral("failure:ForbiddenException") };
    };
    const QStringList failed = { QStringLiteral("failure:NotFoundException") };
    const Case cases[] = {
        { "getChannel",
          "GET",
          "/api/server/channel/{id}",
          [&](Calls &c) {
              return ChannelHttpApi::getChannel(QStringLiteral("c"), list(c), c.failure(),
                                                c.event(QStringLiteral("notFound")));
          },
          { QStringLiteral("notFound") } },
        { "getChannel without callbacks",
          "GET",
          "/api/server/channel/{id}",
          [&](Calls &c) { return ChannelHttpApi::getChannel(QStringLiteral("c"), list(c)); },
          {},
          {} },
        { "getFilterParams",
          "GET",
          "/api/server/channel/filter/{language}",
          [&](Calls &c) { return ChannelHttpApi::getFilterParams(QStringLiteral("en"), list(c)); },
          {},
          {} },
        { "getChannelsPage", "GET", "/api/server/channel/page/{page}",
          [&](Calls &c) { return ChannelHttpApi::getChannelsPage(0, {}, c.failure(), list(c)); },
          failed },
        { "getChannels", "GET", "/api/server/channel/list",
          [&](Calls &c) {
              return ChannelHttpApi::getChannels({ QStringLiteral("c") }, c.failure(), list(c));
          },
          failed },
        { "getMyChannels", "GET", "/api/server/channel/my",
          [&](Calls &c) { return ChannelHttpApi::getMyChannels(c.failure(), list(c)); }, failed },
        { "getAvatar", "GET", "/api/server/user/avatar/{id}",
          [&](Calls &c) {
              return ChannelHttpApi::getAvatar(QStringLiteral("a"), c.failure(), list(c));
          },
          failed },
        { "createChannel", "POST", "/api/server/channel",
          [&](Calls &c) {
              return ChannelHttpApi::createChannel({ QStringLiteral("A"), QStringLiteral("news") },
                                                   std::nullopt, c.failure(), list(c));
          },
          failed },
        { "editChannel", "PUT", "/api/server/channel",
          [&](Calls &c) {
              EditChannelRequest edit;
              edit.channelId = QStringLiteral("c");
              return ChannelHttpApi::editChannel(edit, QByteArray("png"), c.failure(), list(c));
          },
          failed },
        { "deleteChannel",
          "DELETE",
          "/api/server/channel/{id}",
          [&](Calls &c) {
              return ChannelHttpApi::deleteChannel(QStringLiteral("c"), c.failure(), c.done());
          },
          { QStringLiteral("success") } },
        { "subscribe", "POST", "/api/server/channel/subscription",
          [&](Calls &c) {
              return ChannelHttpApi::subscribe(QStringLiteral("c"), c.failure(), list(c));
          },
          failed },
        { "unsubscribe",
          "DELETE",
          "/api/server/channel/subscription",
          [&](Calls &c) {
              return ChannelHttpApi::unsubscribe(QStringLiteral("c"), c.failure(),
                                                 c.event(QStringLiteral("notFound")), c.done());
          },
          { QStringLiteral("notFound") } },
        { "getPosts",
          "GET",
          "/api/server/channel/posts/{id}/{page}",
          [&](Calls &c) {
              return ChannelHttpApi::getPosts(QStringLiteral("c"), 0, c.failure(), list(c),
                                              c.event(QStringLiteral("noMorePosts")));
          },
          { QStringLiteral("noMorePosts") } },
        { "getPosts without onNoMorePosts",
          "GET",
          "/api/server/channel/posts/{id}/{page}",
          [&](Calls &c) {
              return ChannelHttpApi::getPosts(QStringLiteral("c"), 0, c.failure(), list(c));
          },
          {} },
        { "getPostsStats", "GET", "/api/server/channel/posts",
          [&](Calls &c) {
              return ChannelHttpApi::getPostsStats({ QStringLiteral("p") }, c.failure(), list(c));
          },
          failed },
        { "createPost", "POST", "/api/server/channel/post",
          [&](Calls &c) { return ChannelHttpApi::createPost({}, c.failure(), list(c)); }, failed },
        { "createMediaPost", "POST", "/api/server/channel/post/media",
          [&](Calls &c) { return ChannelHttpApi::createMediaPost({}, c.failure(), list(c)); },
          failed },
        { "uploadMediaToPost", "PUT", "/api/server/channel/post/media",
          [&](Calls &c) {
              return ChannelHttpApi::uploadMediaToPost({ QStringLiteral("p"), file.id() }, file,
                                                       c.failure(), list(c));
          },
          failed },
        { "postReaction", "POST", "/api/server/channel/post/reaction",
          [&](Calls &c) {
              return ChannelHttpApi::postReaction({ QStringLiteral("p"), true }, c.failure(),
                                                  list(c));
          },
          failed },
        { "viewPost", "POST", "/api/server/channel/post/view",
          [&](Calls &c) {
              return ChannelHttpApi::viewPost({ QStringLiteral("p") }, c.failure(), list(c));
          },
          failed },
        { "deletePost", "DELETE", "/api/server/channel/post",
          [&](Calls &c) {
              return ChannelHttpApi::deletePost({ QStringLiteral("p"), QStringLiteral("c") },
                                                c.failure(), c.done());
          },
          failed },
    };
    for (const Case &c : cases) {
        for (const auto &[code, expected] :
             { std::pair { 40400, c.onNotFound }, std::pair { 40300, c.onForbidden } }) {
            SCOPED_TRACE(std::string(c.name) + " answered " + std::to_string(code));
            gateway.clearLog();
            gateway.fail(c.method, QString::fromUtf8(c.pattern), Fault::logical(code));
            Calls recorded;
            await(c.call(recorded));
            EXPECT_EQ(recorded.log, expected);
            EXPECT_EQ(gateway.requests(c.method).size(), 1) << "sent once, not repeated";
        }
    }
}

// Lists answered without data are empty lists, not failures.
TEST_F(ChannelApiTest, ListAnswersWithoutDataAreEmpty)
{
    using ListCall = std::function<QCoro::Task<>(Calls &, std::optional<qsizetype> &)>;
    struct Case
    {
        const char *name;
        QByteArray method;
        const char *path;
        ListCall call;
    };
    const auto size = [](Calls &c, std::optional<qsizetype> &into) {
        return [&c, &into](auto list) {
            c.log << QStringLiteral("success");
            into = list.size();
        };
    };
    const Case cases[] = {
        { "getChannelsPage", "GET", "/api/server/channel/page/0",
          [&](Calls &c, auto &into) {
              return ChannelHttpApi::getChannelsPage(0, {}, c.failure(), size(c, into));
          } },
        { "getChannels", "GET", "/api/server/channel/list",
          [&](Calls &c, auto &into) {
              return ChannelHttpApi::getChannels({}, c.failure(), size(c, into));
          } },
        { "getMyChannels", "GET", "/api/server/channel/my",
          [&](Calls &c, auto &into) {
              return ChannelHttpApi::getMyChannels(c.failure(), size(c, into));
          } },
        { "getPosts", "GET", "/api/server/channel/posts/c/0",
          [&](Calls &c, auto &into) {
              return ChannelHttpApi::getPosts(QStringLiteral("c"), 0, c.failure(), size(c, into));
          } },
        { "getPostsStats", "GET", "/api/server/channel/posts",
          [&](Calls &c, auto &into) {
              return ChannelHttpApi::getPostsStats({}, c.failure(), size(c, into));
          } },
        { "viewPost", "POST", "/api/server/channel/post/view",
          [&](Calls &c, auto &into) {
              return ChannelHttpApi::viewPost({}, c.failure(), size(c, into));
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.fail(c.method, QString::fromUtf8(c.path), Fault::answer(GatewayReply::ok()));
        Calls recorded;
        std::optional<qsizetype> received;
        await(c.call(recorded, received));
        EXPECT_EQ(recorded.log, QStringList { QStringLiteral("success") });
        EXPECT_EQ(received, 0);
    }
}

// Ids in a path are one segment each, whatever they hold.
TEST_F(ChannelApiTest, EncodesIdsInPaths)
{
    const QString id = QStringLiteral("a/b?c#d");
    struct Case
    {
        QByteArray method;
        std::function<QCoro::Task<>()> call;
        QByteArray rawPath;
    };
    const Case cases[] = {
        { "GET", [&] { return ChannelHttpApi::getChannel(id, {}); },
          "/api/server/channel/a%2Fb%3Fc%23d" },
        { "GET", [&] { return ChannelHttpApi::getFilterParams(id, {}); },
          "/api/server/channel/filter/a%2Fb%3Fc%23d" },
        { "DELETE", [&] { return ChannelHttpApi::deleteChannel(id, {}, {}); },
          "/api/server/channel/a%2Fb%3Fc%23d" },
        { "GET", [&] { return ChannelHttpApi::getPosts(id, 3, {}, {}); },
          "/api/server/channel/posts/a%2Fb%3Fc%23d/3" },
        { "GET", [&] { return ChannelHttpApi::getAvatar(id, {}, {}); },
          "/api/server/user/avatar/a%2Fb%3Fc%23d" },
    };
    for (const Case &c : cases) {
        gateway.clearLog();
        await(c.call());
        const auto sent = gateway.requests(c.method);
        ASSERT_EQ(sent.size(), 1) << c.rawPath.toStdString();
        EXPECT_EQ(sent[0].rawPath, c.rawPath);
    }
}

TEST_F(ChannelApiTest, PagesOfTheCatalogueWithFilters)
{
    // 25 channels: odd ones sport, even ones news; every fifth in German.
    for (int i = 0; i < 25; ++i) {
        Channel channel;
        channel.admin = kServerId;
        channel.alias = QStringLiteral("c%1").arg(i);
        channel.category = QString::fromLatin1(i % 2 ? "sport" : "news");
        channel.languageCode = QString::fromLatin1(i % 5 == 0 ? "de" : "en");
        channels().addChannel(channel);
    }
    struct Case
    {
        int page;
        ChannelFilter filter;
        QStringList aliases;
    };
    const auto range = [](std::initializer_list<int> indices) {
        QStringList aliases;
        for (int i : indices)
            aliases << QStringLiteral("c%1").arg(i);
        return aliases;
    };
    QStringList firstPage;
    for (int i = 0; i < 20; ++i)
        firstPage << QStringLiteral("c%1").arg(i);
    const Case cases[] = {
        { 0, {}, firstPage },
        { 1, {}, range({ 20, 21, 22, 23, 24 }) },
        { 2, {}, {} }, // past the end: an empty page
        { 0,
          { QStringLiteral("sport"), std::nullopt },
          range({ 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23 }) },
        { 0, { std::nullopt, QStringLiteral("de") }, range({ 0, 5, 10, 15, 20 }) },
        { 0, { QStringLiteral("sport"), QStringLiteral("de") }, range({ 5, 15 }) },
        { 1, { QStringLiteral("news"), std::nullopt }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(json::toText(c.filter, JsonTextForm::Compact).toStdString() + " page "
                     + std::to_string(c.page));
        calls.clear();
        std::optional<QList<ChannelResponse>> page;
        await(
            ChannelHttpApi::getChannelsPage(c.page, c.filter, calls.failure(), calls.value(&page)));
        ASSERT_EQ(calls.log, QStringList { QStringLiteral("success") });
        QStringList aliases;
        for (const ChannelResponse &channel : *page)
            aliases << channel.alias;
        EXPECT_EQ(aliases, c.aliases);
    }

    // The empty filter travels as the body of a GET, both keys null.
    const auto sent = gateway.requests("GET", QStringLiteral("/api/server/channel/page/2"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, json::toText(ChannelFilter()).toUtf8());
    const Json body = sent[0].json();
    ASSERT_TRUE(body.contains("category") && body.contains("languageCode"));
    EXPECT_TRUE(body["category"].is_null());
    EXPECT_TRUE(body["languageCode"].is_null());
}

TEST_F(ChannelApiTest, FilterParamsInTheAskedLanguage)
{
    struct Case
    {
        const char *language;
        const char *news;
        const char *german;
    };
    const Case cases[] = {
        { "de", "Nachrichten", "Deutsch" },
        { "en", "News", "German" },
        { "xx", "News", "German" }, // unknown: English names
    };
    for (const Case &c : cases) {
        std::optional<ChannelFilterParams> params;
        await(
            ChannelHttpApi::getFilterParams(QString::fromLatin1(c.language), calls.value(&params)));
        ASSERT_TRUE(params) << c.language;
        EXPECT_EQ(params->categories.value(QStringLiteral("news")), QString::fromUtf8(c.news));
        EXPECT_EQ(params->languages.value(QStringLiteral("de")), QString::fromUtf8(c.german));
    }
}

TEST_F(ChannelApiTest, ChannelsByIdsAndOwnChannels)
{
    const ChannelResponse first = createChannel(QStringLiteral("First"));
    const ChannelResponse second = createChannel(QStringLiteral("Second"), QStringLiteral("sport"));
    auto other = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    actAs(other.get());
    const ChannelResponse theirs = createChannel(QStringLiteral("Theirs"));

    std::optional<QList<ChannelResponse>> found;
    await(ChannelHttpApi::getChannels({ second.id, QStringLiteral("missing"), theirs.id },
                                      calls.failure(), calls.value(&found)));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2) << "unknown ids are left out";
    EXPECT_EQ(found->at(0), second);
    EXPECT_EQ(found->at(1), theirs);
    const auto sent = gateway.requests("GET", QStringLiteral("/api/server/channel/list"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body,
              QByteArray("[\"") + second.id.toUtf8() + "\",\"missing\",\"" + theirs.id.toUtf8()
                  + "\"]")
        << "a compact list";

    struct Case
    {
        BaseHttpClient *account;
        QList<ChannelResponse> own;
    };
    for (const Case &c :
         { Case { client.get(), { first, second } }, Case { other.get(), { theirs } } }) {
        actAs(c.account);
        std::optional<QList<ChannelResponse>> mine;
        await(ChannelHttpApi::getMyChannels(calls.failure(), calls.value(&mine)));
        ASSERT_TRUE(mine);
        EXPECT_EQ(*mine, c.own);
    }
}

TEST_F(ChannelApiTest, EditingIsForOwnerAndModerators)
{
    auto moderator = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    auto stranger = signIn(QStringLiteral("server-3"), QStringLiteral("user-3"));
    const ChannelResponse channel = createChannel(QStringLiteral("Club"));

    const auto edit = [&](std::function<void(EditChannelRequest &)> change) {
        EditChannelRequest request;
        request.channelId = channel.id;
        change(request);
        return request;
    };
    struct Case
    {
        const char *name;
        BaseHttpClient *account;
        EditChannelRequest request;
        QString expected;
    };
    const Case cases[] = {
        { "owner names a moderator", client.get(),
          edit([](auto &r) { r.moderatorsToAdd = QStringList { QStringLiteral("server-2") }; }),
          QStringLiteral("success") },
        { "moderator edits the text", moderator.get(), edit([](auto &r) {
              r.alias = QStringLiteral("Club 2");
              r.description = QStringLiteral("About");
          }),
          QStringLiteral("success") },
        { "moderator may not name moderators", moderator.get(),
          edit([](auto &r) { r.moderatorsToAdd = QStringList { QStringLiteral("server-3") }; }),
          QStringLiteral("failure:ForbiddenException") },
        { "moderator may not hand the channel over", moderator.get(),
          edit([](auto &r) { r.admin = QStringLiteral("server-2"); }),
          QStringLiteral("failure:ForbiddenException") },
        { "stranger", stranger.get(), edit([](auto &r) { r.alias = QStringLiteral("Mine"); }),
          QStringLiteral("failure:ForbiddenException") },
        { "unknown category", client.get(),
          edit([](auto &r) { r.category = QStringLiteral("cooking"); }),
          QStringLiteral("failure:BadRequestException") },
        { "unknown channel", client.get(),
          edit([](auto &r) { r.channelId = QStringLiteral("missing"); }),
          QStringLiteral("failure:NotFoundException") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actAs(c.account);
        calls.clear();
        std::optional<ChannelResponse> edited;
        await(ChannelHttpApi::editChannel(c.request, std::nullopt, calls.failure(),
                                          calls.value(&edited)));
        EXPECT_EQ(calls.log, QStringList { c.expected });
    }
    actAs(nullptr);
    const auto info = channelInfo(channel.id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channel.alias, QStringLiteral("Club 2"));
    EXPECT_EQ(info->channel.description, QStringLiteral("About"));
    EXPECT_EQ(info->channel.category, QStringLiteral("news"));
    EXPECT_EQ(info->channel.moderators, QStringList { QStringLiteral("server-2") });
    EXPECT_EQ(info->channel.admin, kServerId);

    // A new avatar replaces the old one; the edit goes as a multipart PUT.
    calls.clear();
    std::optional<ChannelResponse> edited;
    await(ChannelHttpApi::editChannel(edit([](auto &r) { r.alias = QStringLiteral("Club 2"); }),
                                      QByteArray("NEWPNG"), calls.failure(), calls.value(&edited)));
    ASSERT_TRUE(edited && edited->avatarRefId);
    EXPECT_EQ(channels().avatar(*edited->avatarRefId), QByteArray("NEWPNG"));
    const auto puts = gateway.requests("PUT", QStringLiteral("/api/server/channel"));
    const auto field = puts.last().part(QStringLiteral("channel"));
    ASSERT_TRUE(field);
    EXPECT_EQ(Json::parse(field->data.toStdString())["channelId"], channel.id.toStdString());
    EXPECT_EQ(puts.last().part(QStringLiteral("avatar"))->fileName, QStringLiteral("avatar"));
}

TEST_F(ChannelApiTest, SubscribingAndUnsubscribing)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Feed"));
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    actAs(reader.get());

    std::optional<ChannelInfoResponse> info;
    await(ChannelHttpApi::subscribe(channel.id, calls.failure(), calls.value(&info)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channel.subscribersCount, 1);
    EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/channel/subscription"))[0].body,
              channel.id.toUtf8())
        << "the bare id";
    // Subscribing twice counts once.
    await(ChannelHttpApi::subscribe(channel.id, calls.failure(), calls.value(&info)));
    EXPECT_EQ(info->channel.subscribersCount, 1);

    struct Case
    {
        QString channelId;
        QString expected;
    };
    const Case cases[] = {
        { channel.id, QStringLiteral("success") },
        { channel.id, QStringLiteral("notFound") }, // no longer subscribed
        { QStringLiteral("missing"), QStringLiteral("notFound") },
    };
    for (const Case &c : cases) {
        calls.clear();
        await(ChannelHttpApi::unsubscribe(c.channelId, calls.failure(),
                                          calls.event(QStringLiteral("notFound")), calls.done()));
        EXPECT_EQ(calls.log, QStringList { c.expected }) << c.channelId.toStdString();
    }
    const auto bodies
        = gateway.requests("DELETE", QStringLiteral("/api/server/channel/subscription"));
    EXPECT_EQ(bodies[0].body, channel.id.toUtf8());
    EXPECT_EQ(channelInfo(channel.id)->channel.subscribersCount, 0);

    calls.clear();
    await(
        ChannelHttpApi::subscribe(QStringLiteral("missing"), calls.failure(), calls.value(&info)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("failure:NotFoundException") });
}

TEST_F(ChannelApiTest, PublishingPostsAndTheChannelsLastPost)
{
    const ChannelResponse channel = createChannel(QStringLiteral("News"));
    EXPECT_FALSE(channelInfo(channel.id)->lastPost) << "no post yet";

    CreatePostRequest request;
    request.channelId = channel.id;
    request.header = QStringLiteral("Hello");
    request.content = QStringLiteral("First words");
    request.metadata = CreatePostRequest::clientVersionMetadata(clientVersion());
    std::optional<PostResponse> post;
    await(ChannelHttpApi::createPost(request, calls.failure(), calls.value(&post)));
    ASSERT_TRUE(post) << joined(calls.log).toStdString();
    EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/channel/post"))[0].body,
              json::toText(request).toUtf8());
    EXPECT_EQ(post->channelId, channel.id);
    EXPECT_EQ(post->header, QStringLiteral("Hello"));
    EXPECT_EQ(post->content, QStringLiteral("First words"));
    EXPECT_EQ(post->createDate, clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(post->metadata, (Json { { "client-version", "3.2.1" } }));
    EXPECT_EQ(post->likesCount, 0);
    EXPECT_EQ(post->viewsCount, 0);

    const PostResponse later = createPost(channel.id, QStringLiteral("Second words"));
    const auto info = channelInfo(channel.id);
    ASSERT_TRUE(info && info->lastPost);
    EXPECT_EQ(info->lastPost->id, later.id);
    EXPECT_EQ(info->channel.lastPostId, later.id);
    EXPECT_EQ(info->channel.postsCount, 2);

    auto stranger = signIn(QStringLiteral("server-3"), QStringLiteral("user-3"));
    actAs(stranger.get());
    struct Case
    {
        const char *name;
        QString channelId;
        QString expected;
    };
    const Case cases[] = {
        { "not the channel's", channel.id, QStringLiteral("failure:ForbiddenException") },
        { "unknown channel", QStringLiteral("missing"),
          QStringLiteral("failure:NotFoundException") },
    };
    for (const Case &c : cases) {
        calls.clear();
        request.channelId = c.channelId;
        await(ChannelHttpApi::createPost(request, calls.failure(), calls.value(&post)));
        EXPECT_EQ(calls.log, QStringList { c.expected }) << c.name;
        calls.clear();
        request.countFiles = 1;
        std::optional<PostContainer> container;
        await(ChannelHttpApi::createMediaPost(request, calls.failure(), calls.value(&container)));
        EXPECT_EQ(calls.log, QStringList { c.expected }) << c.name << " with media";
        request.countFiles.reset();
    }
}

TEST_F(ChannelApiTest, MediaPostAppearsWithItsLastFile)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Photos"));
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    subscribeAs(reader.get(), channel.id);

    CreatePostRequest request;
    request.channelId = channel.id;
    request.header = QStringLiteral("Trip");
    request.content = QStringLiteral("Two photos");
    request.countFiles = 2;
    std::optional<PostContainer> container;
    await(ChannelHttpApi::createMediaPost(request, calls.failure(), calls.value(&container)));
    ASSERT_TRUE(container) << joined(calls.log).toStdString();
    const Json sentBody
        = gateway.requests("POST", QStringLiteral("/api/server/channel/post/media"))[0].json();
    EXPECT_EQ(sentBody["countFiles"], 2);
    EXPECT_TRUE(stats({ container->id }).isEmpty()) << "not shown before its files";
    EXPECT_EQ(channelInfo(channel.id)->channel.postsCount, 0);

    const FileData first = localFile(QStringLiteral("beach.jpg"), MediaType::IMAGE, "BEACH");
    const FileData second = localFile(QStringLiteral("hills.mp4"), MediaType::VIDEO, "HILLS");

    // The progress of each upload is published under the file's base name until it has ended.
    gateway.fail("PUT", QStringLiteral("/api/server/channel/post/media"), Fault::delayed(1000ms));
    std::optional<UploadMediaResponse> answer;
    const UploadMediaRequest firstRequest { container->id, first.id(), MediaType::IMAGE };
    Pending<void> uploading(ChannelHttpApi::uploadMediaToPost(firstRequest, first, calls.failure(),
                                                              calls.value(&answer)));
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    EXPECT_TRUE(client->isUploading(QStringLiteral("beach")));
    clock.advance(1000ms);
    ASSERT_TRUE(uploading.wait());
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->isLast());
    EXPECT_EQ(std::get<IntermediateMediaResponse>(answer->kind).currentCount, 1);
    EXPECT_EQ(answer->fileId(), QStringLiteral("beach"));
    EXPECT_TRUE(queued(QStringLiteral("server-2"), "CHANNEL_POST_CREATE").isEmpty());

    const auto put = gateway.requests("PUT", QStringLiteral("/api/server/channel/post/media"));
    ASSERT_EQ(put.size(), 1);
    EXPECT_EQ(QString::fromUtf8(put[0].part(QStringLiteral("request"))->data),
              json::toText(firstRequest));
    const auto filePart = put[0].part(QStringLiteral("file"));
    ASSERT_TRUE(filePart);
    EXPECT_EQ(filePart->fileName, QStringLiteral("beach.jpg"));
    EXPECT_EQ(filePart->data, QByteArray("BEACH"));

    answer.reset();
    await(ChannelHttpApi::uploadMediaToPost({ container->id, second.id(), MediaType::VIDEO },
                                            second, calls.failure(), calls.value(&answer)));
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->isLast());
    const PostResponse &post = std::get<UploadLastMediaResponse>(answer->kind).post;
    EXPECT_EQ(post.id, container->id);
    EXPECT_EQ(post.content, QStringLiteral("Two photos"));
    ASSERT_EQ(post.media.size(), 2);
    EXPECT_EQ(post.media.value(QStringLiteral("hills")).mediaType, MediaType::VIDEO);
    EXPECT_EQ(post.media.value(QStringLiteral("beach")).name, QStringLiteral("beach.jpg"));
    // The files are served like any other.
    EXPECT_EQ(gateway.model().file(QStringLiteral("hills"))->bytes, QByteArray("HILLS"));
    EXPECT_EQ(idsOf(stats({ post.id })), QStringList { post.id });
    EXPECT_EQ(channelInfo(channel.id)->channel.postsCount, 1);
    const auto announced = queued(QStringLiteral("server-2"), "CHANNEL_POST_CREATE");
    ASSERT_EQ(announced.size(), 1) << "announced once, when complete";
    EXPECT_EQ(json::fromText<PostResponse>(announced[0]["content"].get<std::string>()), post);

    // The post takes no further file.
    calls.clear();
    await(ChannelHttpApi::uploadMediaToPost({ container->id, second.id(), MediaType::VIDEO },
                                            second, calls.failure(), calls.value(&answer)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("failure:NotFoundException") });
}

TEST_F(ChannelApiTest, PostPagesAreMonthsUntilNoMorePosts)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Monthly"));
    const PostResponse old = createPost(channel.id, QStringLiteral("old"));
    clock.setNow(clock.now().addMonths(2));
    const PostResponse recent = createPost(channel.id, QStringLiteral("recent"));
    const PostResponse newest = createPost(channel.id, QStringLiteral("newest"));

    struct Case
    {
        int page;
        QStringList log;
        QStringList ids;
    };
    const Case cases[] = {
        { 0, { QStringLiteral("success") }, { newest.id, recent.id } },
        { 1, { QStringLiteral("success") }, {} }, // a month without posts
        { 2, { QStringLiteral("success") }, { old.id } },
        { 3, { QStringLiteral("noMorePosts") }, {} },
    };
    for (const Case &c : cases) {
        calls.clear();
        std::optional<QList<PostResponse>> page;
        await(ChannelHttpApi::getPosts(channel.id, c.page, calls.failure(), calls.value(&page),
                                       calls.event(QStringLiteral("noMorePosts"))));
        EXPECT_EQ(calls.log, c.log) << "page " << c.page;
        EXPECT_EQ(page ? idsOf(*page) : QStringList(), c.ids) << "page " << c.page;
    }

    // A channel without posts has no page at all; an unknown channel neither.
    const ChannelResponse empty = createChannel(QStringLiteral("Empty"));
    for (const QString &id : { empty.id, QStringLiteral("missing") }) {
        calls.clear();
        std::optional<QList<PostResponse>> page;
        await(ChannelHttpApi::getPosts(id, 0, calls.failure(), calls.value(&page),
                                       calls.event(QStringLiteral("noMorePosts"))));
        EXPECT_EQ(calls.log, QStringList { QStringLiteral("noMorePosts") });
    }
}

// One reaction per account; the counters add up over accounts.
TEST_F(ChannelApiTest, ReactionsCountOncePerAccount)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Votes"));
    const PostResponse post = createPost(channel.id, QStringLiteral("Like me"));
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    subscribeAs(reader.get(), channel.id);

    struct Step
    {
        const char *name;
        BaseHttpClient *account;
        std::optional<bool> like;
        std::optional<bool> dislike;
        qint64 likes;
        qint64 dislikes;
    };
    const Step steps[] = {
        { "reader likes", reader.get(), true, std::nullopt, 1, 0 },
        { "likes again", reader.get(), true, std::nullopt, 1, 0 },
        { "switches to dislike", reader.get(), false, true, 0, 1 },
        { "a like takes back the dislike", reader.get(), true, std::nullopt, 1, 0 },
        { "owner likes too", client.get(), true, std::nullopt, 2, 0 },
        { "reader takes the like back", reader.get(), false, std::nullopt, 1, 0 },
        { "owner dislikes", client.get(), std::nullopt, true, 0, 1 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        actAs(step.account);
        calls.clear();
        std::optional<PostResponse> answer;
        await(ChannelHttpApi::postReaction({ post.id, step.like, step.dislike }, calls.failure(),
                                           calls.value(&answer)));
        ASSERT_TRUE(answer) << joined(calls.log).toStdString();
        EXPECT_EQ(answer->likesCount, step.likes);
        EXPECT_EQ(answer->dislikesCount, step.dislikes);
    }

    auto stranger = signIn(QStringLiteral("server-3"), QStringLiteral("user-3"));
    actAs(stranger.get());
    struct Refused
    {
        QString postId;
        QString expected;
    };
    for (const Refused &c :
         { Refused { post.id, QStringLiteral("failure:ForbiddenException") },
           Refused { QStringLiteral("missing"), QStringLiteral("failure:NotFoundException") } }) {
        calls.clear();
        std::optional<PostResponse> answer;
        await(ChannelHttpApi::postReaction({ c.postId, true }, calls.failure(),
                                           calls.value(&answer)));
        EXPECT_EQ(calls.log, QStringList { c.expected });
    }
}

TEST_F(ChannelApiTest, ViewsCountOncePerAccount)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Views"));
    const PostResponse first = createPost(channel.id, QStringLiteral("one"));
    const PostResponse second = createPost(channel.id, QStringLiteral("two"));
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));

    struct Step
    {
        BaseHttpClient *account;
        QStringList ids;
        QList<qint64> views;
    };
    const Step steps[] = {
        { reader.get(), { first.id, QStringLiteral("missing"), second.id }, { 1, 1 } },
        { reader.get(), { first.id }, { 1 } },
        { client.get(), { second.id }, { 2 } },
    };
    for (const Step &step : steps) {
        actAs(step.account);
        calls.clear();
        std::optional<QList<PostResponse>> answer;
        await(ChannelHttpApi::viewPost(step.ids, calls.failure(), calls.value(&answer)));
        ASSERT_TRUE(answer) << joined(calls.log).toStdString();
        QList<qint64> views;
        for (const PostResponse &post : *answer)
            views << post.viewsCount.value_or(-1);
        EXPECT_EQ(views, step.views);
    }
    const auto counted = stats({ first.id, second.id });
    ASSERT_EQ(counted.size(), 2);
    EXPECT_EQ(counted[0].viewsCount, 1);
    EXPECT_EQ(counted[1].viewsCount, 2);
}

// A conflict sends a reaction or a view again, at most kConflictRepeats times.
TEST_F(ChannelApiTest, ConflictsAreSentAgainABoundedNumberOfTimes)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Busy"));
    const PostResponse post = createPost(channel.id, QStringLiteral("hot"));
    const QString reactionPath = QStringLiteral("/api/server/channel/post/reaction");
    const QString viewPath = QStringLiteral("/api/server/channel/post/view");
    const Json conflicting = Json::array({ post.id.toStdString() });

    struct Case
    {
        const char *name;
        bool reaction;
        int conflicts;
        Json data;
        int requests;
        QString outcome;
    };
    const Case cases[] = {
        { "reaction, one conflict", true, 1, nullptr, 2, QStringLiteral("success") },
        { "reaction, three conflicts", true, 3, nullptr, 4, QStringLiteral("success") },
        { "reaction, four conflicts", true, 4, nullptr, 4,
          QStringLiteral("failure:ConflictException") },
        { "view, three conflicts", false, 3, conflicting, 4, QStringLiteral("success") },
        { "view, four conflicts", false, 4, conflicting, 4,
          QStringLiteral("failure:ConflictException") },
        { "view, conflict naming no list", false, 1, Json { { "id", "x" } }, 1,
          QStringLiteral("failure:ConflictException") },
    };
    ASSERT_EQ(ChannelHttpApi::kConflictRepeats, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearFaults();
        gateway.clearLog();
        const QString &path = c.reaction ? reactionPath : viewPath;
        gateway.fail("POST", path, Fault::logical(40900, {}, c.data), c.conflicts);
        calls.clear();
        if (c.reaction) {
            std::optional<PostResponse> answer;
            await(ChannelHttpApi::postReaction({ post.id, true }, calls.failure(),
                                               calls.value(&answer)));
        } else {
            std::optional<QList<PostResponse>> answer;
            await(ChannelHttpApi::viewPost({ post.id }, calls.failure(), calls.value(&answer)));
        }
        EXPECT_EQ(calls.log, QStringList { c.outcome });
        const auto sent = gateway.requests("POST", path);
        ASSERT_EQ(sent.size(), c.requests);
        for (const GatewayRequest &request : sent)
            EXPECT_EQ(request.body, sent[0].body) << "the same request again";
    }
    gateway.clearFaults();

    // A view conflict names the posts to send again.
    const PostResponse second = createPost(channel.id, QStringLiteral("two"));
    const PostResponse third = createPost(channel.id, QStringLiteral("three"));
    gateway.clearLog();
    gateway.fail("POST", viewPath,
                 Fault::logical(40900, {}, Json::array({ second.id.toStdString() })));
    calls.clear();
    std::optional<QList<PostResponse>> viewed;
    await(ChannelHttpApi::viewPost({ post.id, second.id, third.id }, calls.failure(),
                                   calls.value(&viewed)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("success") });
    const auto sent = gateway.requests("POST", viewPath);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].body, QByteArray("[\"") + second.id.toUtf8() + "\"]");
    ASSERT_TRUE(viewed);
    EXPECT_EQ(idsOf(*viewed), QStringList { second.id });
}

TEST_F(ChannelApiTest, DeletingPostsAndChannels)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Short lived"));
    const PostResponse post = createPost(channel.id, QStringLiteral("soon gone"));
    const PostResponse kept = createPost(channel.id, QStringLiteral("kept"));
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    subscribeAs(reader.get(), channel.id);

    struct PostCase
    {
        const char *name;
        BaseHttpClient *account;
        DeletePostRequest request;
        QString expected;
    };
    const PostCase postCases[] = {
        { "a subscriber may not",
          reader.get(),
          { post.id, channel.id },
          QStringLiteral("failure:ForbiddenException") },
        { "the wrong channel",
          client.get(),
          { post.id, QStringLiteral("other") },
          QStringLiteral("failure:NotFoundException") },
        { "the owner", client.get(), { post.id, channel.id }, QStringLiteral("success") },
        { "again",
          client.get(),
          { post.id, channel.id },
          QStringLiteral("failure:NotFoundException") },
    };
    for (const PostCase &c : postCases) {
        actAs(c.account);
        calls.clear();
        await(ChannelHttpApi::deletePost(c.request, calls.failure(), calls.done()));
        EXPECT_EQ(calls.log, QStringList { c.expected }) << c.name;
    }
    actAs(nullptr);
    const auto deletion = gateway.requests("DELETE", QStringLiteral("/api/server/channel/post"));
    EXPECT_EQ(deletion[0].body, json::toText(DeletePostRequest { post.id, channel.id }).toUtf8());
    EXPECT_EQ(idsOf(stats({ post.id, kept.id })), QStringList { kept.id });
    EXPECT_EQ(channelInfo(channel.id)->channel.postsCount, 1);
    // The subscriber's processor takes the bare post id, the channel as sender.
    const auto postDeleted = queued(QStringLiteral("server-2"), "CHANNEL_POST_DELETE");
    ASSERT_EQ(postDeleted.size(), 1);
    EXPECT_EQ(postDeleted[0]["content"], post.id.toStdString());
    EXPECT_EQ(postDeleted[0]["sender"], channel.id.toStdString());
    EXPECT_TRUE(queued(kServerId, "CHANNEL_POST_DELETE").isEmpty());

    struct ChannelCase
    {
        const char *name;
        BaseHttpClient *account;
        QString expected;
    };
    const ChannelCase channelCases[] = {
        { "a subscriber may not", reader.get(), QStringLiteral("failure:ForbiddenException") },
        { "the owner", client.get(), QStringLiteral("success") },
        { "already gone", client.get(), QStringLiteral("success") },
    };
    for (const ChannelCase &c : channelCases) {
        actAs(c.account);
        calls.clear();
        await(ChannelHttpApi::deleteChannel(channel.id, calls.failure(), calls.done()));
        EXPECT_EQ(calls.log, QStringList { c.expected }) << c.name;
    }
    actAs(nullptr);
    EXPECT_FALSE(channelInfo(channel.id));
    EXPECT_TRUE(stats({ kept.id }).isEmpty()) << "its posts went with it";
    const auto channelDeleted = queued(QStringLiteral("server-2"), "CHANNEL_DELETE");
    ASSERT_EQ(channelDeleted.size(), 1);
    EXPECT_EQ(channelDeleted[0]["sender"], channel.id.toStdString());
}

// What one account does with its channel, another finds, reads and reacts to, and is told of.
TEST_F(ChannelApiTest, TwoAccountsShareAChannel)
{
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    createChannel(QStringLiteral("Elsewhere"), QStringLiteral("sport"));
    const ChannelResponse channel = createChannel(
        QStringLiteral("Tech talk"), QStringLiteral("technology"), QStringLiteral("de"));
    const PostResponse first = createPost(channel.id, QStringLiteral("Hallo"));

    actAs(reader.get());
    std::optional<QList<ChannelResponse>> page;
    await(ChannelHttpApi::getChannelsPage(0, { QStringLiteral("technology"), QStringLiteral("de") },
                                          calls.failure(), calls.value(&page)));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 1);
    EXPECT_EQ(page->at(0).id, channel.id);
    EXPECT_EQ(page->at(0).admin, kServerId);

    const auto found = channelInfo(channel.id);
    ASSERT_TRUE(found && found->lastPost);
    EXPECT_EQ(found->lastPost->id, first.id);

    std::optional<ChannelInfoResponse> subscribed;
    await(ChannelHttpApi::subscribe(channel.id, calls.failure(), calls.value(&subscribed)));
    ASSERT_TRUE(subscribed);
    EXPECT_EQ(subscribed->channel.subscribersCount, 1);

    std::optional<QList<PostResponse>> posts;
    await(ChannelHttpApi::getPosts(channel.id, 0, calls.failure(), calls.value(&posts)));
    ASSERT_TRUE(posts);
    EXPECT_EQ(idsOf(*posts), QStringList { first.id });
    std::optional<PostResponse> reacted;
    await(ChannelHttpApi::postReaction({ first.id, true }, calls.failure(), calls.value(&reacted)));
    ASSERT_TRUE(reacted);
    std::optional<QList<PostResponse>> viewed;
    await(ChannelHttpApi::viewPost({ first.id }, calls.failure(), calls.value(&viewed)));

    // The owner sees the reader's reaction and view, and the subscriber in the count.
    actAs(nullptr);
    const auto counted = stats({ first.id });
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted[0].likesCount, 1);
    EXPECT_EQ(counted[0].dislikesCount, 0);
    EXPECT_EQ(counted[0].viewsCount, 1);
    std::optional<QList<ChannelResponse>> mine;
    await(ChannelHttpApi::getMyChannels(calls.failure(), calls.value(&mine)));
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->size(), 2);
    EXPECT_EQ(mine->at(1).subscribersCount, 1);

    // A later post waits in the reader's offline queue, with the channel as sender.
    const PostResponse second = createPost(channel.id, QStringLiteral("Neues"));
    const auto announced = queued(QStringLiteral("server-2"), "CHANNEL_POST_CREATE");
    ASSERT_EQ(announced.size(), 1) << "the post before the subscription is not announced";
    EXPECT_EQ(announced[0]["sender"], channel.id.toStdString());
    EXPECT_EQ(announced[0]["receiver"], "server-2");
    EXPECT_EQ(json::fromText<PostResponse>(announced[0]["content"].get<std::string>()), second);
    EXPECT_TRUE(queued(kServerId, "CHANNEL_POST_CREATE").isEmpty()) << "no echo for the author";

    // Once unsubscribed, the reader hears nothing more.
    actAs(reader.get());
    await(ChannelHttpApi::unsubscribe(channel.id, calls.failure(),
                                      calls.event(QStringLiteral("notFound")), calls.done()));
    actAs(nullptr);
    createPost(channel.id, QStringLiteral("Ruhe"));
    EXPECT_EQ(queued(QStringLiteral("server-2"), "CHANNEL_POST_CREATE").size(), 1);
    EXPECT_FALSE(calls.log.contains(QStringLiteral("notFound")));
    EXPECT_EQ(calls.count(QStringLiteral("success")), calls.log.size())
        << joined(calls.log).toStdString();
}

} // namespace
} // namespace vx::test
