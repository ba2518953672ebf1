/*
 * Connects the channel list screen to the store: state becomes rows for three tabs, while taps,
 * scrolling and filter choices become actions run by a shared dispatcher. State arrives through
 * factory() and updateRows(). Requests leave through ChannelsActions and report back by callbacks,
 * which are wrapped so that they do nothing once the connector is destroyed. The filter, the load
 * status and the list length at the last page request live in the connector, not in the store.
 * start() begins the loading: local channels first, then the catalogue with the current filter.
 */
#include "ui/connectors/channel_connectors.h"

#include "context/localized_documents.h"
#include "http/channel_http_api.h"
#include "l10n/s.h"
#include "redux/store.h"
#include "services/services.h"
#include "ui/connectors/find_channel_dialogs.h"
#include "utils/clock.h"

namespace vx {

namespace {

void nothing() { }

// Calling an empty std::function throws, so an empty callback is swapped for a no-op before it
// goes into an action.
std::function<void()> orNothing(std::function<void()> callback)
{
    return callback ? std::move(callback) : std::function<void()>(nothing);
}

// Runs `callback` only while the owner of `alive` exists.
std::function<void()> whileAlive(const std::shared_ptr<bool> &alive, std::function<void()> callback)
{
    // Holds only a weak reference, so a pending callback does not prolong the owner's flag. Pass a
    // callable: the wrapper itself is never empty, so orNothing() cannot detect an empty callback
    // inside it.
    return [weak = std::weak_ptr<bool>(alive), callback = std::move(callback)] {
        if (weak.lock())
            callback();
    };
}

// The dispatcher is taken by value so that the coroutine frame keeps it alive across both awaits,
// even if the connector goes away meanwhile.
QCoro::Task<> loadAndRefresh(std::shared_ptr<ChannelDispatcher> dispatcher)
{
    LoadLocalChannelsAction load;
    co_await dispatcher->run(std::move(load));
    // Runs only after the load has finished. No list is given here, whereas
    // ChannelsActions::refreshChannels always names the channels to refresh.
    RefreshLocalChannelsAction refresh { .subscriptions = std::nullopt,
                                         .onComplete = nothing,
                                         .onFailure = nothing };
    co_await dispatcher->run(std::move(refresh));
}

// Both functions are by-value parameters and so live in the coroutine frame until the end;
// references would dangle once the caller returned. If `first` throws, `then` is not run.
QCoro::Task<> runThen(std::function<QCoro::Task<>()> first, std::function<void()> then)
{
    co_await first();
    then();
}

} // namespace

// Each lambda holds its own shared pointer to the dispatcher, so a copy of the struct, such as the
// one given to the search dialogs, keeps working without the connector.
ChannelsActions ChannelsActions::of(std::shared_ptr<ChannelDispatcher> d)
{
    ChannelsActions a;
    a.loadAndRefreshChannels = [d] {
        return loadAndRefresh(d);
    };
    a.loadChannelsPage = [d](std::optional<ChannelFilter> filter, std::function<void()> onComplete,
                             std::function<void()> onFailure, std::function<void()> onNoMore) {
        // The returned task is dropped, so the caller learns the outcome only through the
        // callbacks. A missing filter becomes a default-constructed one.
        d->run(LoadChannelsPageAction { .filter = filter.value_or(ChannelFilter {}),
                                        .onComplete = orNothing(std::move(onComplete)),
                                        .onFailure = orNothing(std::move(onFailure)),
                                        .onNoMore = orNothing(std::move(onNoMore)) });
    };
    a.reloadChannels = [d](std::optional<ChannelFilter> filter, std::function<void()> onComplete,
                           std::function<void()> onFailure) {
        d->run(ReloadChannelsAction { .filter = filter.value_or(ChannelFilter {}),
                                      .onComplete = orNothing(std::move(onComplete)),
                                      .onFailure = orNothing(std::move(onFailure)) });
    };
    a.refreshChannels = [d](QList<ChannelState> subscriptions, std::function<void()> onComplete,
                            std::function<void()> onFailure) {
        d->run(RefreshLocalChannelsAction { .subscriptions = std::move(subscriptions),
                                            .onComplete = orNothing(std::move(onComplete)),
                                            .onFailure = orNothing(std::move(onFailure)) });
    };
    a.selectChannel = [d](ChannelState channel) {
        d->run(SelectChannelAction { .channel = std::move(channel) });
    };
    a.subscribeChannel = [d](ChannelState channel) {
        SubscribeChannelAction subscribe;
        subscribe.channel = std::move(channel);
        subscribe.onComplete = nothing;
        d->run(std::move(subscribe));
    };
    a.addTemporaryChannel = [d](ChannelState channel) {
        d->run(AddTemporaryChannelReducer { .channels = { std::move(channel) } });
    };
    a.updateChannelAvatar = [d](ChannelState channel) {
        d->run(UpdateChannelsAvatarsAction { .channels = { std::move(channel) } });
    };
    return a;
}

AudioPlayerActions AudioPlayerActions::of(std::shared_ptr<ChannelDispatcher> d)
{
    AudioPlayerActions a;
    a.start = [d](QString id, QString path) {
        d->run(StartPlayerReducer { .audioId = std::move(id), .audioPath = std::move(path) });
    };
    a.stop = [d] {
        d->run(StopPlayerReducer {});
    };
    a.pauseResume = [d] {
        d->run(PauseResumePlayerReducer {});
    };
    return a;
}

bool channel_load::wantsPage(std::optional<int> lastVisibleIndex, qsizetype length,
                             qsizetype requestedLength)
{
    if (!lastVisibleIndex)
        return true;
    // With 100 items, index 71 asks for a page and index 70 does not. Once 100 is recorded as
    // requested, nothing more is asked until the list grows. Below 30 items the bound is negative,
    // so every valid index passes the first test. An empty list never passes the second one, since
    // a recorded length is not below 0.
    return *lastVisibleIndex > length - 30 && requestedLength < length;
}

FilterParamsSource serviceFilterParams()
{
    return [](QString language) -> QCoro::Task<std::optional<ChannelFilterParams>> {
        // Shared between this coroutine and the callback, so the callback has a valid place to
        // write however long it is kept. It stays empty when the callback is not called, and that
        // is how a failed fetch reaches the caller.
        auto answer = std::make_shared<std::optional<ChannelFilterParams>>();
        SuccessCallback<ChannelFilterParams> keep = [answer](ChannelFilterParams params) {
            *answer = std::move(params);
        };
        co_await ChannelHttpApi::getFilterParams(std::move(language), std::move(keep));
        co_return *answer;
    };
}

QString filterLanguageOf(const QString &setting)
{
    // "en_US" gives "en"; a setting without an underscore is returned whole.
    const qsizetype cut = setting.indexOf(QLatin1Char('_'));
    return cut < 0 ? setting : setting.left(cut);
}

QString cutToCodePoints(const QString &text, int limit)
{
    // Counts UTF-16 units while the loop counts code points. For "a", an emoji and "b" with limit
    // 2, units goes 1, then 3, and the first three units are kept. A lone surrogate counts as one
    // code point, and a limit of 0 or less gives an empty text.
    qsizetype units = 0;
    for (int points = 0; points < limit && units < text.size(); ++points)
        units += text[units].isHighSurrogate() && units + 1 < text.size()
                && text[units + 1].isLowSurrogate()
            ? 2
            : 1;
    return units >= text.size() ? text : text.left(units);
}

// _actions and _player are built from the member _dispatcher because the parameter has already
// been moved from. This relies on _dispatcher being declared before them in the class.
ChannelsConnector::ChannelsConnector(AppStore *store, std::shared_ptr<ChannelDispatcher> dispatcher,
                                     FilterParamsSource filterParams, Openers openers,
                                     QObject *parent)
    : Connector(store, parent)
    , _dispatcher(std::move(dispatcher))
    , _openers(std::move(openers))
    , _actions(ChannelsActions::of(_dispatcher))
    , _player(AudioPlayerActions::of(_dispatcher))
    , _filterParams(std::move(filterParams))
    , _callBar(new CallStatusBarConnector(store, optionalService<CallManager>(), this))
    , _subscriptions(new ChannelRowsModel(this))
    , _my(new ChannelRowsModel(this))
    , _all(new ChannelRowsModel(this))
{
    // Connected before the store so that no change is missed; the direct updateRows() call below
    // fills the rows for the state already there.
    connect(this, &ConnectorBase::viewModelChanged, this, &ChannelsConnector::updateRows);
    connectToStore();
    updateRows();
    // Taken from the setting once. Later changes of the setting leave the filter alone; only the
    // user's choices alter it.
    _filter.languageCode = filterLanguageOf(viewModel().language);
}

// Destroying _alive is what turns the callbacks still pending into no-ops.
ChannelsConnector::~ChannelsConnector() = default;

ChannelsViewModel ChannelsConnector::factory(const AppState &state) const
{
    return { .channelList = state.channelList,
             .common = state.common,
             .scrollAccel
             = state.settings.getValue<bool>(QStringLiteral("enableScrollAccel")).value_or(false),
             .language
             = state.settings.getValue<QString>(QStringLiteral("language")).value_or(QString()) };
}

ChannelRowsModel *ChannelsConnector::rows(int tab) const
{
    // Any value other than All or My, even one out of range, gives the subscriptions.
    return tab == All ? _all : tab == My ? _my : _subscriptions;
}

bool ChannelsConnector::playerShown() const
{
    return viewModel().common.playerState != AudioPlayerStatus::STOPPED;
}

void ChannelsConnector::updateRows()
{
    const ChannelListState &channels = viewModel().channelList;
    auto rowsOf = [&](const ChannelList &list, bool marked) {
        std::vector<ChannelRow> rows;
        rows.reserve(std::size_t(list.size()));
        for (const ChannelRef &channel : list) {
            // Only the catalogue marks subscribed channels with the alias colour; in the other two
            // tabs the mark is switched off.
            const bool subscribed = marked && channels.isSubscribed(channel->id);
            rows.push_back(ChannelRow::of(
                *channel, subscribed ? std::optional(kSubscribedAliasColor) : std::nullopt));
        }
        return rows;
    };
    _subscriptions->update(rowsOf(channels.subscriptions, false));
    _my->update(rowsOf(channels.my, false));
    // A catalogue not loaded yet shows no rows, just like an empty one; catalogueLoaded() tells
    // the two apart.
    _all->update(rowsOf(channels.all.value_or(ChannelList {}), true));
}

void ChannelsConnector::start()
{
    if (_started)
        return;
    _started = true;
    // The filter's choices, in the filter's language.
    fetchFilterOptions(_filter.languageCode.value_or(QString()));
    // The task is dropped and runs on by itself, alongside the fetch of the filter's choices. The
    // catalogue is reloaded only after the local channels are loaded and refreshed, and not at all
    // if the connector is gone by then.
    runThen(_actions.loadAndRefreshChannels, whileAlive(_alive, [this] { reload(); }));
}

QCoro::Task<> ChannelsConnector::fetchFilterOptions(QString language)
{
    if (!_filterParams)
        co_return;
    // Copied into the coroutine frame before the wait, because `this` may be destroyed during it.
    // No member may be touched after the wait until this has been checked.
    std::weak_ptr<bool> alive = _alive;
    const std::optional<ChannelFilterParams> params = co_await _filterParams(std::move(language));
    if (!alive.lock() || !params)
        co_return;
    const QString every = S::all();
    // Entry 0 carries no code and means no restriction. The chosen index is looked up in this same
    // list, so the order must match the titles shown.
    _categories = { { std::nullopt, every } };
    for (const auto &[code, title] : params->categories)
        _categories.append({ code, title });
    _languages = { { std::nullopt, every } };
    for (const auto &[code, title] : params->languages)
        _languages.append({ code, title });
    Q_EMIT screenChanged();
}

bool ChannelsConnector::animatesTo(int index) const
{
    // From Subscribed (0) to My (2) the distance is 2, so the pages jump; a distance of 0 or 1
    // animates.
    return std::abs(index - _currentTab) < 2;
}

bool ChannelsConnector::tapTab(int index)
{
    if (index < Subscribed || index > My)
        return false;
    // Must be worked out before _currentTab changes, or the distance would always be 0.
    const bool animate = animatesTo(index);
    // Opening the catalogue while it is still missing requests a page, so the tab can recover when
    // the load from start() brought nothing. The empty last argument is replaced by a no-op in
    // loadChannelsPage.
    if (index == All && !viewModel().channelList.all) {
        _actions.loadChannelsPage(
            _filter, whileAlive(_alive, [this] { setLoadStatus(channel_load::kIdle); }),
            whileAlive(_alive, [this] { setLoadStatus(channel_load::kFailed); }), {});
    } else if (index != All) {
        // Hides the bar but leaves _filterOpen set, so dragging the catalogue down can bring it
        // back later.
        toggleBar(false);
    }
    _currentTab = index;
    Q_EMIT screenChanged();
    return animate;
}

void ChannelsConnector::catalogueScrolled(int lastVisibleIndex)
{
    const std::optional<ChannelList> &all = viewModel().channelList.all;
    const qsizetype length = all ? all->size() : 0;
    if (lastVisibleIndex < 0
        || !channel_load::wantsPage(lastVisibleIndex, length, _requestedAllCount))
        return;
    // Recorded before the request so that further layout reports at the same length do not ask
    // again. With 50 items, index 21 triggers a page; index 25 then does not, as 50 is no longer
    // below 50. At 80 items the next page needs an index above 50.
    _requestedAllCount = length;
    loadNextPage();
}

void ChannelsConnector::loadNextPage()
{
    // Set before the request, so that a callback arriving at once is not overwritten by the
    // loading status.
    setLoadStatus(channel_load::kLoading);
    _actions.loadChannelsPage(_filter,
                              whileAlive(_alive, [this] { setLoadStatus(channel_load::kIdle); }),
                              whileAlive(_alive, [this] { setLoadStatus(channel_load::kFailed); }),
                              whileAlive(_alive, [this] { setLoadStatus(channel_load::kNoMore); }));
}

void ChannelsConnector::reload()
{
    _actions.reloadChannels(_filter,
                            whileAlive(_alive,
                                       [this] {
                                           const auto &all = viewModel().channelList.all;
                                           if (all && !all->isEmpty())
                                               Q_EMIT scrollCatalogueToTop();
                                           // The reloaded list may be no longer than the old one.
                                           // With 100 still recorded and 50 items now present,
                                           // scrolling would request no further page.
                                           _requestedAllCount = 0;
                                           setLoadStatus(channel_load::kIdle);
                                       }),
                            whileAlive(_alive, [this] { setLoadStatus(channel_load::kFailed); }));
}

void ChannelsConnector::setLoadStatus(const QString &status)
{
    // Repeated statuses are dropped, so screenChanged is emitted only for a real change.
    if (_loadStatus == status)
        return;
    _loadStatus = status;
    Q_EMIT screenChanged();
}

void ChannelsConnector::changeFilter(ChannelFilter filter)
{
    // Stored first, because both the signal's listeners and reload() read _filter.
    _filter = std::move(filter);
    Q_EMIT screenChanged();
    reload();
}

void ChannelsConnector::chooseCategory(int index)
{
    // Also covers the time before the choices are fetched, when the list is empty and every index
    // is out of range.
    if (index < 0 || index >= _categories.size())
        return;
    // Starts from the current filter so that the chosen language is kept.
    ChannelFilter next = _filter;
    next.category = _categories[index].first;
    changeFilter(next);
}

void ChannelsConnector::chooseLanguage(int index)
{
    if (index < 0 || index >= _languages.size())
        return;
    ChannelFilter next = _filter;
    next.languageCode = _languages[index].first;
    changeFilter(next);
}

namespace {

QStringList titlesOf(const QList<std::pair<std::optional<QString>, QString>> &options)
{
    QStringList titles;
    for (const auto &option : options)
        titles << option.second;
    return titles;
}

// Gives the "all" title when the code is not among the options, which includes the time before
// they are fetched.
QString titleOf(const QList<std::pair<std::optional<QString>, QString>> &options,
                const std::optional<QString> &code)
{
    for (const auto &option : options)
        if (option.first == code)
            return option.second;
    return S::all();
}

} // namespace

QStringList ChannelsConnector::categoryTitles() const
{
    return titlesOf(_categories);
}
QStringList ChannelsConnector::languageTitles() const
{
    return titlesOf(_languages);
}
QString ChannelsConnector::categoryTitle() const
{
    return titleOf(_categories, _filter.category);
}
QString ChannelsConnector::languageTitle() const
{
    return titleOf(_languages, _filter.languageCode);
}

bool ChannelsConnector::toggleBar(std::optional<bool> show)
{
    // Returns without a signal when the bar is already as asked; an empty `show` always goes on to
    // flip it.
    if (show && *show == _filterShown)
        return false;
    _filterShown = show.value_or(!_filterShown);
    Q_EMIT screenChanged();
    return true;
}

void ChannelsConnector::toggleFilter()
{
    // _filterOpen says the filter is switched on, _filterShown that its bar is visible now; a drag
    // or a tab change alters only the latter. If a drag has hidden the bar of an open filter, this
    // shows it again and the filter stays open. Otherwise both flags flip together.
    toggleBar(std::nullopt);
    if (_filterOpen != _filterShown) {
        _filterOpen = _filterShown;
        Q_EMIT screenChanged();
    }
}

void ChannelsConnector::findToSubscribe()
{
    // The toast callback holds a guarded pointer to the store instead of `this`, so it does not
    // depend on the connector and does nothing once the store is gone.
    QPointer<AppStore> shown(store());
    openFindChannelDialog(FindChannelDialogState::Mode::Subscribe, _actions,
                          viewModel().channelList, [shown](const QString &text) {
                              if (shown)
                                  shown->showToast(text);
                          });
}

void ChannelsConnector::findToView()
{
    QPointer<AppStore> shown(store());
    openFindChannelDialog(FindChannelDialogState::Mode::View, _actions, viewModel().channelList,
                          [shown](const QString &text) {
                              if (shown)
                                  shown->showToast(text);
                          });
}

void ChannelsConnector::catalogueDragged(double delta)
{
    // Movements of up to 5 either way are ignored: 12 shows the bar, -12 hides it, 5 does nothing.
    // With the filter switched off, dragging never shows the bar.
    if (!_filterOpen || std::abs(delta) <= 5)
        return;
    toggleBar(delta > 0);
}

void ChannelsConnector::refresh(int tab)
{
    const ChannelListState &channels = viewModel().channelList;
    QList<ChannelState> list;
    // Every tab other than My refreshes the subscriptions. The states are copied, so the request
    // does not depend on later changes to the view model.
    for (const ChannelRef &channel : tab == My ? channels.my : channels.subscriptions)
        list << *channel;
    _actions.refreshChannels(list,
                             whileAlive(_alive, [this, tab] { Q_EMIT refreshEnded(tab, true); }),
                             whileAlive(_alive, [this, tab] { Q_EMIT refreshEnded(tab, false); }));
}

void ChannelsConnector::tapChannel(int tab, int row)
{
    // The row is resolved to a channel at the tap, and that channel is copied into the timer, so
    // rows moving during the delay cannot change which one is selected.
    const QString id = rows(tab)->keyAt(row);
    const std::optional<ChannelRef> channel = viewModel().channelList.findById(id);
    if (!channel)
        return;
    // Each tap keeps its own timer: two quick taps select both channels in turn.
    Clock::instance().singleShot(
        kSelectDelay, this,
        [select = _actions.selectChannel, channel = **channel] { select(channel); });
}

void ChannelsConnector::startPlayer(const QString &id, const QString &path)
{
    _player.start(id, path);
}
void ChannelsConnector::stopPlayer()
{
    _player.stop();
}

void ChannelsConnector::close()
{
    popLater(_openers.navigator);
}

DocumentConnector *ChannelsConnector::newDisclaimer() const
{
    return new DocumentConnector(
        store(), { .title = S::userAgreement(), .textPath = kChannelDisclaimerDocument },
        _openers.documents, _openers.root);
}

ChannelCreatorConnector *ChannelsConnector::newCreator() const
{
    // Created without a parent, so QML takes ownership of the returned object. A parent set here
    // would tie its life to that parent instead.
    return new ChannelCreatorConnector(store(), _dispatcher, _filterParams);
}
void ChannelsConnector::pauseResumePlayer()
{
    _player.pauseResume();
}

} // namespace vx
