// Channels: the catalogue, subscriptions, posts with their media, reactions and views. Only the
// owner and the moderators edit a channel and publish or delete its posts; only the owner
// deletes it or changes who runs it. Subscribers hear of new and deleted posts and of a deleted
// channel through their queues, with the channel's id as the sender. The model has one device
// per account, so the acting account gets no echo of what it did itself.
#include "test_gateway.h"

#include "utils/clock.h"
#include "utils/uuid.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <iterator>

namespace vx::gateway {

namespace {

using Channel = ChannelsModel::Channel;
using Post = ChannelsModel::Post;

const char *const kServer = "/api/server/";

QString path(const char *rest)
{
    return QString::fromLatin1(kServer) + QString::fromLatin1(rest);
}

// Category and language keys with their names; names in languages not listed here are English.
struct Named
{
    const char *key;
    const char *en;
    const char *de;
};
constexpr Named kCategories[] = {
    { "news", "News", "Nachrichten" },
    { "education", "Education", "Bildung" },
    { "entertainment", "Entertainment", "Unterhaltung" },
    { "technology", "Technology", "Technik" },
    { "sport", "Sport", "Sport" },
};
constexpr Named kLanguages[] = {
    { "en", "English", "Englisch" },
    { "de", "German", "Deutsch" },
    { "fr", "French", "Französisch" },
};

Json namesIn(const QString &language, const Named *table, std::size_t size)
{
    Json names = Json::object();
    for (std::size_t i = 0; i < size; ++i)
        names[table[i].key] = language == QLatin1String("de") ? table[i].de : table[i].en;
    return names;
}

// Compares the key exactly, case included, and not the display names: "sport" passes, "Sport"
// doesn't.
bool isCategory(const QString &key)
{
    for (const Named &category : kCategories) {
        if (key == QLatin1String(category.key))
            return true;
    }
    return false;
}

// Turns a parse failure into nullopt, so that handlers can answer with an error code instead of
// letting the exception out. Empty input is a parse failure as well, which is how a request
// without a body ends up as nullopt.
std::optional<Json> jsonOf(const QByteArray &bytes)
{
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

std::optional<Json> jsonBody(const GatewayRequest &request)
{
    return jsonOf(request.body);
}

// A form field holding a JSON object.
std::optional<Json> jsonPart(const GatewayRequest &request, const QString &name)
{
    const auto part = request.part(name);
    return part ? objectOf(part->data) : std::nullopt;
}

// A member that is absent or null is not given.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // A value of another type, such as a number, also reads as not given instead of raising an
    // error. The same goes for a JSON value that isn't an object, because find returns end() for
    // it.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<bool> optionalBool(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // Takes real JSON booleans alone: 1 or "true" reads as not given. Callers can thus tell an
    // explicit false from a missing member, which the reactions depend on.
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// How many calendar months before the current one (local time) an instant lies: a post page.
int monthsAgo(qint64 ms)
{
    const QDate now = Clock::instance().now().toLocalTime().date();
    const QDate then = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    // Days don't count, just year and month. In January 2025 a post from November 2024 gives 1 *
    // 12 + 1 - 11 = 2, and a post from 31 January seen on 1 February already gives 1.
    return (now.year() - then.year()) * 12 + now.month() - then.month();
}

GatewayReply badRequest(const char *why)
{
    return GatewayReply::error(40000, QString::fromLatin1(why));
}
GatewayReply noChannel()
{
    return GatewayReply::error(40400, QStringLiteral("No such channel"));
}
GatewayReply noPost()
{
    return GatewayReply::error(40400, QStringLiteral("No such post"));
}
GatewayReply forbidden()
{
    return GatewayReply::error(40300, QStringLiteral("Not allowed for this account"));
}

} // namespace

// Registers the channel handlers. They run long after this function has returned, so they hold
// copies of the channels pointer and of the two helpers; capturing these locals by reference would
// leave them dangling. Handlers that change something follow one order: read the request, find the
// channel or post, check the account's rights, and then touch the model, so a refused request
// leaves it as it was.
void TestGateway::installChannelEndpoints()
{
    ChannelsModel *const channels = &_model.channels();

    // A server message to every subscriber but `except`.
    const auto notify = [this](const Channel &channel, const char *type, const QString &content,
                               const QString &except) {
        // Reads the subscriber list from the channel itself, so a channel must still be stored
        // when its deletion is announced.
        for (const QString &subscriber : channel.subscribers) {
            if (subscriber == except)
                continue;
            // The content is a string in each case: a new post travels as JSON text inside it,
            // while the two deletions carry a bare id.
            _model.postMessage(subscriber,
                               Json { { "sender", channel.id.toStdString() },
                                      { "type", type },
                                      { "content", content.toStdString() } });
        }
    };
    const auto announcePost = [channels, notify](const Post &post) {
        // Looks the channel up again from the post's channel id, so callers need to pass nothing
        // but the stored post. The author is the one left out.
        if (const Channel *channel = channels->channel(post.channelId))
            notify(*channel, "CHANNEL_POST_CREATE",
                   QString::fromStdString(channels->postJson(post).dump()), post.author);
    };

    // --- finding channels. The fixed paths go first: "channel/{id}" would take them.
    route("GET", path("channel/my"), [channels](const GatewayRequest &request) {
        Json list = Json::array();
        for (const Channel *channel : channels->channels()) {
            // Matches the owner alone; channels the account merely moderates aren't listed.
            if (channel->admin == request.serverId)
                list.push_back(channels->channelJson(*channel));
        }
        return GatewayReply::ok(list);
    });

    route("GET", path("channel/list"), [channels](const GatewayRequest &request) {
        // The ids come in the body even though this is a GET request.
        const auto body = jsonBody(request);
        if (!body || !body->is_array())
            return badRequest("A list of channel ids is expected");
        Json list = Json::array();
        for (const QString &id : textsOf(*body)) {
            // Unknown ids are left out rather than failing the request, so the answer may be
            // shorter than the list asked for.
            if (const Channel *channel = channels->channel(id))
                list.push_back(channels->channelJson(*channel));
        }
        return GatewayReply::ok(list);
    });

    route("GET", path("channel/posts"), [channels](const GatewayRequest &request) {
        const auto body = jsonBody(request);
        if (!body || !body->is_array())
            return badRequest("A list of post ids is expected");
        Json list = Json::array();
        for (const QString &id : textsOf(*body)) {
            const Post *post = channels->post(id);
            // A media post that still waits for files is treated like an unknown id, so it can't
            // be fetched before it is published.
            if (post && post->missingFiles == 0)
                list.push_back(channels->postJson(*post));
        }
        return GatewayReply::ok(list);
    });

    route("GET", path("channel/filter/{language}"), [](const GatewayRequest &request) {
        const QString language = request.params.value(QStringLiteral("language"));
        return GatewayReply::ok(
            Json { { "categories", namesIn(language, kCategories, std::size(kCategories)) },
                   { "languages", namesIn(language, kLanguages, std::size(kLanguages)) } });
    });

    // Pages of kPageSize channels, oldest first; a page past the end is empty.
    route("GET", path("channel/page/{page}"), [channels](const GatewayRequest &request) {
        bool number = false;
        const int page = request.params.value(QStringLiteral("page")).toInt(&number);
        // A failed conversion returns 0, so without the flag a path such as "channel/page/abc"
        // would pass for page 0.
        if (!number || page < 0)
            return badRequest("No page number");
        // The filter may be absent or empty: then every channel.
        const Json filter = jsonBody(request).value_or(Json::object());
        // Each criterion narrows the list by itself, and with both given a channel has to match
        // both. A channel that has no language code fails a language filter, since an empty
        // optional differs from one with a value.
        const auto category = optionalText(filter, "category");
        const auto language = optionalText(filter, "languageCode");
        Json list = Json::array();
        int index = 0;
        for (const Channel *channel : channels->channels()) {
            if ((category && channel->category != category)
                || (language && channel->languageCode != language))
                continue;
            // The index counts matching channels alone, as the others have already been skipped,
            // so pages are cut from the filtered list. If the page size were 20, matches 0 to 19
            // would be page 0 and match 20 would open page 1.
            if (index++ / ChannelsModel::kPageSize == page)
                list.push_back(channels->channelJson(*channel));
        }
        return GatewayReply::ok(list);
    });

    // Post pages are calendar months, page 0 the current one, newest post first. A month
    // without posts is an empty page; a page older than every post is 40400.
    route("GET", path("channel/posts/{id}/{page}"), [channels](const GatewayRequest &request) {
        const Channel *channel = channels->channel(request.params.value(QStringLiteral("id")));
        if (!channel)
            return noChannel();
        bool number = false;
        const int page = request.params.value(QStringLiteral("page")).toInt(&number);
        if (!number || page < 0)
            return badRequest("No page number");
        Json list = Json::array();
        // Starts below the first page, so a channel without posts answers 40400 even for page 0,
        // as 0 > -1.
        int oldest = -1;
        // Walks the ids backwards to put the latest first, and goes through all of them because
        // the oldest month has to be known too. It relies on each id in the channel's list
        // belonging to a stored post.
        for (auto it = channel->posts.crbegin(); it != channel->posts.crend(); ++it) {
            const Post *post = channels->post(*it);
            const int month = monthsAgo(post->createDate);
            oldest = std::max(oldest, month);
            if (month == page)
                list.push_back(channels->postJson(*post));
        }
        // With posts from this month and from three months ago, oldest is 3: pages 1 and 2 are
        // empty lists, page 3 holds the older post and page 4 is refused. A client can therefore
        // page on through quiet months and stop at the error.
        if (page > oldest)
            return GatewayReply::error(40400, QStringLiteral("No more posts"));
        return GatewayReply::ok(list);
    });

    // --- subscriptions
    route("POST", path("channel/subscription"), [channels](const GatewayRequest &request) {
        // The body is the channel id as bare text, not a JSON object.
        Channel *channel = channels->channel(bareText(request.body));
        if (!channel)
            return noChannel();
        // Subscribing again succeeds without adding a second entry. That keeps notify from sending
        // an account the same message twice, and lets the removal of a single entry end the
        // subscription.
        if (!channel->subscribers.contains(request.serverId))
            channel->subscribers.append(request.serverId);
        return GatewayReply::ok(channels->infoJson(*channel));
    });

    route("DELETE", path("channel/subscription"), [channels](const GatewayRequest &request) {
        Channel *channel = channels->channel(bareText(request.body));
        // removeOne checks and removes in one go: it returns false when the account wasn't
        // subscribed. An unknown channel gets the same answer as a missing subscription.
        if (!channel || !channel->subscribers.removeOne(request.serverId))
            return GatewayReply::error(40400, QStringLiteral("No such subscription"));
        return GatewayReply::ok();
    });

    // --- posts
    route("POST", path("channel/post"), [channels, announcePost](const GatewayRequest &request) {
        const auto body = jsonBody(request);
        if (!body || !body->is_object())
            return badRequest("A post is expected");
        const Channel *channel = channels->channel(textOf(*body, "channelId"));
        if (!channel)
            return noChannel();
        if (!channel->mayEdit(request.serverId))
            return forbidden();
        Post post;
        post.channelId = channel->id;
        post.author = request.serverId;
        // The time comes from the gateway's clock, not from the request; it decides on which month
        // page the post is listed.
        post.createDate = Clock::instance().nowMs();
        post.header = optionalText(*body, "header");
        post.content = textOf(*body, "content");
        // The metadata arrives as JSON text and is kept as the object it holds.
        const auto metadata = jsonOf(optionalText(*body, "metadata").value_or(QString()).toUtf8());
        // Metadata that is absent, can't be parsed or isn't an object is ignored and the post
        // still goes through. An absent member becomes an empty text here, which jsonOf turns into
        // nullopt.
        if (metadata && metadata->is_object())
            post.metadata = *metadata;
        // The local post has been moved from after this, so the announcement and the reply both
        // use the stored one.
        const Post &added = channels->addPost(std::move(post));
        announcePost(added);
        return GatewayReply::ok(channels->postJson(added));
    });

    // Opens a post whose files follow one by one through the PUT route below. Rights are checked
    // here as for a plain post, but nothing is announced yet.
    route("POST", path("channel/post/media"), [channels](const GatewayRequest &request) {
        const auto body = jsonBody(request);
        if (!body || !body->is_object())
            return badRequest("A post is expected");
        const Channel *channel = channels->channel(textOf(*body, "channelId"));
        if (!channel)
            return noChannel();
        if (!channel->mayEdit(request.serverId))
            return forbidden();
        const auto count = body->find("countFiles");
        // The type is tested before the value is read, because get<int> throws on a text. Zero is
        // refused since the upload route takes files just for posts that still miss some, so such
        // a post could never be completed through it.
        if (count == body->end() || !count->is_number_integer() || count->get<int>() < 1)
            return badRequest("A media post needs countFiles");
        Post post;
        post.channelId = channel->id;
        post.author = request.serverId;
        post.header = optionalText(*body, "header");
        post.content = textOf(*body, "content");
        const auto metadata = jsonOf(optionalText(*body, "metadata").value_or(QString()).toUtf8());
        if (metadata && metadata->is_object())
            post.metadata = *metadata;
        // This count keeps the post hidden from the other routes until it reaches 0. No creation
        // date is set here; the upload of the last file sets it.
        post.missingFiles = count->get<int>();
        const Post &added = channels->addPost(std::move(post));
        // The reply holds just the id, which the client has to send as postId with each file.
        return GatewayReply::ok(Json { { "id", added.id.toStdString() } });
    });

    // One file of a media post; the post appears with its last file.
    route("PUT", path("channel/post/media"),
          [this, channels, announcePost](const GatewayRequest &request) {
              // The form carries two parts: "request" with a JSON object that describes the file,
              // and "file" with its bytes.
              const auto description = jsonPart(request, QStringLiteral("request"));
              const auto part = request.part(QStringLiteral("file"));
              if (!description || !part)
                  return badRequest("A request and a file are expected");
              Post *post = channels->post(textOf(*description, "postId"));
              // A post that has all its files is refused like an unknown one, which also keeps the
              // counter from dropping below zero.
              if (!post || post->missingFiles == 0)
                  return GatewayReply::error(40400, QStringLiteral("No post awaits files"));
              // Stricter than the other post routes: being owner or moderator isn't enough, the
              // files must come from the account that opened the post.
              if (post->author != request.serverId)
                  return forbidden();
              GatewayModel::StoredFile file;
              file.id = textOf(*description, "fileId");
              // The client may choose the file's id; one is made up when it sends none or an empty
              // one.
              if (file.id.isEmpty())
                  file.id = uuidV1();
              file.name = part->fileName.value_or(QString());
              file.mediaType = textOf(*description, "mediaType", QStringLiteral("IMAGE"));
              file.bytes = part->data;
              // Previews stand in for the service's thumbnails.
              if (file.mediaType == QLatin1String("IMAGE")
                  || file.mediaType == QLatin1String("VIDEO"))
                  file.thumbnail = part->data;
              file.owner = request.serverId;
              file.everyoneReads = true;
              const auto &stored = _model.storeFile(std::move(file));
              // Files keep the order in which they came.
              const auto order = post->media.size();
              // The order was read before this assignment adds the entry, so files with ids of
              // their own are numbered 0, 1, 2 and so on.
              post->media[stored.id.toStdString()]
                  = Json { { "id", stored.id.toStdString() },
                           { "name", stored.name.toStdString() },
                           { "mediaType", stored.mediaType.toStdString() },
                           { "order", order } };
              // With countFiles at 3, the first two files bring the counter to 2 and then 1 and
              // are answered with currentCount 1 and 2. The third brings it to 0 and falls through
              // to the publishing below.
              if (--post->missingFiles > 0)
                  return GatewayReply::ok(Json { { "fileId", stored.id.toStdString() },
                                                 { "currentCount", post->media.size() } });
              // The post is dated by its completion, not by its opening: one begun on 31 January
              // and finished on 1 February belongs to February's page. It is dated and published
              // before it is announced, so subscribers who hear of it can already fetch it.
              post->createDate = Clock::instance().nowMs();
              channels->publish(*post);
              announcePost(*post);
              return GatewayReply::ok(Json { { "fileId", stored.id.toStdString() },
                                             { "post", channels->postJson(*post) } });
          });

    // One reaction per account: a like takes back the dislike and the other way round.
    route("POST", path("channel/post/reaction"), [channels](const GatewayRequest &request) {
        const auto body = jsonBody(request);
        if (!body || !body->is_object())
            return badRequest("A reaction is expected");
        Post *post = channels->post(textOf(*body, "postId"));
        // A post still waiting for files answers as if it didn't exist.
        if (!post || post->missingFiles > 0)
            return noPost();
        const Channel *channel = channels->channel(post->channelId);
        // The owner and the moderators may react without subscribing; everyone else has to be a
        // subscriber.
        if (!channel->subscribers.contains(request.serverId) && !channel->mayEdit(request.serverId))
            return forbidden();
        // Applies one of the two flags, which has three states: not given changes nothing, true
        // adds the account to its own set and takes it out of the opposite one, false just
        // withdraws it from its own set. The calls run in turn, like first, so a request with both
        // set to true ends as a dislike, while like true with dislike false stays a like.
        const auto set = [&](QSet<QString> &mine, QSet<QString> &other, std::optional<bool> on) {
            if (!on)
                return;
            if (*on) {
                mine.insert(request.serverId);
                other.remove(request.serverId);
            } else {
                mine.remove(request.serverId);
            }
        };
        set(post->likes, post->dislikes, optionalBool(*body, "like"));
        set(post->dislikes, post->likes, optionalBool(*body, "dislike"));
        return GatewayReply::ok(channels->postJson(*post));
    });

    // Each account counts once per post.
    route("POST", path("channel/post/view"), [channels](const GatewayRequest &request) {
        const auto body = jsonBody(request);
        if (!body || !body->is_array())
            return badRequest("A list of post ids is expected");
        Json list = Json::array();
        for (const QString &id : textsOf(*body)) {
            Post *post = channels->post(id);
            // Unknown and unfinished posts are passed over, so one stale id doesn't spoil the
            // whole batch.
            if (!post || post->missingFiles > 0)
                continue;
            // Unlike a reaction, a view needs no subscription. Seeing a post again leaves the set
            // as it is, but the post is still part of the answer.
            post->viewers.insert(request.serverId);
            list.push_back(channels->postJson(*post));
        }
        return GatewayReply::ok(list);
    });

    route("DELETE", path("channel/post"), [channels, notify](const GatewayRequest &request) {
        const auto body = jsonBody(request);
        if (!body || !body->is_object())
            return badRequest("A post is expected");
        const QString postId = textOf(*body, "postId");
        const Post *post = channels->post(postId);
        // The request must name the right channel as well; a post from another channel is answered
        // like an unknown one.
        if (!post || post->channelId != textOf(*body, "channelId"))
            return noPost();
        const Channel *channel = channels->channel(post->channelId);
        // Anyone who may edit the channel can delete the post, not just its author.
        if (!channel->mayEdit(request.serverId))
            return forbidden();
        // Read before the removal, because the post pointer mustn't be used once the post is gone;
        // the message below uses the separate copy of the id. A post that still lacked files was
        // never announced, so its deletion isn't either.
        const bool published = post->missingFiles == 0;
        channels->removePost(postId);
        // Subscribers' processors take the bare post id.
        if (published)
            notify(*channel, "CHANNEL_POST_DELETE", postId, request.serverId);
        return GatewayReply::ok();
    });

    // --- one channel
    route("GET", path("channel/{id}"), [channels](const GatewayRequest &request) {
        const Channel *channel = channels->channel(request.params.value(QStringLiteral("id")));
        if (!channel)
            return noChannel();
        return GatewayReply::ok(channels->infoJson(*channel));
    });

    route("POST", path("channel"), [this, channels](const GatewayRequest &request) {
        // The description arrives as a form field rather than as the body, since an avatar may
        // come along as a second part.
        const auto description = jsonPart(request, QStringLiteral("channel"));
        if (!description)
            return badRequest("A channel is expected");
        Channel channel;
        channel.admin = request.serverId;
        channel.alias = textOf(*description, "alias");
        channel.category = optionalText(*description, "category");
        // An alias of nothing but spaces is refused, yet an accepted one is stored as sent, outer
        // spaces included. The category test comes after the test that there is one, so the
        // optional is safe to dereference.
        if (channel.alias.trimmed().isEmpty() || !channel.category
            || !isCategory(*channel.category))
            return badRequest("A channel needs an alias and a known category");
        channel.languageCode = optionalText(*description, "languageCode");
        channel.description = optionalText(*description, "description");
        channel.createDate = Clock::instance().nowMs();
        // The avatar is optional. It is stored after the checks, so a refused request leaves no
        // image behind.
        if (const auto avatar = request.part(QStringLiteral("avatar")))
            channel.avatarRefId = _model.storeAvatar(avatar->data);
        return GatewayReply::ok(channels->channelJson(channels->addChannel(std::move(channel))));
    });

    // Changes the parts of a channel that the request names and leaves the rest alone. All
    // refusals come before the first assignment, so an edit is never applied halfway, for instance
    // with a new alias but a rejected category.
    route("PUT", path("channel"), [this, channels](const GatewayRequest &request) {
        const auto edit = jsonPart(request, QStringLiteral("channel"));
        if (!edit)
            return badRequest("A channel is expected");
        Channel *channel = channels->channel(textOf(*edit, "channelId"));
        if (!channel)
            return noChannel();
        if (!channel->mayEdit(request.serverId))
            return forbidden();
        const auto admin = optionalText(*edit, "admin");
        const QStringList toAdd = textsOf(edit->value("moderatorsToAdd", Json()));
        const QStringList toDelete = textsOf(edit->value("moderatorsToDelete", Json()));
        // Who runs the channel is the owner's choice alone.
        if ((admin || !toAdd.isEmpty() || !toDelete.isEmpty())
            && request.serverId != channel->admin)
            return forbidden();
        // Only the owner can delete the channel or hand it on, so an owner without an account
        // would leave it with nobody able to do either.
        if (admin && !_model.accountByServerId(*admin))
            return badRequest("The new owner has no account");
        const auto category = optionalText(*edit, "category");
        if (category && !isCategory(*category))
            return badRequest("Unknown category");
        const QString alias = textOf(*edit, "alias");
        // A missing or blank alias means no change, which upholds the rule from creation that a
        // channel has a visible alias.
        if (!alias.trimmed().isEmpty())
            channel->alias = alias;
        if (category)
            channel->category = category;
        if (const auto language = optionalText(*edit, "languageCode"))
            channel->languageCode = language;
        // Absent or null keeps the old description, while an empty text counts as given and
        // replaces it.
        if (const auto text = optionalText(*edit, "description"))
            channel->description = text;
        for (const QString &moderator : toAdd) {
            // Accounts that already moderate and ids without an account are skipped silently; the
            // rest of the edit still applies.
            if (!channel->moderators.contains(moderator) && _model.accountByServerId(moderator))
                channel->moderators.append(moderator);
        }
        // Runs after the additions, so an id named in both lists ends up not being a moderator.
        for (const QString &moderator : toDelete)
            channel->moderators.removeAll(moderator);
        // The former owner isn't made a moderator here; to stay one, the account has to be in the
        // moderator list already or be added by the same request.
        if (admin)
            channel->admin = *admin;
        if (const auto avatar = request.part(QStringLiteral("avatar")))
            channel->avatarRefId = _model.storeAvatar(avatar->data);
        return GatewayReply::ok(channels->channelJson(*channel));
    });

    route("DELETE", path("channel/{id}"), [channels, notify](const GatewayRequest &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const Channel *channel = channels->channel(id);
        if (!channel)
            return noChannel();
        // Moderators are refused here, although they may edit the channel and delete its posts.
        if (channel->admin != request.serverId)
            return forbidden();
        // Must come before the removal: the message goes to the channel's own subscriber list, and
        // the pointer is no longer valid once the channel is removed. The owner, who asked for the
        // deletion, is left out even when subscribed.
        notify(*channel, "CHANNEL_DELETE", id, request.serverId);
        channels->removeChannel(id);
        return GatewayReply::ok();
    });
}

} // namespace vx::gateway
