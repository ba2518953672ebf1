// ChannelHttpApi's posts against the test gateway: publishing, media, pages, reactions, views,
// deletions, and two accounts sharing a channel.
#include "channel_api_fixture.h"

namespace vx::test {
namespace {

// Drives the ChannelHttpApi calls against a test gateway and compares three views of each action:
// the callbacks recorded in calls.log, the decoded answer, and what the gateway received or queued
// for another server. The tests create channels and posts as the owner, sign in further accounts,
// and use actAs to choose who sends the next request; actAs(nullptr) returns to the owner. That
// choice stays in force until the next actAs, so the order of these calls decides what permission
// is being tested. calls.log grows until it is cleared, which is why steps that compare the whole
// log clear it first. Time comes from the fixture's clock, and gateway faults have to be set
// before the request they are meant to hit.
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
    // The body is compared byte for byte with the serialized request, so a field that is added,
    // dropped or reordered on the way out fails here.
    EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/channel/post"))[0].body,
              json::toText(request).toUtf8());
    EXPECT_EQ(post->channelId, channel.id);
    EXPECT_EQ(post->header, QStringLiteral("Hello"));
    EXPECT_EQ(post->content, QStringLiteral("First words"));
    // Exact equality holds because the clock moves only when a test moves it; with real time the
    // two readings would differ by some milliseconds.
    EXPECT_EQ(post->createDate, clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(post->metadata, (Json { { "client-version", "3.2.1" } }));
    EXPECT_EQ(post->likesCount, 0);
    EXPECT_EQ(post->viewsCount, 0);

    const PostResponse later = createPost(channel.id, QStringLiteral("Second words"));
    const auto info = channelInfo(channel.id);
    ASSERT_TRUE(info && info->lastPost);
    // The newest post is reported in two places, as a full post beside the channel and as an id
    // inside it. Both must have moved on from the first post to the second.
    EXPECT_EQ(info->lastPost->id, later.id);
    EXPECT_EQ(info->channel.lastPostId, later.id);
    EXPECT_EQ(info->channel.postsCount, 2);

    // The stranger has never subscribed and owns nothing here, so the existing channel answers
    // with a refusal and the unknown id with not found.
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
        // The log is compared with a one-entry list, so the outcome of the plain post has to go
        // before the media post adds its own.
        calls.clear();
        request.countFiles = 1;
        std::optional<PostContainer> container;
        await(ChannelHttpApi::createMediaPost(request, calls.failure(), calls.value(&container)));
        EXPECT_EQ(calls.log, QStringList { c.expected }) << c.name << " with media";
        // The request object is shared by both cases. Without the reset, the second case would
        // send its plain post with a file count still in it.
        request.countFiles.reset();
    }
}

TEST_F(ChannelApiTest, MediaPostAppearsWithItsLastFile)
{
    const ChannelResponse channel = createChannel(QStringLiteral("Photos"));
    // The reader subscribes before the post exists, so its offline queue can show at which moment
    // the post is announced.
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    subscribeAs(reader.get(), channel.id);

    CreatePostRequest request;
    request.channelId = channel.id;
    request.header = QStringLiteral("Trip");
    request.content = QStringLiteral("Two photos");
    // This number decides when the post is complete: the first upload is answered with an
    // intermediate count of 1, the second with the finished post.
    request.countFiles = 2;
    std::optional<PostContainer> container;
    await(ChannelHttpApi::createMediaPost(request, calls.failure(), calls.value(&container)));
    ASSERT_TRUE(container) << joined(calls.log).toStdString();
    const Json sentBody
        = gateway.requests("POST", QStringLiteral("/api/server/channel/post/media"))[0].json();
    EXPECT_EQ(sentBody["countFiles"], 2);
    // The container's id is already the id of the later post, yet asking for it returns nothing
    // and the channel still counts 0 posts while files are outstanding.
    EXPECT_TRUE(stats({ container->id }).isEmpty()) << "not shown before its files";
    EXPECT_EQ(channelInfo(channel.id)->channel.postsCount, 0);

    const FileData first = localFile(QStringLiteral("beach.jpg"), MediaType::IMAGE, "BEACH");
    const FileData second = localFile(QStringLiteral("hills.mp4"), MediaType::VIDEO, "HILLS");

    // The progress of each upload is published under the file's base name until it has ended.
    gateway.fail("PUT", QStringLiteral("/api/server/channel/post/media"), Fault::delayed(1000ms));
    std::optional<UploadMediaResponse> answer;
    const UploadMediaRequest firstRequest { container->id, first.id(), MediaType::IMAGE };
    // Pending starts the upload without waiting for its end. An await here would not come back to
    // advance the clock, and the held answer depends on that clock.
    Pending<void> uploading(ChannelHttpApi::uploadMediaToPost(firstRequest, first, calls.failure(),
                                                              calls.value(&answer)));
    // Waiting until the gateway holds the request makes sure the delay has begun before the clock
    // moves; advancing earlier could leave the request waiting for another second.
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    EXPECT_TRUE(client->isUploading(QStringLiteral("beach")));
    clock.advance(1000ms);
    ASSERT_TRUE(uploading.wait());
    ASSERT_TRUE(answer);
    // isLast tells which alternative the answer's kind holds. It is asserted before std::get,
    // which throws when asked for the other one.
    ASSERT_FALSE(answer->isLast());
    EXPECT_EQ(std::get<IntermediateMediaResponse>(answer->kind).currentCount, 1);
    EXPECT_EQ(answer->fileId(), QStringLiteral("beach"));
    // One of two files has arrived, so the subscriber must not have heard of the post yet.
    EXPECT_TRUE(queued(QStringLiteral("server-2"), "CHANNEL_POST_CREATE").isEmpty());

    // Read before the second upload is sent, so exactly one PUT is expected. It carries two parts:
    // the request as JSON text and the file with its full name and bytes.
    const auto put = gateway.requests("PUT", QStringLiteral("/api/server/channel/post/media"));
    ASSERT_EQ(put.size(), 1);
    EXPECT_EQ(QString::fromUtf8(put[0].part(QStringLiteral("request"))->data),
              json::toText(firstRequest));
    const auto filePart = put[0].part(QStringLiteral("file"));
    ASSERT_TRUE(filePart);
    EXPECT_EQ(filePart->fileName, QStringLiteral("beach.jpg"));
    EXPECT_EQ(filePart->data, QByteArray("BEACH"));

    // Emptied so that the assertions below cannot pass on the answer of the first upload.
    answer.reset();
    await(ChannelHttpApi::uploadMediaToPost({ container->id, second.id(), MediaType::VIDEO },
                                            second, calls.failure(), calls.value(&answer)));
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->isLast());
    // This reference points into answer, so answer must not be reset or refilled until the last
    // comparison with post is done.
    const PostResponse &post = std::get<UploadLastMediaResponse>(answer->kind).post;
    EXPECT_EQ(post.id, container->id);
    EXPECT_EQ(post.content, QStringLiteral("Two photos"));
    ASSERT_EQ(post.media.size(), 2);
    EXPECT_EQ(post.media.value(QStringLiteral("hills")).mediaType, MediaType::VIDEO);
    // The media are keyed by the base name, while the entry itself keeps the full file name.
    EXPECT_EQ(post.media.value(QStringLiteral("beach")).name, QStringLiteral("beach.jpg"));
    // The files are served like any other.
    EXPECT_EQ(gateway.model().file(QStringLiteral("hills"))->bytes, QByteArray("HILLS"));
    EXPECT_EQ(idsOf(stats({ post.id })), QStringList { post.id });
    EXPECT_EQ(channelInfo(channel.id)->channel.postsCount, 1);
    const auto announced = queued(QStringLiteral("server-2"), "CHANNEL_POST_CREATE");
    ASSERT_EQ(announced.size(), 1) << "announced once, when complete";
    // The content of a queued message is itself JSON text inside a JSON string, so it needs a
    // second parse before it can be compared with the post.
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
    // Moving the clock between the posts puts them two months apart. Pages count back from the
    // present month, so old lands on page 2, the two later posts on page 0, and page 1 falls in
    // the gap.
    clock.setNow(clock.now().addMonths(2));
    const PostResponse recent = createPost(channel.id, QStringLiteral("recent"));
    const PostResponse newest = createPost(channel.id, QStringLiteral("newest"));

    struct Case
    {
        int page;
        QStringList log;
        QStringList ids;
    };
    // Pages 1 and 3 both carry no posts but end differently. Page 1 still has an older post behind
    // it and succeeds with an empty list; page 3 lies beyond the oldest post and reports
    // noMorePosts. A caller that stopped at the first empty page would miss old.
    const Case cases[] = {
        { 0, { QStringLiteral("success") }, { newest.id, recent.id } },
        { 1, { QStringLiteral("success") }, {} }, // a month without posts
        { 2, { QStringLiteral("success") }, { old.id } },
        { 3, { QStringLiteral("noMorePosts") }, {} },
    };
    for (const Case &c : cases) {
        calls.clear();
        // A fresh optional for each page: when noMorePosts is called instead of success it stays
        // unset, and the comparison below treats that as no ids.
        std::optional<QList<PostResponse>> page;
        await(ChannelHttpApi::getPosts(
            channel.id, c.page, calls.failure(), calls.value(&page),
            { .onNoMorePosts = calls.event(QStringLiteral("noMorePosts")) }));
        EXPECT_EQ(calls.log, c.log) << "page " << c.page;
        EXPECT_EQ(page ? idsOf(*page) : QStringList(), c.ids) << "page " << c.page;
    }

    // A channel without posts has no page at all; an unknown channel neither.
    const ChannelResponse empty = createChannel(QStringLiteral("Empty"));
    for (const QString &id : { empty.id, QStringLiteral("missing") }) {
        calls.clear();
        std::optional<QList<PostResponse>> page;
        await(ChannelHttpApi::getPosts(
            id, 0, calls.failure(), calls.value(&page),
            { .onNoMorePosts = calls.event(QStringLiteral("noMorePosts")) }));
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
        // A plain pointer that owns nothing; the signed-in clients must outlive the table.
        BaseHttpClient *account;
        // Three states: true sets the mark, false takes it back, and an absent value says nothing
        // about it. Setting one mark also removes the account's opposite mark, even if that one is
        // absent from the request.
        std::optional<bool> like;
        std::optional<bool> dislike;
        qint64 likes;
        qint64 dislikes;
    };
    // The steps build on each other and cannot be reordered. After the owner's like the counts are
    // 2 and 0; the reader takes its like back, giving 1 and 0, so the remaining like is the
    // owner's. The owner's dislike then replaces it, giving 0 and 1.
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
        // Only the like is given, the dislike stays absent. The stranger is refused because it has
        // not subscribed, whereas the owner could react above without subscribing.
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
    // This reader does not subscribe, and its views are counted all the same, unlike a reaction
    // from an account outside the channel.
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));

    struct Step
    {
        BaseHttpClient *account;
        QStringList ids;
        QList<qint64> views;
    };
    // An unknown id is left out of the answer and does not fail the request, so three ids give two
    // counts. The reader's second view of the first post keeps it at 1, and the owner's view
    // raises the second post from 1 to 2.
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
        // A post without a count enters the list as -1, which no step expects, so a missing count
        // cannot pass for a real one.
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
    // For a view, the conflict's data is an array of the post ids to send again. Here it names the
    // one post that was viewed, so the repeated body equals the first.
    const Json conflicting = Json::array({ post.id.toStdString() });

    struct Case
    {
        const char *name;
        bool reaction;
        // How many requests in a row the gateway answers with a conflict before it handles one
        // normally.
        int conflicts;
        Json data;
        int requests;
        QString outcome;
    };
    // The first request is followed by at most three repeats, so four requests are the limit.
    // Three conflicts use up requests one to three and the fourth succeeds; with four conflicts
    // the fourth request fails too and the error reaches the caller. A view conflict whose data is
    // no array gives nothing to repeat and fails after one request.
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
    // The request counts in the table are worked out from this constant. If it changes, this stops
    // the test before the cases fail with less obvious numbers.
    ASSERT_EQ(ChannelHttpApi::kConflictRepeats, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearFaults();
        // The number of requests and sent[0] are read per case, so requests from earlier cases
        // must not remain in the log.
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
    // The answer handed to the caller is that of the repeat alone, so it holds only the post that
    // was named in the conflict.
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
    // The order matters: the two refused attempts must leave the post in place for the owner's
    // deletion to succeed, and only then can the same request find nothing. A post that exists but
    // is named with another channel also counts as not found.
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
    // Index 0 is the subscriber's refused attempt, the first DELETE sent. Its body matches the
    // owner's later one, since the account is not part of it.
    EXPECT_EQ(deletion[0].body, json::toText(DeletePostRequest { post.id, channel.id }).toUtf8());
    EXPECT_EQ(idsOf(stats({ post.id, kept.id })), QStringList { kept.id });
    EXPECT_EQ(channelInfo(channel.id)->channel.postsCount, 1);
    // The subscriber's processor takes the bare post id, the channel as sender.
    const auto postDeleted = queued(QStringLiteral("server-2"), "CHANNEL_POST_DELETE");
    // Four deletions were tried and one succeeded, so exactly one message may be queued.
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
    // Deleting a channel that is already gone succeeds, unlike deleting a post twice, which
    // reports NotFoundException.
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
    // The owner's second deletion also reported success, but it removed nothing and so must not be
    // announced again.
    ASSERT_EQ(channelDeleted.size(), 1);
    EXPECT_EQ(channelDeleted[0]["sender"], channel.id.toStdString());
}

// What one account does with its channel, another finds, reads and reacts to, and is told of.
TEST_F(ChannelApiTest, TwoAccountsShareAChannel)
{
    auto reader = signIn(QStringLiteral("server-2"), QStringLiteral("user-2"));
    // A second channel in another category gives the filter below something to leave out; it also
    // makes the owner's list two entries long.
    createChannel(QStringLiteral("Elsewhere"), QStringLiteral("sport"));
    const ChannelResponse channel = createChannel(
        QStringLiteral("Tech talk"), QStringLiteral("technology"), QStringLiteral("de"));
    const PostResponse first = createPost(channel.id, QStringLiteral("Hallo"));

    // From here until actAs(nullptr) the requests are the reader's: finding the channel,
    // subscribing, reading, reacting and viewing.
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
    // The answer to subscribing already includes the new subscriber, so no second request is
    // needed to see the count.
    EXPECT_EQ(subscribed->channel.subscribersCount, 1);

    std::optional<QList<PostResponse>> posts;
    await(ChannelHttpApi::getPosts(channel.id, 0, calls.failure(), calls.value(&posts)));
    ASSERT_TRUE(posts);
    EXPECT_EQ(idsOf(*posts), QStringList { first.id });
    std::optional<PostResponse> reacted;
    await(ChannelHttpApi::postReaction({ first.id, true }, calls.failure(), calls.value(&reacted)));
    ASSERT_TRUE(reacted);
    std::optional<QList<PostResponse>> viewed;
    // The answer is not looked at here. A failure would show in the view count read by the owner
    // and in the log check at the end.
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
    // The list follows the order of creation, so index 1 is the channel the reader joined and
    // index 0 the one made before it.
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
    await(ChannelHttpApi::unsubscribe(channel.id, calls.failure(), calls.done(),
                                      { .onNotFound = calls.event(QStringLiteral("notFound")) }));
    actAs(nullptr);
    createPost(channel.id, QStringLiteral("Ruhe"));
    // Reading the queue does not empty it: the one message is still the earlier announcement, and
    // the post made after unsubscribing has added none.
    EXPECT_EQ(queued(QStringLiteral("server-2"), "CHANNEL_POST_CREATE").size(), 1);
    EXPECT_FALSE(calls.log.contains(QStringLiteral("notFound")));
    // This test does not clear calls.log itself, so comparing the number of successes with the
    // whole length catches a failure in steps whose answers were not checked one by one.
    EXPECT_EQ(calls.count(QStringLiteral("success")), calls.log.size())
        << joined(calls.log).toStdString();
}

} // namespace
} // namespace vx::test
