// Scrolls a channel feed of 1,000 posts (a third with two pictures), loaded in pages of 100 as
// the list nears its oldest post, from the newest to the oldest, and then a bare ListView of
// plain Image and Text rows with the same pictures and texts, in one window with the software
// renderer. Each frame is one scroll step of 40 pixels, timed from the step to the frame's swap.
// Prints the median and the 99th percentile of both and their ratio (goal: the feed's 99th
// percentile at most 2 times the bare list's), and the longest frame.
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "quick_scroll.h"
#include "redux/store.h"
#include "system/logger_factory.h"
#include "system/version.h"
#include "ui/connectors/channel_connectors.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>
#include <vector>

// Times two lists through the same upward scroll in one window, the real channel feed first and a
// bare ListView after it as the yardstick. makePost generates the same posts for both. For the
// feed, PagingDispatcher answers page requests by dispatching a longer list to the store through
// ReplacePosts, and the connector over that store carries it to the feed. The context, the
// thumbnail files, the selected channel and the first page must be in place before the feed is
// created, and the feed is deleted before the bare list is built.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StartPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ChannelsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ImageEditorPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_MediaPlugin)

namespace {

using namespace vx;
using vx::bench::percentile;

// A multiple of kPage, so the first page loaded in main and nine requests from the feed reach it
// exactly: 100 + 9 x 100 = 1000.
constexpr int kPosts = 1000;
constexpr int kPage = 100;
constexpr double kStep = 40;

// Derives post i from its index alone, so two calls with the same index give the same texts and
// pictures. Index 0 is the newest post and a higher index is an older one.
PostState makePost(int i)
{
    PostState post;
    post.id = QStringLiteral("post-%1").arg(i, 4, 10, QLatin1Char('0'));
    post.channelId = QStringLiteral("bench");
    post.header = QStringLiteral("Post %1").arg(i + 1);
    // Odd posts are one short sentence and even ones a long text with a link, so neighbouring rows
    // differ in height.
    post.content = i % 2 ? QStringLiteral("A short note about the day, number %1.").arg(i)
                         : QStringLiteral("A longer text that wraps over a few lines of the card: "
                                          "the bridge opens again, the market moves to the square "
                                          "and https://city.example/%1 has the times.")
                               .arg(i);
    // Each post is one hour older than the one before it. The widening to qint64 is needed: at i =
    // 597 the product is 2,149,200,000, which no longer fits a 32-bit int.
    post.createDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 - qint64(i) * 3'600'000);
    post.localStatus = PostStatus::READ;
    post.likesCount = i;
    post.viewsCount = 10 * i;
    if (i % 3 == 0) {
        OrderedMap<MediaFile> media;
        for (int k = 0; k < 2; ++k) {
            // Post 0 gets m0 and m1, post 3 gets m3 and m4, and post 30 starts again with m0. The
            // remainder keeps the ids within the 30 files that main writes, whose names must match
            // the ones given here.
            const QString id = QStringLiteral("m%1").arg((i + k) % 30);
            media.insert(id + QString::number(k), MediaFile { .id = id, .name = id + ".jpg" });
        }
        post.media = media;
    }
    return post;
}

// Replaces the whole posts map instead of appending to it, so a dispatch must carry every post
// that is to stay in the feed.
struct ReplacePosts : StateReducer
{
    QList<PostState> posts;
    std::optional<AppState> reduce() const
    {
        // Starts from a copy of the current state, so the selected channel and the subscriptions
        // survive each new page.
        AppState next = state();
        PostList list;
        for (const PostState &post : posts)
            list << PostRef(post);
        next.channelList.posts = { { QStringLiteral("bench"), list } };
        return next;
    }
};

// Answers each page request with the next 100 older posts.
class PagingDispatcher : public ChannelDispatcher
{
public:
    // The store is not owned and must outlive the dispatcher, which is why main declares the store
    // first.
    explicit PagingDispatcher(AppStore *store)
        : _store(store)
    {
    }
    // How many posts the store holds, counted from the newest. main reads it to tell the real end
    // of the feed from the end of the pages loaded so far.
    int loaded = 0;
    // Raises the count, capped at kPosts, and rebuilds the list from post 0. With 900 loaded,
    // load(100) sends posts 0 to 999; one more call would send the same 1,000 again.
    void load(int count)
    {
        loaded = std::min(kPosts, loaded + count);
        QList<PostState> posts;
        for (int i = 0; i < loaded; ++i)
            posts << makePost(i);
        _store->dispatch(ReplacePosts({ .posts = posts }));
    }
    // The posts are dispatched before either callback runs, so the page is in the store when the
    // feed hears that the load has ended. There is no waiting in between, so the cost of a page
    // falls into the scroll step during which it is requested.
    QCoro::Task<> run(LoadPostPagesAction a) override
    {
        load(kPage);
        // The request that goes from 900 to 1,000 already reports the end, so no further, empty
        // request is needed to find it.
        if (loaded >= kPosts)
            a.onNoMorePosts();
        else
            a.onComplete();
        return done();
    }
    // The remaining actions finish at once and change nothing, so whatever else the feed triggers
    // leaves the store as it was.
    QCoro::Task<> run(LoadLocalChannelsAction) override { return done(); }
    QCoro::Task<> run(RefreshLocalChannelsAction) override { return done(); }
    QCoro::Task<> run(LoadChannelsPageAction) override { return done(); }
    QCoro::Task<> run(ReloadChannelsAction) override { return done(); }
    QCoro::Task<> run(SelectChannelAction) override { return done(); }
    QCoro::Task<> run(SubscribeChannelAction) override { return done(); }
    QCoro::Task<> run(UnsubscribeChannelAction) override { return done(); }
    QCoro::Task<> run(UpdateChannelsAvatarsAction) override { return done(); }
    QCoro::Task<> run(CreateChannelAction) override { return done(); }
    QCoro::Task<> run(PostReactionAction) override { return done(); }
    QCoro::Task<> run(ViewPostsAction) override { return done(); }
    QCoro::Task<> run(RefreshPostsAction) override { return done(); }
    QCoro::Task<> run(DeletePostAction) override { return done(); }
    QCoro::Task<> run(CreatePostAction) override { return done(); }
    QCoro::Task<> loadPostMedia(PostState) override { return done(); }
    QCoro::Task<> run(AddTemporaryChannelReducer) override { return done(); }
    QCoro::Task<> run(UnselectChannelReducer) override { return done(); }
    QCoro::Task<> run(StartPlayerReducer) override { return done(); }
    QCoro::Task<> run(StopPlayerReducer) override { return done(); }
    QCoro::Task<> run(PauseResumePlayerReducer) override { return done(); }

private:
    static QCoro::Task<> done() { co_return; }
    AppStore *_store;
};

// Depth-first search that tests the item itself before its children and gives the first match, or
// null. It follows childItems, since the items a view creates hang in the visual tree and need not
// be QObject children of it.
QQuickItem *find(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name))
            return found;
    return nullptr;
}

// One scroll step and the time until its frame is swapped, in milliseconds.
double step(QQuickWindow &window, QQuickItem *list, double by)
{
    bool swapped = false;
    // The lambda writes to a local variable, so the connection has to be cut before returning, or
    // a later swap would write to a dead one. A plain bool is enough because the basic render loop
    // set in main draws on this thread.
    const auto connection
        = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    list->setProperty("contentY", list->property("contentY").toDouble() + by);
    // Requests a frame even if nothing has moved. The warm-up steps by 0 leave contentY as it is,
    // and without this no swap might follow.
    window.update();
    // After two seconds without a swap the step gives up, and that time enters the results as a
    // very long frame instead of hanging the run.
    while (!swapped && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Scrolls from the start towards the list's far end until it is reached with everything loaded.
std::vector<double> scroll(QQuickWindow &window, QQuickItem *list, double direction,
                           const std::function<bool()> &complete)
{
    std::vector<double> frames;
    // Thirty frames without movement, whose times are dropped, give the first rows and their
    // pictures time to appear before the measuring begins.
    for (int i = 0; i < 30; ++i)
        step(window, list, 0);
    // The bound ends the run even if the list does not report its end: 20,000 steps of 40 pixels
    // cover 800,000 pixels.
    for (int i = 0; i < 20000; ++i) {
        frames.push_back(step(window, list, direction * kStep));
        const bool atEnd = direction < 0 ? list->property("atYBeginning").toBool()
                                         : list->property("atYEnd").toBool();
        // Being at the edge is not enough on its own, because the scroll can catch up with the
        // loaded posts before the next page is laid out. It then goes on stepping until complete()
        // agrees.
        if (atEnd && complete())
            break;
    }
    return frames;
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen from outside is kept; otherwise no display is needed. Both variables must
    // be set before the application and the window exist, since Qt reads them at start-up.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    // Has to be chosen before the first window is set up. The CPU then paints the frames, so the
    // figures do not depend on a graphics card.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    Theme::instance()->start(0);

    QTemporaryDir home;
    auto context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("bench"));
    const QString cache = home.filePath(QStringLiteral("cache"));
    context->setSystemPaths({ home.path(), home.path(), cache, cache + "/images/avatars" });
    ServiceRegistry::instance().registerSingleton(context);
    const QString thumbs = cache + QStringLiteral("/images/thumb/");
    QDir().mkpath(thumbs);
    QStringList pictures;
    for (int i = 0; i < 30; ++i) {
        QImage image(400, 300, QImage::Format_RGB32);
        // Steps of 37 wrapped at 360 give 30 different hues: picture 9 has hue 333 and picture 10
        // has hue 10.
        image.fill(QColor::fromHsv((i * 37) % 360, 120, 220));
        const QString path = thumbs + QStringLiteral("m%1.jpg").arg(i);
        image.save(path, "JPEG");
        pictures << path;
    }

    auto factory = LoggerFactory::create(home.path());
    AppStore store(factory->getLogger(Module::STATE));
    auto dispatcher = std::make_shared<PagingDispatcher>(&store);
    AppState state;
    ChannelState channel;
    channel.id = QStringLiteral("bench");
    channel.alias = QStringLiteral("Bench channel");
    channel.admin = QStringLiteral("someone");
    state.channelList.selectedChannel = ChannelRef(channel);
    state.channelList.subscriptions = { ChannelRef(channel) };
    store.dispatch(ReplacePosts({ .posts = {} }));
    struct Put : StateReducer
    {
        AppState value;
        std::optional<AppState> reduce() const { return value; }
    };
    // Must come before the first load: this replaces the entire state with one that holds no
    // posts, so in the reverse order the first page would be lost.
    store.dispatch(Put({ .value = state }));
    dispatcher->load(kPage);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(520, 720);
    window.show();

    // The feed.
    auto *connector = new ChannelFeedConnector(&store, dispatcher, nullptr);
    QQmlComponent feedComponent(&engine,
                                QUrl(QStringLiteral("qrc:/Vantrelux/Channels/ChannelFeed.qml")));
    auto *feed = qobject_cast<QQuickItem *>(feedComponent.createWithInitialProperties(
        { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector) } }));
    if (!feed) {
        std::fprintf(stderr, "%s\n", qPrintable(feedComponent.errorString()));
        return 1;
    }
    // Ties the connector's life to the feed, so deleting the feed frees it too.
    connector->setParent(feed);
    // This only places the feed in the scene. The window does not become its owner, so it is
    // deleted by hand after the measurement.
    feed->setParentItem(window.contentItem());
    feed->setSize(window.size());
    QQuickItem *feedList = find(feed, QStringLiteral("postList"));
    const std::vector<double> feedFrames
        = scroll(window, feedList, -1, [&] { return dispatcher->loaded >= kPosts; });
    // Read before the feed is deleted, as the list is a part of it.
    const int feedCount = feedList->property("count").toInt();
    // Clears the shared window, so that the feed's items take no part in the frames of the bare
    // list.
    delete feed;

    // The bare list of the same rows.
    QStandardItemModel rows;
    // Rows go in newest first, and the bottom-to-top layout puts row 0 at the bottom. The
    // direction -1 therefore leads to the oldest post here as well.
    for (int i = 0; i < kPosts; ++i) {
        const PostState post = makePost(i);
        auto *item = new QStandardItem(post.content.value_or(QString()));
        item->setData(post.media->size() ? pictures[i % 30] : QString(), Qt::UserRole + 1);
        rows.appendRow(item);
    }
    // The delegate's required properties are filled by role name, so these names must equal the
    // ones declared in the QML below.
    rows.setItemRoleNames({ { Qt::DisplayRole, "text" }, { Qt::UserRole + 1, "picture" } });
    QQmlComponent bareComponent(&engine);
    bareComponent.setData(
        "import QtQuick\n"
        "ListView { id: list; required property var rows; model: rows; spacing: 6; clip: true\n"
        " verticalLayoutDirection: ListView.BottomToTop\n"
        " delegate: Column { required property string text; required property string picture\n"
        "  width: list.width; spacing: 6\n"
        "  Image { visible: picture.length > 0; width: parent.width - 20; height: visible ? 240 : "
        "0\n"
        "   source: picture.length > 0 ? \"file://\" + picture : \"\"; asynchronous: true\n"
        "   fillMode: Image.PreserveAspectCrop; sourceSize.width: 400 }\n"
        "  Text { width: parent.width - 20; text: parent.text; wrapMode: Text.Wrap }\n"
        " }\n}\n",
        QUrl(QStringLiteral("qrc:/bench/Bare.qml")));
    auto *bare = qobject_cast<QQuickItem *>(bareComponent.createWithInitialProperties(
        { { QStringLiteral("rows"), QVariant::fromValue<QObject *>(&rows) } }));
    if (!bare) {
        std::fprintf(stderr, "%s\n", qPrintable(bareComponent.errorString()));
        return 1;
    }
    bare->setParentItem(window.contentItem());
    bare->setSize(window.size());
    // All rows are in the model from the start, so reaching the top is enough to stop.
    const std::vector<double> bareFrames = scroll(window, bare, -1, [] { return true; });
    delete bare;

    const double feed99 = percentile(feedFrames, 0.99);
    const double bare99 = percentile(bareFrames, 0.99);
    std::printf("feed: %zu frames over %d posts, median %.2f ms, p99 %.2f ms, longest %.2f ms\n",
                feedFrames.size(), feedCount, percentile(feedFrames, 0.5), feed99,
                percentile(feedFrames, 1.0));
    std::printf("bare list: %zu frames, median %.2f ms, p99 %.2f ms, longest %.2f ms\n",
                bareFrames.size(), percentile(bareFrames, 0.5), bare99,
                percentile(bareFrames, 1.0));
    // If the bare list's percentile is 0, the ratio is printed as 0 instead of dividing by it.
    std::printf("p99 ratio feed / bare list: %.2f (goal <= 2)\n", bare99 > 0 ? feed99 / bare99 : 0);
    ServiceRegistry::instance().reset();
    return 0;
}
