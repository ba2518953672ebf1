// A headless client for the end-to-end tests of channels: one account with its own HOME against
// a gateway, running one step of a scenario through the real actions, store and database, and
// printing what it saw as one JSON object on stdout. Exits 0 when the step went through.
//
//     channel_client_driver --gateway URL --home DIR --server-id ID --user-id ID --step NAME
//
// Steps: "publish" (create a channel, publish a post with two images), "follow" (find the
// channel in the catalogue, subscribe, like and view its post), "stats" (refresh the counters of
// the own channel's posts), "reopen" (load the stored channels as after a restart).
#include "actions/channels/channel_list_actions.h"
#include "actions/channels/channel_management_actions.h"
#include "actions/channels/channel_services.h"
#include "actions/channels/post_actions.h"
#include "actions/channels/post_loading_actions.h"
#include "app_context/app_context_holder.h"
#include "context/download_manager.h"
#include "db/dao/post_dao.h"
#include "db/db_provider.h"
#include "http/base/base_http_client.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "system/logger_factory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace vx {
namespace {

using Json = nlohmann::ordered_json;

// The link between separate runs: "publish" creates the channel under this alias and "follow", run
// by another account, looks for it in the catalogue. Changing it affects both steps.
const QString kAlias = QStringLiteral("End to end");

struct Options
{
    QUrl gateway;
    QString home;
    QString serverId;
    QString userId;
    QString step;
};

// A headless run has no screens, so the calls to open the feed and close the editor do nothing.
class LoggingScreens : public ChannelScreens
{
public:
    void openChannelFeed() override { }
    void closePostEditor() override { }
    // Answers every delete confirmation with false and calls neither of the dialog's callbacks, so
    // no step can delete a channel by way of this dialog.
    QCoro::Task<std::optional<bool>>
    showDeleteChannelConfirmation(DeleteChannelConfirmationDialog) override
    {
        co_return false;
    }
};

// The post's media must be set, as its size is read without a check.
Json postJson(const PostState &post)
{
    return Json { { "id", post.id.toStdString() },
                  { "status", enumText(post.localStatus).toStdString() },
                  { "views", post.viewsCount },
                  { "likes", post.likesCount },
                  { "media", post.media->size() } };
}

// Returns copies, so the result stays usable after later actions replace the list in the store. A
// channel without a held list gives an empty result, which the steps report as an error.
QList<PostState> heldPosts(const AppStore &store, const QString &channelId)
{
    QList<PostState> posts;
    if (const PostList *held = store.state().channelList.postsOf(channelId)) {
        for (const PostRef &post : *held)
            posts.append(*post);
    }
    return posts;
}

// Parameters taken by value live in the coroutine's frame and so stay valid across every co_await.
// The steps share one form of result: an object with an "error" key means failure, which runStep
// turns into the exit code.
QCoro::Task<Json> publish(std::shared_ptr<AppStore> store, QString home)
{
    // Captured by reference in the callback. That works because the action is awaited here, while
    // this frame still exists.
    bool created = false;
    CreateChannelAction create { .alias = kAlias,
                                 .category = QStringLiteral("news"),
                                 .languageCode = QStringLiteral("en"),
                                 .onCreated = [&created] {
                                     created = true;
                                 } };
    co_await store->dispatchFuture(std::move(create));
    // Both are needed: the callback says that the creation went through, and the list must have an
    // entry before its first one is read.
    if (!created || store->state().channelList.my.isEmpty())
        co_return Json { { "error", "no channel" } };
    const ChannelState channel = *store->state().channelList.my.first();
    SelectChannelAction select { .channel = channel };
    // The new post is not given a channel below, so the channel has to be selected before the post
    // is created.
    co_await store->dispatchFuture(std::move(select));

    QList<FileData> files;
    for (const char *name : { "first.jpg", "second.jpg" }) {
        const QString path = home + QLatin1Char('/') + QString::fromLatin1(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            co_return Json { { "error", "no file" } };
        // The content is plain text, "image first.jpg" for the first file; only the media type
        // marks it as a picture.
        file.write(QByteArray("image ") + name);
        // Closed before the path is handed on, so that the upload reads the complete content and
        // not a buffered part of it.
        file.close();
        files.append(FileData(QString::fromLatin1(name), path, MediaType::IMAGE));
    }
    // Goes into the output, so the caller can compare it with the two files handed over.
    int uploaded = 0;
    bool failed = false;
    CreatePostAction post { .header = QStringLiteral("Hello"),
                            .content = QStringLiteral("Two pictures"),
                            .files = files,
                            .onFileUploaded = [&uploaded](const FileData &) { ++uploaded; },
                            .onFailure =
                                [&failed] {
                                    failed = true;
                                } };
    co_await store->dispatchFuture(std::move(post));
    const QList<PostState> posts = heldPosts(*store, channel.id);
    // A failure callback or an empty list ends the step, since the first post is read right after.
    if (failed || posts.isEmpty())
        co_return Json { { "error", "no post" } };
    co_return Json { { "channel", channel.id.toStdString() },
                     { "uploaded", uploaded },
                     { "post", postJson(posts.first()) } };
}

QCoro::Task<Json> follow(std::shared_ptr<AppStore> store)
{
    // One page of the catalogue is loaded, so the channel has to be on that page to be found.
    LoadChannelsPageAction page;
    co_await store->dispatchFuture(std::move(page));
    std::optional<ChannelState> found;
    // An unset catalogue counts as an empty list and ends in "not found". If several channels have
    // the alias, the last one is taken.
    for (const ChannelRef &channel : store->state().channelList.all.value_or(ChannelList())) {
        if (channel->alias == kAlias)
            found = *channel;
    }
    if (!found)
        co_return Json { { "error", "not found" } };
    bool subscribed = false;
    SubscribeChannelAction subscribe { .channel = found, .onComplete = [&subscribed] {
                                          subscribed = true;
                                      } };
    co_await store->dispatchFuture(std::move(subscribe));
    const ChannelListState &channels = store->state().channelList;
    // The callback alone is not trusted; the store has to list the subscription too. This check
    // also makes the lookup by index below valid.
    if (!subscribed || !channels.isSubscribed(found->id))
        co_return Json { { "error", "not subscribed" } };
    const ChannelState channel
        = *channels.subscriptions.at(indexOfChannel(channels.subscriptions, found->id));
    // Saved now, because selecting the channel and viewing its posts can change the counter.
    const int unreadBefore = channel.unreadCount;
    SelectChannelAction select { .channel = channel };
    co_await store->dispatchFuture(std::move(select));
    // Selecting the channel is what brings its posts into the store, so they are read only after
    // it.
    QList<PostState> posts = heldPosts(*store, channel.id);
    if (posts.isEmpty())
        co_return Json { { "error", "no posts" } };
    PostReactionAction like { .post = posts.first(), .reaction = PostStatus::LIKED };
    co_await store->dispatchFuture(std::move(like));
    // Reads the posts again, so that the view starts from the posts as the like left them and not
    // from the copies made before it.
    ViewPostsAction view { .postsToUpdate = heldPosts(*store, channel.id), .channel = channel };
    co_await store->dispatchFuture(std::move(view));
    // Looks up the subscription afresh, as the copy in `channel` still has the counter from before
    // the view.
    const ChannelListState &after = store->state().channelList;
    posts = heldPosts(*store, channel.id);
    co_return Json {
        { "channel", channel.id.toStdString() },
        { "unreadBefore", unreadBefore },
        { "unreadAfter",
          after.subscriptions.at(indexOfChannel(after.subscriptions, channel.id))->unreadCount },
        { "post", postJson(posts.first()) }
    };
}

// Runs in a new process after "publish", so the own channels have to be loaded from local storage
// first. Selecting the channel then fills the list of held posts that the refresh is given.
QCoro::Task<Json> stats(std::shared_ptr<AppStore> store)
{
    LoadLocalChannelsAction local;
    co_await store->dispatchFuture(std::move(local));
    if (store->state().channelList.my.isEmpty())
        co_return Json { { "error", "no own channel" } };
    const ChannelState channel = *store->state().channelList.my.first();
    SelectChannelAction select { .channel = channel };
    co_await store->dispatchFuture(std::move(select));
    RefreshPostsAction refresh { .postsToUpdate = heldPosts(*store, channel.id) };
    co_await store->dispatchFuture(std::move(refresh));
    const QList<PostState> posts = heldPosts(*store, channel.id);
    if (posts.isEmpty())
        co_return Json { { "error", "no posts" } };
    co_return Json { { "channel", channel.id.toStdString() }, { "post", postJson(posts.first()) } };
}

// Takes the subscriptions from the store once they are loaded, but the post statuses straight from
// the database, so the output shows what was really saved.
QCoro::Task<Json> reopen(std::shared_ptr<AppStore> store)
{
    LoadLocalChannelsAction local;
    co_await store->dispatchFuture(std::move(local));
    Json subscriptions = Json::array();
    for (const ChannelRef &channel : store->state().channelList.subscriptions) {
        Json posts = Json::array();
        // A row without a status is printed as an empty string, so the array has one entry for
        // each stored post.
        for (const PostDO &row : co_await PostDAO().getPostsForChannel(channel->id))
            posts.push_back(row.localStatus.value_or(QString()).toStdString());
        subscriptions.push_back(Json { { "id", channel->id.toStdString() },
                                       { "unread", channel->unreadCount },
                                       { "posts", posts } });
    }
    co_return Json { { "subscriptions", subscriptions } };
}

// Builds the services in the order of their dependencies: the data directory, loggers, database,
// store, context and HTTP client, and then what needs the client. Returns 0 when the step
// succeeds, 1 when its result has an error and 2 when authorization fails.
QCoro::Task<int> runStep(Options options)
{
    auto &registry = ServiceRegistry::instance();
    const QString data = options.home + QStringLiteral("/Vantrelux");
    // The directory has to exist before the loggers and the database are set up, as both come
    // next.
    QDir().mkpath(data);
    auto loggers = LoggerFactory::create(data);
    registry.registerSingleton(loggers);
    auto database = co_await DBProvider::init();
    registry.registerSingleton(database);
    auto store = std::make_shared<AppStore>(loggers->getLogger(Module::STATE));
    registry.registerSingleton(store);
    UserState own;
    own.serverId = options.serverId;
    // The own server id is in the store before any step runs, so the actions know whose account
    // they act for.
    store->dispatch(SetUserReducer({ .user = own }));
    auto context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("3.2.1")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), options.userId);
    AppDirectoriesPaths paths;
    paths.downloadsPath = options.home + QStringLiteral("/Downloads");
    paths.databasePath = data;
    paths.cachePath = data + QStringLiteral("/cache");
    paths.avatarsPath = paths.cachePath + QStringLiteral("/images/avatars");
    context->setSystemPaths(paths);
    // The context gets a plain pointer into the store and does not own it. The store has to
    // outlive this use; the registry holds a shared reference to it.
    context->setStateSource(&store->contextStateSource());
    registry.registerSingleton(context);
    auto http = std::make_shared<BaseHttpClient>(loggers->getLogger(Module::HTTP), context,
                                                 options.gateway);
    http->auth({}, options.serverId, options.userId);
    const AuthResultType authorized = co_await http->authorization();
    // Prints a JSON object here too, so the caller can parse stdout in the same way. Code 2 tells
    // this case apart from a step that failed.
    if (authorized != AuthResultType::AUTH) {
        std::fputs("{\"error\": \"not authorized\"}\n", stdout);
        co_return 2;
    }
    registry.registerSingleton(http);
    registry.registerSingleton(
        std::make_shared<DownloadManager>(http, loggers->getLogger(Module::COMMON)));
    // Registered under the interface type, so that a lookup of ChannelScreens finds it.
    registry.registerSingleton<ChannelScreens>(std::make_shared<LoggingScreens>());
    // Sets the status by hand, and only after the authorization has succeeded.
    store->dispatch(SetConnectionStatusReducer({ .status = ConnectionStatus::CONNECTED }));

    Json result;
    if (options.step == QLatin1String("publish"))
        result = co_await publish(store, options.home);
    else if (options.step == QLatin1String("follow"))
        result = co_await follow(store);
    else if (options.step == QLatin1String("stats"))
        result = co_await stats(store);
    else if (options.step == QLatin1String("reopen"))
        result = co_await reopen(store);
    else
        result = Json { { "error", "unknown step" } };
    std::fputs((result.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
    // The presence of the key decides, whatever its text: {"error": "no posts"} gives 1, a result
    // without it gives 0.
    co_return result.contains("error") ? 1 : 0;
}

QCoro::Task<> runAndQuit(Options options)
{
    // Stays 3 when runStep throws, which keeps an exception apart from the codes that runStep
    // returns itself.
    int code = 3;
    try {
        code = co_await runStep(std::move(options));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "driver failed: %s\n", e.what());
    }
    // Reached after an exception as well; without it the event loop would go on running and the
    // process would never end.
    QCoreApplication::exit(code);
}

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char *name : { "gateway", "home", "server-id", "user-id", "step" })
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    // Ends the process with a message on an unknown option. An option left out is accepted and
    // reads as an empty string, so a missing step ends as "unknown step".
    parser.process(app);
    vx::Options options { QUrl(parser.value(QStringLiteral("gateway"))),
                          parser.value(QStringLiteral("home")),
                          parser.value(QStringLiteral("server-id")),
                          parser.value(QStringLiteral("user-id")),
                          parser.value(QStringLiteral("step")) };
    // Set before any work starts, so that code which asks the environment for the home directory
    // ends up in the same place as the paths built from the option.
    qputenv("HOME", options.home.toLocal8Bit());
    // Starts the work from inside the event loop, because QCoreApplication::exit has no effect
    // before exec() is running. The options are captured by value, so the callback has its own
    // copy.
    QTimer::singleShot(0, [options] { vx::runAndQuit(options); });
    return app.exec();
}
