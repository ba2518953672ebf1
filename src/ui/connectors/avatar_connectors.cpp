/*
 * Links two kinds of control to the store: avatars that ask for their pictures to be cached, and
 * controls that carry a highlight. The avatar side wraps a dispatch in a callback given to its
 * state object. The highlight side compares its id with the highlight state read by factory, and
 * tapHandler packs what a tap does into a function that can run at once or after a delay. The
 * callbacks check weak pointers before they use a connector or the default store.
 */
#include "ui/connectors/avatar_connectors.h"

#include "actions/common/highlight_actions.h"
#include "actions/contacts/contact_avatar_actions.h"
#include "app_context/app_context_holder.h"
#include "modules/service_registry.h"
#include "utils/clock.h"

namespace vx {

ContactAvatarConnector::ContactAvatarConnector(AppStore *store,
                                               std::shared_ptr<AppContextHolder> context,
                                               ContactAvatarInputs inputs, QObject *parent)
    : QObject(parent)
    , _store(store)
{
    // Copied before `inputs` is moved into the avatar's state, because the callback needs the
    // contact later.
    const ContactState contact = inputs.contact;
    QPointer<ContactAvatarConnector> self(this);
    _avatar = new ContactAvatarState(
        std::move(context), std::move(inputs),
        [self, contact](ContactAvatarState::Completion onComplete) {
            if (self)
                self->cacheAvatars({ contact }, std::move(onComplete));
        },
        this);
}

void ContactAvatarConnector::cacheAvatars(QList<ContactState> contacts,
                                          std::function<void(QStringList)> onComplete)
{
    // Without a store nothing is dispatched and `onComplete` is not called.
    if (!_store)
        return;
    _store->dispatch(CacheAvatarsAction(
        { .contacts = std::move(contacts), .onComplete = std::move(onComplete) }));
}

namespace {

AppStore *registeredStore()
{
    auto &registry = ServiceRegistry::instance();
    return registry.isReady<AppStore>() ? registry.get<AppStore>().get() : nullptr;
}

QString registeredVersion()
{
    auto &registry = ServiceRegistry::instance();
    return registry.isReady<AppContextHolder>()
        ? registry.get<AppContextHolder>()->version().version()
        : QString();
}

} // namespace

HighlighterConnector::HighlighterConnector(QObject *parent)
    : HighlighterConnector(registeredStore(), registeredVersion(), {}, parent)
{
}

HighlighterConnector::HighlighterConnector(AppStore *store, QString version, MarkSeen markSeen,
                                           QObject *parent)
    : Connector(store, parent)
    , _version(std::move(version))
    , _markSeen(std::move(markSeen))
{
    // The default holds the store weakly, so a delayed tap after the store is gone marks nothing.
    if (!_markSeen) {
        QPointer<AppStore> target(store);
        _markSeen = [target](QString key, QString value) {
            if (target)
                target->dispatch(
                    UpdateHighlightAction({ .key = std::move(key), .value = std::move(value) }));
        };
    }
    connectToStore();
}

HighlighterViewModel HighlighterConnector::factory(const AppState &state) const
{
    return { state.highlight };
}

void HighlighterConnector::setHighlightId(const QString &id)
{
    if (id == _highlightId)
        return;
    _highlightId = id;
    Q_EMIT highlightIdChanged();
    // `highlighted` depends on the id as well as on the state, and viewModelChanged is its notify
    // signal, so a new id has to send it too.
    Q_EMIT viewModelChanged();
}

bool HighlighterConnector::highlighted() const
{
    return !_highlightId.isEmpty() && viewModel().highlight.contains(_highlightId);
}

std::function<void()> HighlighterConnector::tapHandler()
{
    QPointer<HighlighterConnector> self(this);
    if (!highlighted())
        return [self] {
            if (self)
                Q_EMIT self->activated();
        };
    // The id, version and callback are copied, so an id set during the delay does not change what
    // gets marked. Marking comes first, and the control is checked after it.
    return [self, markSeen = _markSeen, key = _highlightId, value = _version] {
        markSeen(key, value);
        if (self)
            Q_EMIT self->activated();
    };
}

void HighlighterConnector::tap()
{
    // Built before any wait, so the choice between marking and plain activation is made at the
    // tap.
    std::function<void()> handler = tapHandler();
    if (highlighted() && _rippleOnTap)
        Clock::instance().singleShot(kRippleDelay, this, std::move(handler));
    else
        handler();
}

} // namespace vx
