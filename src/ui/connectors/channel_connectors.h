#pragma once

#include "model/dto/file_data.h"
#include "router/navigator.h"
#include "ui/connectors/call_connectors.h"
#include "ui/connectors/channel_dispatcher.h"
#include "ui/connectors/channel_rows.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/start_connectors.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vx {

class AsyncLock;
class ImageChooser;
class Timer;

// The channel-list callbacks of the channels screen and its search dialogs. A completion a
// caller leaves empty does nothing.
struct ChannelsActions
{
    std::function<QCoro::Task<>()> loadAndRefreshChannels;
    std::function<void(std::optional<ChannelFilter> filter, std::function<void()> onComplete,
                       std::function<void()> onFailure, std::function<void()> onNoMore)>
        loadChannelsPage;
    std::function<void(std::optional<ChannelFilter> filter, std::function<void()> onComplete,
                       std::function<void()> onFailure)>
        reloadChannels;
    std::function<void(QList<ChannelState> subscriptions, std::function<void()> onComplete,
                       std::function<void()> onFailure)>
        refreshChannels;
    std::function<void(ChannelState channel)> selectChannel;
    std::function<void(ChannelState channel)> subscribeChannel;
    std::function<void(ChannelState channel)> addTemporaryChannel;
    std::function<void(ChannelState channel)> updateChannelAvatar;

    static ChannelsActions of(std::shared_ptr<ChannelDispatcher> dispatcher);
};

// The voice-message player's callbacks, the same for every screen that shows its bar.
struct AudioPlayerActions
{
    std::function<void(QString playerId, QString path)> start;
    std::function<void()> stop;
    std::function<void()> pauseResume;

    static AudioPlayerActions of(std::shared_ptr<ChannelDispatcher> dispatcher);
};

// Where a list, a feed or a dialog stands with its loading.
namespace channel_load {
inline const QString kNone;
inline const QString kLoading = QStringLiteral("loading");
inline const QString kIdle = QStringLiteral("idle");
inline const QString kNoMore = QStringLiteral("noMore");
inline const QString kFailed = QStringLiteral("failed");
// The paging rule of the lists: the next page once the last visible item is within 30 of the
// end, once per list length. An empty report (no visible item known) skips both tests.
bool wantsPage(std::optional<int> lastVisibleIndex, qsizetype length, qsizetype requestedLength);
} // namespace channel_load

// Categories and languages of the catalogue named in one language; none when they could not be
// fetched (ChannelHttpApi::getFilterParams).
using FilterParamsSource
    = std::function<QCoro::Task<std::optional<ChannelFilterParams>>(QString languageCode)>;
FilterParamsSource serviceFilterParams();

// The catalogue filter's language at start: the setting "language" up to its first "_".
QString filterLanguageOf(const QString &setting);

// The text cut to `limit` code points; a surrogate pair is never split.
QString cutToCodePoints(const QString &text, int limit);

class ChannelCreatorConnector;

struct ChannelsViewModel
{
    ChannelListState channelList;
    CommonState common;
    bool scrollAccel = false;
    QString language;

    bool operator==(const ChannelsViewModel &) const = default;
};

// "/channelList": the Subscribed, All and My tabs, the catalogue's filter bar and paging.
class ChannelsConnector : public VX_CONNECTOR(ChannelsViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    // List models, as QObject for QML's tools.
    Q_PROPERTY(QObject *subscriptions READ subscriptionsObject CONSTANT)
    Q_PROPERTY(QObject *my READ myObject CONSTANT)
    Q_PROPERTY(QObject *all READ allObject CONSTANT)
    // The running call's bar, over the registered call manager (none: never shown).
    Q_PROPERTY(vx::CallStatusBarConnector *callBar READ callBar CONSTANT)
    Q_PROPERTY(bool catalogueLoaded READ catalogueLoaded NOTIFY viewModelChanged)
    Q_PROPERTY(bool playerShown READ playerShown NOTIFY viewModelChanged)
    Q_PROPERTY(QString audioId READ audioId NOTIFY viewModelChanged)
    Q_PROPERTY(QString audioPath READ audioPath NOTIFY viewModelChanged)
    Q_PROPERTY(bool scrollAccel READ scrollAccel NOTIFY viewModelChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY screenChanged)
    Q_PROPERTY(QString loadStatus READ loadStatus NOTIFY screenChanged)
    Q_PROPERTY(bool filterOpen READ filterOpen NOTIFY screenChanged)
    Q_PROPERTY(bool filterShown READ filterShown NOTIFY screenChanged)
    Q_PROPERTY(QStringList categoryTitles READ categoryTitles NOTIFY screenChanged)
    Q_PROPERTY(QStringList languageTitles READ languageTitles NOTIFY screenChanged)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY screenChanged)
    Q_PROPERTY(QString languageTitle READ languageTitle NOTIFY screenChanged)
public:
    static constexpr std::chrono::milliseconds kSelectDelay { 150 };
    static inline const QColor kSubscribedAliasColor = QColor(0xff5b8edc);
    enum Tab { Subscribed = 0, All = 1, My = 2 };
    Q_ENUM(Tab)

    // What the screen opens: the channel terms (over the window's navigator) and the creator.
    struct Openers
    {
        QPointer<Navigator> navigator;
        QPointer<Navigator> root;
        DocumentConnector::Loader documents;
    };
    ChannelsConnector(AppStore *store, std::shared_ptr<ChannelDispatcher> dispatcher,
                      FilterParamsSource filterParams, Openers openers = {},
                      QObject *parent = nullptr);
    ~ChannelsConnector() override;

    const ChannelsActions &actions() const { return _actions; }
    QAbstractItemModel *subscriptions() const { return _subscriptions; }
    QAbstractItemModel *my() const { return _my; }
    QAbstractItemModel *all() const { return _all; }
    QObject *subscriptionsObject() const { return _subscriptions; }
    QObject *myObject() const { return _my; }
    QObject *allObject() const { return _all; }
    ChannelRowsModel *rows(int tab) const;
    CallStatusBarConnector *callBar() const { return _callBar; }
    bool catalogueLoaded() const { return viewModel().channelList.all.has_value(); }
    bool playerShown() const;
    QString audioId() const { return viewModel().common.audioId; }
    QString audioPath() const { return viewModel().common.audioPath; }
    bool scrollAccel() const { return viewModel().scrollAccel; }
    int currentTab() const { return _currentTab; }
    QString loadStatus() const { return _loadStatus; }
    bool filterOpen() const { return _filterOpen; }
    bool filterShown() const { return _filterShown; }
    const ChannelFilter &filter() const { return _filter; }
    QStringList categoryTitles() const;
    QStringList languageTitles() const;
    QString categoryTitle() const;
    QString languageTitle() const;
    qsizetype requestedAllCount() const { return _requestedAllCount; }

    // Set-up: loads the own and subscribed channels, then the catalogue's first page; asks for
    // the filter's choices.
    Q_INVOKABLE void start();
    // Whether the pages animate to the tab (a neighbouring one) or jump.
    Q_INVOKABLE bool animatesTo(int index) const;
    // A tap on a tab; true when the pages animate to it.
    Q_INVOKABLE bool tapTab(int index);
    // The catalogue list's last visible index after a layout; -1 when none is known.
    Q_INVOKABLE void catalogueScrolled(int lastVisibleIndex);
    Q_INVOKABLE void chooseCategory(int index);
    Q_INVOKABLE void chooseLanguage(int index);
    // The filter action of the All tab.
    Q_INVOKABLE void toggleFilter();
    // The title actions that find a channel by its id: on the Subscribed tab to join it, on the
    // All tab to open its feed.
    Q_INVOKABLE void findToSubscribe();
    Q_INVOKABLE void findToView();
    // A drag of the catalogue by `delta` (positive: content pulled down).
    Q_INVOKABLE void catalogueDragged(double delta);
    // Pull-down refresh of the Subscribed or My tab; ends with `refreshEnded`.
    Q_INVOKABLE void refresh(int tab);
    // Selects the tapped channel after 150 ms.
    Q_INVOKABLE void tapChannel(int tab, int row);
    Q_INVOKABLE void startPlayer(const QString &id, const QString &path);
    Q_INVOKABLE void stopPlayer();
    Q_INVOKABLE void pauseResumePlayer();
    Q_INVOKABLE void close();
    // The channel terms shown before the creator, and the creator; owned by the caller (QML).
    Q_INVOKABLE vx::DocumentConnector *newDisclaimer() const;
    Q_INVOKABLE vx::ChannelCreatorConnector *newCreator() const;

Q_SIGNALS:
    void screenChanged();
    void refreshEnded(int tab, bool succeeded);
    void scrollCatalogueToTop();

protected:
    ChannelsViewModel factory(const AppState &state) const override;

private:
    void updateRows();
    void changeFilter(ChannelFilter filter);
    void reload();
    void loadNextPage();
    void setLoadStatus(const QString &status);
    // Shows or hides the filter bar; none flips it. True when it changed.
    bool toggleBar(std::optional<bool> show);
    QCoro::Task<> fetchFilterOptions(QString language);

    std::shared_ptr<ChannelDispatcher> _dispatcher;
    Openers _openers;
    ChannelsActions _actions;
    AudioPlayerActions _player;
    FilterParamsSource _filterParams;
    CallStatusBarConnector *_callBar;
    ChannelRowsModel *_subscriptions;
    ChannelRowsModel *_my;
    ChannelRowsModel *_all;
    int _currentTab = Subscribed;
    ChannelFilter _filter;
    qsizetype _requestedAllCount = 0;
    QString _loadStatus;
    bool _filterOpen = false;
    bool _filterShown = false;
    bool _started = false;
    // Code (none: every one) -> title; empty until fetched.
    QList<std::pair<std::optional<QString>, QString>> _categories;
    QList<std::pair<std::optional<QString>, QString>> _languages;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

struct ChannelFeedViewModel
{
    CommonState common;
    // None once the selection was cleared while the feed is still shown.
    std::optional<ChannelState> channel;
    std::optional<QList<PostState>> posts;
    bool isAdmin = false;
    bool isSubscribed = false;
    bool scrollAccel = false;

    bool operator==(const ChannelFeedViewModel &) const = default;
};

// The feed's post list of the selected channel: the stored posts with the reaction caches
// applied (LIKED in the likes cache, else DISLIKED in the dislikes cache); none without a selected
// channel or without an entry for it.
std::optional<QList<PostState>> feedPosts(const ChannelListState &channels);

// Collects posts and reports them in batches: at once at 10, else 2 s after the last one came.
// Reports of every collector given the same lock run one at a time, in the order of their
// flushes. The timer stops with the collector.
class PostCollector : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kBatch = 10;
    static constexpr std::chrono::milliseconds kQuiet { 2000 };
    using Report = std::function<QCoro::Task<>(QList<PostState>)>;

    PostCollector(Report report, std::shared_ptr<AsyncLock> lock, QObject *parent = nullptr);
    ~PostCollector() override;

    bool contains(const QString &postId) const;
    qsizetype size() const { return _posts.size(); }
    void add(const PostState &post);
    // The posts collected, taken away; the timer stops.
    QList<PostState> take();

private:
    void changed();
    void flush();

    Report _report;
    std::shared_ptr<AsyncLock> _lock;
    QList<PostState> _posts;
    std::unique_ptr<Timer> _timer;
};

// "/channelFeed": the selected channel's posts, newest at the bottom, with paging, view and
// counter reports, reactions, subscription and the owner's post actions.
class ChannelFeedConnector : public VX_CONNECTOR(ChannelFeedViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    // A list model, as QObject for QML's tools.
    Q_PROPERTY(QObject *posts READ postsObject CONSTANT)
    Q_PROPERTY(vx::CallStatusBarConnector *callBar READ callBar CONSTANT)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY viewModelChanged)
    Q_PROPERTY(bool postsLoaded READ postsLoaded NOTIFY viewModelChanged)
    Q_PROPERTY(QString alias READ alias NOTIFY viewModelChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY viewModelChanged)
    Q_PROPERTY(QColor channelColor READ channelColor NOTIFY viewModelChanged)
    Q_PROPERTY(QString avatarPath READ avatarPath NOTIFY viewModelChanged)
    Q_PROPERTY(QString subscribers READ subscribers NOTIFY viewModelChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY viewModelChanged)
    Q_PROPERTY(bool isSubscribed READ isSubscribed NOTIFY viewModelChanged)
    Q_PROPERTY(bool isDeleted READ isDeleted NOTIFY viewModelChanged)
    Q_PROPERTY(bool reactionsShown READ reactionsShown NOTIFY viewModelChanged)
    Q_PROPERTY(bool createPostShown READ createPostShown NOTIFY viewModelChanged)
    Q_PROPERTY(bool playerShown READ playerShown NOTIFY viewModelChanged)
    Q_PROPERTY(QString audioId READ audioId NOTIFY viewModelChanged)
    Q_PROPERTY(QString audioPath READ audioPath NOTIFY viewModelChanged)
    Q_PROPERTY(bool scrollAccel READ scrollAccel NOTIFY viewModelChanged)
    Q_PROPERTY(bool subscribeShown READ subscribeShown NOTIFY stateChanged)
    Q_PROPERTY(bool unsubscribeShown READ unsubscribeShown NOTIFY stateChanged)
    Q_PROPERTY(QString loadStatus READ loadStatus NOTIFY stateChanged)
public:
    static constexpr std::chrono::milliseconds kPageDelay { 200 };

    ChannelFeedConnector(AppStore *store, std::shared_ptr<ChannelDispatcher> dispatcher,
                         Navigator *navigator, QObject *parent = nullptr);
    // Leaving the feed: the pending viewed posts are reported at once and the selection cleared.
    ~ChannelFeedConnector() override;

    QAbstractItemModel *posts() const { return _posts; }
    QObject *postsObject() const { return _posts; }
    PostRowsModel *postRows() const { return _posts; }
    CallStatusBarConnector *callBar() const { return _callBar; }
    bool hasChannel() const { return viewModel().channel.has_value(); }
    bool postsLoaded() const { return viewModel().posts.has_value(); }
    QString alias() const;
    QString initials() const;
    QColor channelColor() const;
    QString avatarPath() const;
    QString subscribers() const;
    bool isOwner() const { return viewModel().isAdmin; }
    bool isSubscribed() const { return viewModel().isSubscribed; }
    bool isDeleted() const;
    bool reactionsShown() const { return hasChannel() && !isDeleted(); }
    bool createPostShown() const { return isOwner() && hasChannel() && !isDeleted(); }
    bool playerShown() const;
    QString audioId() const { return viewModel().common.audioId; }
    QString audioPath() const { return viewModel().common.audioPath; }
    bool scrollAccel() const { return viewModel().scrollAccel; }
    bool subscribeShown() const;
    bool unsubscribeShown() const;
    QString loadStatus() const { return _loadStatus; }
    qsizetype requestedCount() const { return _requestedCount; }
    const PostCollector *viewedPosts() const { return _viewed; }
    const PostCollector *postsToRefresh() const { return _refresh; }

    // The post list's last visible index after a layout; -1 when none is known.
    Q_INVOKABLE void postsScrolled(int lastVisibleIndex);
    // A post's visible fraction changed.
    Q_INVOKABLE void postVisible(int row, double fraction);
    Q_INVOKABLE void like(int row);
    // A tap on one of the post's pictures or videos: the viewer shows the post's media from it;
    // the post's row is built again once the viewer is closed.
    Q_INVOKABLE void openMedia(int row, const QString &mediaId);
    // Context-menu entries of the post: { key, title, icon }.
    Q_INVOKABLE QVariantList postActions(int row) const;
    Q_INVOKABLE void runPostAction(int row, const QString &key);
    Q_INVOKABLE void subscribe();
    Q_INVOKABLE void unsubscribe();
    Q_INVOKABLE void createPost();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void startPlayer(const QString &id, const QString &path);
    Q_INVOKABLE void stopPlayer();
    Q_INVOKABLE void pauseResumePlayer();
    Q_INVOKABLE void close();

    // The web address of a shared post.
    static QString postLink(const QString &channelsWebViewUrl, const QString &postId);

Q_SIGNALS:
    void stateChanged();

protected:
    ChannelFeedViewModel factory(const AppState &state) const override;

private:
    void updateRows();
    std::optional<PostState> postAt(int row) const;
    void loadPage();
    void setLoadStatus(const QString &status);
    void reloadMediaIfNeeded(const PostState &post);
    void changeSubscription(bool subscribe);

    std::shared_ptr<ChannelDispatcher> _dispatcher;
    AudioPlayerActions _player;
    QPointer<Navigator> _navigator;
    CallStatusBarConnector *_callBar;
    PostRowsModel *_posts;
    std::shared_ptr<AsyncLock> _lock;
    PostCollector *_viewed = nullptr;
    PostCollector *_refresh = nullptr;
    std::unique_ptr<Timer> _pageTimer;
    QString _loadStatus;
    qsizetype _requestedCount = 0;
    bool _processing = false;
    QSet<QString> _mediaLoading;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

struct ChannelCreatorViewModel
{
    bool operator==(const ChannelCreatorViewModel &) const = default;
};

// The "New channel" dialog: name, description, language, category and avatar.
class ChannelCreatorConnector : public VX_CONNECTOR(ChannelCreatorViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString alias READ alias NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QStringList languageTitles READ languageTitles NOTIFY changed)
    Q_PROPERTY(QStringList categoryTitles READ categoryTitles NOTIFY changed)
    Q_PROPERTY(QString languageTitle READ languageTitle NOTIFY changed)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    Q_PROPERTY(QByteArray avatar READ avatarBytes NOTIFY changed)
    Q_PROPERTY(bool processing READ processing NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
public:
    static constexpr int kAliasLimit = 50;
    static constexpr int kDescriptionLimit = 180;

    ChannelCreatorConnector(AppStore *store, std::shared_ptr<ChannelDispatcher> dispatcher,
                            FilterParamsSource filterParams, QObject *parent = nullptr);
    ~ChannelCreatorConnector() override;

    QString alias() const { return _alias.trimmed(); }
    QString description() const { return _description.trimmed(); }
    QString initials() const;
    QStringList languageTitles() const;
    QStringList categoryTitles() const;
    QString languageTitle() const;
    QString categoryTitle() const;
    std::optional<QString> selectedLanguage() const;
    std::optional<QString> selectedCategory() const;
    bool hasAvatar() const { return _avatar.has_value(); }
    QByteArray avatarBytes() const { return _avatar.value_or(QByteArray()); }
    bool processing() const { return _processing; }
    bool canCreate() const;

    // The editors' texts as typed; the answer is the text cut to its limit.
    Q_INVOKABLE QString setAlias(const QString &text);
    Q_INVOKABLE QString setDescription(const QString &text);
    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void chooseCategory(int index);
    // The avatar editor's result.
    Q_INVOKABLE void setAvatar(const QByteArray &bytes);
    Q_INVOKABLE void removeAvatar();
    Q_INVOKABLE void create();

Q_SIGNALS:
    void changed();
    // The channel was made: the dialog closes.
    void created();

protected:
    ChannelCreatorViewModel factory(const AppState &) const override { return {}; }

private:
    QCoro::Task<> fetchOptions(QString language);

    std::shared_ptr<ChannelDispatcher> _dispatcher;
    QString _alias;
    QString _description;
    QList<std::pair<QString, QString>> _languages;
    QList<std::pair<QString, QString>> _categories;
    std::optional<int> _language;
    std::optional<int> _category;
    std::optional<QByteArray> _avatar;
    bool _processing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

struct PostEditorViewModel
{
    CommonState common;
    bool operator==(const PostEditorViewModel &) const = default;
};

// Picks the images of a post: each is re-encoded as JPEG into the cache's "images" folder under
// a new UUID, with its thumbnail beside it; gives the prepared files in the order picked, or
// none when a picture could not be read or written.
using PostImagePreparer = std::function<QCoro::Task<std::optional<FileData>>(QString source)>;
PostImagePreparer cachePostImage();

// "/createPost": a new post of the selected channel: a title, pictures and a text.
class CreatePostConnector : public VX_CONNECTOR(PostEditorViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QStringList files READ filePaths NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    static constexpr int kTitleLimit = 100;
    static constexpr int kContentLimit = 4096;

    CreatePostConnector(AppStore *store, std::shared_ptr<ChannelDispatcher> dispatcher,
                        std::shared_ptr<ImageChooser> chooser, PostImagePreparer prepare,
                        Navigator *navigator = nullptr, QObject *parent = nullptr);
    ~CreatePostConnector() override;

    // Whether a post of this title, text and number of pictures may be sent.
    static bool canSend(const QString &title, const QString &content, qsizetype files);

    QStringList filePaths() const;
    const QList<FileData> &files() const { return _files; }
    bool canSend() const { return canSend(_title, _content, _files.size()); }
    bool busy() const { return _busy; }

    // The editors' texts as typed; the answer is the text cut to its limit.
    Q_INVOKABLE QString setTitle(const QString &text);
    Q_INVOKABLE QString setContent(const QString &text);
    Q_INVOKABLE void attachImages();
    Q_INVOKABLE void removeFile(int index);
    Q_INVOKABLE void create();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

protected:
    PostEditorViewModel factory(const AppState &state) const override;

private:
    QCoro::Task<> pick();

    std::shared_ptr<ChannelDispatcher> _dispatcher;
    std::shared_ptr<ImageChooser> _chooser;
    PostImagePreparer _prepare;
    QPointer<Navigator> _navigator;
    QString _title;
    QString _content;
    QList<FileData> _files;
    bool _busy = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace vx
