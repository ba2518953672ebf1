// ChannelHttpApi's channel operations against the test gateway, through the registered client.
#include "channel_api_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vx::test {
namespace {

// Follows one avatar all the way: sent as a part of the multipart request, stored by the gateway,
// then fetched by its reference into a file. The same calls without an avatar and with a wrong
// reference show the other outcomes.
TEST_F(ChannelApiTest, CreatesChannelWithAvatarAndServesIt)
{
    const CreateChannelRequest request { QStringLiteral("Daily"), QStringLiteral("news"),
                                         QStringLiteral("en"), QStringLiteral("Every day") };
    std::optional<ChannelResponse> created;
    await(ChannelHttpApi::createChannel(request, QByteArray("PNGDATA"), calls.failure(),
                                        calls.value(&created)));
    ASSERT_EQ(calls.log, QStringList { QStringLiteral("success") });
    // The request names no owner; the gateway takes the account that sent it.
    EXPECT_EQ(created->admin, kServerId);
    EXPECT_EQ(created->alias, QStringLiteral("Daily"));
    EXPECT_EQ(created->description, QStringLiteral("Every day"));
    EXPECT_EQ(created->type, ChannelType::COMMON);
    EXPECT_EQ(created->postsCount, 0);
    EXPECT_EQ(created->subscribersCount, 0);
    // An assertion that stops the test, as the reference is dereferenced for the download below.
    ASSERT_TRUE(created->avatarRefId);

    const auto sent = gateway.requests("POST", QStringLiteral("/api/server/channel"));
    ASSERT_EQ(sent.size(), 1);
    const auto field = sent[0].part(QStringLiteral("channel"));
    ASSERT_TRUE(field);
    // Compared as text, so the order of the keys and the spacing of the mapper count too.
    EXPECT_EQ(QString::fromUtf8(field->data), json::toText(request)) << "the mapper's layout";
    const auto avatar = sent[0].part(QStringLiteral("avatar"));
    ASSERT_TRUE(avatar);
    // The client gives the part this fixed file name, since the avatar comes as bytes and has no
    // name of its own.
    EXPECT_EQ(avatar->fileName, QStringLiteral("avatar"));
    EXPECT_EQ(avatar->data, QByteArray("PNGDATA"));

    calls.clear();
    const QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("avatar.jpg"));
    await(ChannelHttpApi::getAvatar(*created->avatarRefId, path, calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("success") });
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("PNGDATA"));
    calls.clear();
    const QString none = target.filePath(QStringLiteral("none.jpg"));
    await(ChannelHttpApi::getAvatar(QStringLiteral("none"), none, calls.failure(), calls.done()));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("failure:NotFoundException") });
    // A refused download must not leave an empty or partial file at the target path.
    EXPECT_FALSE(QFile::exists(none));

    // Without an avatar only the field goes, and the channel has none.
    const ChannelResponse plain = createChannel(QStringLiteral("Plain"));
    EXPECT_FALSE(plain.avatarRefId);
    const auto second = gateway.requests("POST", QStringLiteral("/api/server/channel"));
    // The log was not cleared, so the request of the first channel is still at index 0.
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
    // Used by the uploadMediaToPost case alone. The table's lambdas hold it by reference, so it
    // has to live as long as the table.
    const FileData file = localFile(QStringLiteral("photo.jpg"), MediaType::IMAGE, "jpeg");
    using Call = std::function<QCoro::Task<>(Calls &)>;
    // A success callback for any value type: it drops the value and logs the call, which is enough
    // to see which callback ran.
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
        // By default 40300 ends in the failure callback. The cases that pass no failure callback
        // override this with an empty list.
        QStringList onForbidden = { QStringLiteral("failure:ForbiddenException") };
    };
    const QStringList failed = { QStringLiteral("failure:NotFoundException") };
    // The requests can be nearly empty, because the injected fault takes the place of the real
    // answer and no channel or post has to exist. What a row describes is the pair of logs that
    // the two codes must leave.
    const Case cases[] = {
        { "getChannel",
          "GET",
          "/api/server/channel/{id}",
          [&](Calls &c) {
              // The case callback takes 40400 away from the failure callback, while 40300 still
              // goes to the latter.
              return ChannelHttpApi::getChannel(
                  QStringLiteral("c"), list(c), c.failure(),
                  { .onNotFound = c.event(QStringLiteral("notFound")) });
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
              return ChannelHttpApi::getAvatar(QStringLiteral("a"), QDir::temp().filePath("a"),
                                               c.failure(), c.done());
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
              // A channel that is not there counts as deleted, so 40400 reaches the success
              // callback here, while 40300 stays a failure.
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
              // Unlike deleteChannel, a missing subscription is not taken for success: it has a
              // case callback of its own.
              return ChannelHttpApi::unsubscribe(
                  QStringLiteral("c"), c.failure(), c.done(),
                  { .onNotFound = c.event(QStringLiteral("notFound")) });
          },
          { QStringLiteral("notFound") } },
        { "getPosts",
          "GET",
          "/api/server/channel/posts/{id}/{page}",
          [&](Calls &c) {
              // For a page of posts, 40400 means the end of the list and not an error, hence the
              // differently named case.
              return ChannelHttpApi::getPosts(
                  QStringLiteral("c"), 0, c.failure(), list(c),
                  { .onNoMorePosts = c.event(QStringLiteral("noMorePosts")) });
          },
          { QStringLiteral("noMorePosts") } },
        { "getPosts without onNoMorePosts",
          "GET",
          "/api/server/channel/posts/{id}/{page}",
          [&](Calls &c) {
              // Without the case callback, 40400 is dropped and does not fall back to the failure
              // callback, although one is given. 40300 still reaches it.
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
        // Every operation runs twice, once for each code. A fault serves a single request, so the
        // first code cannot leak into the second run.
        for (const auto &[code, expected] :
             { std::pair { 40400, c.onNotFound }, std::pair { 40300, c.onForbidden } }) {
            SCOPED_TRACE(std::string(c.name) + " answered " + std::to_string(code));
            gateway.clearLog();
            gateway.fail(c.method, QString::fromUtf8(c.pattern), Fault::logical(code));
            Calls recorded;
            await(c.call(recorded));
            // The whole log is compared, so a second callback for the same answer would fail the
            // test as well as a wrong one.
            EXPECT_EQ(recorded.log, expected);
            // Counted by method without a path, so a repeat sent to another address would show
            // too.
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
    // Builds a success callback that takes a list of any element type and keeps its size. The
    // optional tells a callback that got an empty list from one that did not run.
    const auto size = [](Calls &c, std::optional<qsizetype> &into) {
        return [&c, &into](auto list) {
            c.log << QStringLiteral("success");
            into = list.size();
        };
    };
    // These are the operations whose success value is a list, viewPost among them. The paths are
    // written out here with the page and id that each call uses.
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
              // Compare the 40400 answer to the same request, which means that there are no more
              // posts: a success without data is an ordinary empty page.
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
        // ok() without an argument gives a success envelope that carries no data, in place of the
        // handler's own answer.
        gateway.fail(c.method, QString::fromUtf8(c.path), Fault::answer(GatewayReply::ok()));
        Calls recorded;
        std::optional<qsizetype> received;
        await(c.call(recorded, received));
        EXPECT_EQ(recorded.log, QStringList { QStringLiteral("success") });
        // An empty optional does not equal 0, so this also fails if no size was stored.
        EXPECT_EQ(received, 0);
    }
}

// Ids in a path are one segment each, whatever they hold.
TEST_F(ChannelApiTest, EncodesIdsInPaths)
{
    // Left as they are, the slash would split the segment, the question mark would begin a query
    // and the hash a fragment, and the request would go to another endpoint.
    const QString id = QStringLiteral("a/b?c#d");
    struct Case
    {
        QByteArray method;
        std::function<QCoro::Task<>()> call;
        // The path as it was sent, before decoding. The decoded one would look the same for an
        // encoded and a plain slash.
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
        { "GET", [&] { return ChannelHttpApi::getAvatar(id, QDir::temp().filePath("a"), {}, {}); },
          "/api/server/user/avatar/a%2Fb%3Fc%23d" },
    };
    for (const Case &c : cases) {
        gateway.clearLog();
        // No callbacks are passed and the outcome does not matter; an unknown id may well be
        // refused. Just the address of the request is checked.
        await(c.call());
        const auto sent = gateway.requests(c.method);
        ASSERT_EQ(sent.size(), 1) << c.rawPath.toStdString();
        EXPECT_EQ(sent[0].rawPath, c.rawPath);
    }
}

// Checks that filters apply before the paging and that pages keep the order in which the channels
// were added. The channels go straight into the model, which spares 25 create requests.
TEST_F(ChannelApiTest, PagesOfTheCatalogueWithFilters)
{
    // 25 channels: odd ones sport, even ones news; every fifth in German.
    for (int i = 0; i < 25; ++i) {
        Channel channel;
        channel.admin = kServerId;
        channel.alias = QStringLiteral("c%1").arg(i);
        // An odd index leaves a remainder of 1 and gives sport. Index 15 is odd and divisible by
        // five, so it becomes a German sport channel.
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
    // A page holds 20 channels and counting starts at 0, so 25 channels give pages of 20 and 5.
    // The 12 sport channels fit on one page, with c21 and c23 among them, which shows that the
    // filter comes first. The 13 news channels also fit on page 0, so their page 1 is empty.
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
        // Stops the test on a failure, since the page is read without a further check below.
        ASSERT_EQ(calls.log, QStringList { QStringLiteral("success") });
        QStringList aliases;
        for (const ChannelResponse &channel : *page)
            aliases << channel.alias;
        EXPECT_EQ(aliases, c.aliases);
    }

    // The empty filter travels as the body of a GET, both keys null.
    const auto sent = gateway.requests("GET", QStringLiteral("/api/server/channel/page/2"));
    // Of the cases above, just one asks for page 2, the one with the empty filter.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, json::toText(ChannelFilter()).toUtf8());
    const Json body = sent[0].json();
    // Both keys must be present before they are read: a filter that is not set travels as null and
    // is not left out.
    ASSERT_TRUE(body.contains("category") && body.contains("languageCode"));
    EXPECT_TRUE(body["category"].is_null());
    EXPECT_TRUE(body["languageCode"].is_null());
}

// The language changes the display names alone. The keys, such as "news" and "de", stay the same,
// and they are what a channel or a filter carries.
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
        // The call gets no failure callback, so an empty optional is the only sign that it went
        // wrong.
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
    // From here on the second account acts: it owns the third channel, and the lookup by ids below
    // is sent as this account too.
    actAs(other.get());
    const ChannelResponse theirs = createChannel(QStringLiteral("Theirs"));

    std::optional<QList<ChannelResponse>> found;
    // One channel of another account, one unknown id and one channel of the caller. Looking up by
    // id does not depend on ownership, and the unknown id does not fail the whole call.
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
    // The same request gives different lists depending on the acting client, so the owner is taken
    // from the token and not from a parameter.
    for (const Case &c :
         { Case { client.get(), { first, second } }, Case { other.get(), { theirs } } }) {
        actAs(c.account);
        std::optional<QList<ChannelResponse>> mine;
        await(ChannelHttpApi::getMyChannels(calls.failure(), calls.value(&mine)));
        ASSERT_TRUE(mine);
        EXPECT_EQ(*mine, c.own);
    }
}

// The rights have three levels: the owner may change everything tried here, a moderator the texts
// but not the moderators or the owner, and a stranger nothing.
TEST_F(ChannelApiTest, EditingIsForOwnerAndModerators)
{
    auto moderator = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    auto stranger = signIn(QStringLiteral("server-3"), QStringLiteral("user-3"));
    const ChannelResponse channel = createChannel(QStringLiteral("Club"));

    // Fills in the channel id before the change runs, so that a case can replace it with an
    // unknown one.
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
    // The order matters, as the cases share one channel. The first makes server-2 a moderator, and
    // the second would be refused without that. The later ones are all refused and must leave the
    // channel as it is.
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
    // Read back through the API after the refused edits: the two accepted ones are visible, and
    // the category, which no accepted edit named, still has its value from the creation.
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
    // The alias repeats the present value, so the avatar is the one real change of this edit.
    await(ChannelHttpApi::editChannel(edit([](auto &r) { r.alias = QStringLiteral("Club 2"); }),
                                      QByteArray("NEWPNG"), calls.failure(), calls.value(&edited)));
    ASSERT_TRUE(edited && edited->avatarRefId);
    EXPECT_EQ(gateway.model().avatar(*edited->avatarRefId), QByteArray("NEWPNG"));
    // The log also holds the edits of the table above, so the last PUT is the one with the avatar.
    const auto puts = gateway.requests("PUT", QStringLiteral("/api/server/channel"));
    const auto field = puts.last().part(QStringLiteral("channel"));
    ASSERT_TRUE(field);
    // Parsed before the comparison, as just the id matters here and not the layout of the text.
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
    // The answer to a subscription already counts the new subscriber, so the client needs no
    // second request to learn the number.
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
    // The first row removes the subscription, so the second, with the same id, finds none. A
    // channel without a subscription and a channel that does not exist reach the same callback.
    const Case cases[] = {
        { channel.id, QStringLiteral("success") },
        { channel.id, QStringLiteral("notFound") }, // no longer subscribed
        { QStringLiteral("missing"), QStringLiteral("notFound") },
    };
    for (const Case &c : cases) {
        calls.clear();
        await(
            ChannelHttpApi::unsubscribe(c.channelId, calls.failure(), calls.done(),
                                        { .onNotFound = calls.event(QStringLiteral("notFound")) }));
        EXPECT_EQ(calls.log, QStringList { c.expected }) << c.channelId.toStdString();
    }
    const auto bodies
        = gateway.requests("DELETE", QStringLiteral("/api/server/channel/subscription"));
    // The first of the three DELETE requests, which carries the bare id as its body, just like the
    // subscription.
    EXPECT_EQ(bodies[0].body, channel.id.toUtf8());
    // The count is back to zero after one removal, which confirms that the repeated subscription
    // did not add a second entry.
    EXPECT_EQ(channelInfo(channel.id)->channel.subscribersCount, 0);

    calls.clear();
    // Subscribing has no case callback for a missing channel, so here the same condition arrives
    // as an exception in the failure callback.
    await(
        ChannelHttpApi::subscribe(QStringLiteral("missing"), calls.failure(), calls.value(&info)));
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("failure:NotFoundException") });
}

} // namespace
} // namespace vx::test
