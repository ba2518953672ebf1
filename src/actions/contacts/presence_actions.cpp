/*
 * Keeps the online status, last visits and typing signals of contacts current. The one-shot update
 * and the periodic poll share one path: person ids from the state, a status request, then
 * applyOnlineStatuses, which writes the database before the state. ContactStatusPoller only
 * decides when to poll: its timer runs while polling is started and the app is not suspended,
 * checked again at each state change. A typing signal marks the chat and sets a timer whose reset
 * action takes that sender out again.
 */
#include "actions/contacts/presence_actions.h"

#include "app_context/app_context_holder.h"
#include "db/dao/contact_dao.h"
#include "http/base/call_outcome.h"
#include "http/contacts_http_api.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/clock.h"

#include <limits>

namespace vx {

namespace {

// Bounds the one-shot update only; the periodic poll asks without a practical limit.
constexpr qsizetype kOneShotLimit = 100;

// Blocked persons are included; groups and invitations are not asked about.
bool isPersonLike(const ContactState &contact)
{
    return contact.type == ContactType::PERSON || contact.type == ContactType::BLOCKED;
}

// The limit counts the ids taken, not the entries passed: 150 chats with 80 persons among them
// give all 80 under a limit of 100. With more persons, the first ones in list order win.
QStringList personIds(const ContactList &list, qsizetype limit)
{
    QStringList ids;
    for (const ContactRef &contact : list) {
        if (ids.size() >= limit)
            break;
        if (isPersonLike(*contact))
            ids.append(contact->serverId);
    }
    return ids;
}

// A failed request is logged and gives none, which callers can tell from an empty answer. The
// action is held by pointer, so the caller has to await the result.
QCoro::Task<std::optional<QHash<QString, StatusDO>>> fetchStatuses(const StateAccessor *action,
                                                                   QStringList ids)
{
    CallOutcome<QHash<QString, StatusDO>> outcome;
    co_await ContactsHttpAPI::getStatuses(ids, outcome.failure(), outcome.success());
    if (outcome.failed())
        action->logError(outcome.error, outcome.stack);
    co_return outcome.value;
}

} // namespace

QCoro::Task<> applyOnlineStatuses(StoreRef store, QHash<QString, StatusDO> statuses)
{
    // Only statuses that carry a last visit reach the database, so the others do not touch the
    // stored time.
    QHash<QString, StatusDO> visits;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        if (it->lastVisit)
            visits.insert(it.key(), *it);
    }
    if (!visits.isEmpty())
        co_await ContactDAO().updateLastVisit(visits);
    store->dispatch(UpdateContactListOnlineStatusReducer({ .statuses = statuses }));
    // Read after the database write has been awaited, since the user may have selected another
    // chat meanwhile.
    const std::optional<ContactRef> &selected = store->state().contactList.selectedContact;
    if (!selected)
        co_return;
    const auto reported = statuses.constFind((*selected)->serverId);
    if (reported == statuses.constEnd())
        co_return;
    // The time moves on only if the contact is reported online or the state still holds it as
    // online. One that was offline and is reported offline keeps its last visit instead of getting
    // the present time.
    if (reported->status == OnlineStatusType::ONLINE
        || (*selected)->onlineStatus == OnlineStatusType::ONLINE)
        store->dispatch(
            UpdateContactOnlineStatusReducer({ .id = (*selected)->serverId,
                                               .status = reported->status,
                                               .lastVisit = Clock::instance().nowMs() }));
}

QCoro::Task<std::optional<AppState>> UpdateContactsOnlineStatusAction::reduce()
{
    const QStringList ids = personIds(contactList().chats, kOneShotLimit);
    const std::optional<QHash<QString, StatusDO>> statuses = co_await fetchStatuses(this, ids);
    // Without an answer there is nobody to notify either, so the action ends here.
    if (!statuses)
        co_return std::nullopt;
    co_await applyOnlineStatuses(&store(), *statuses);
    // Invisible mode only holds back the own announcement; the contacts' statuses have been
    // applied by then. A missing setting counts as visible.
    if (settings().getValue<bool>(QStringLiteral("invisibleMode")).value_or(false))
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        // Failures can arrive through this callback or as an exception. Both are only logged,
        // because the statuses are already in place.
        const FailureCallback onFailure
            = [this](std::exception_ptr error, const QStringList &stack) {
                  logError(error, stack);
              };
        // Goes to the contacts the service reported on, which may be fewer than the ids asked for.
        co_await ContactsHttpAPI::notifyContactsAboutOnlineStatus(OnlineStatusType::ONLINE,
                                                                  statuses->keys(), onFailure);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> StartPeriodicContactOnlineStatusUpdaterAction::reduce()
{
    ContactStatusPoller::instance(ServiceRegistry::instance().get<AppStore>())->start();
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> StopPeriodicContactOnlineStatusUpdaterAction::reduce()
{
    // Looks the poller up without creating it: if polling was never started, there is nothing to
    // stop.
    if (const auto poller = optionalService<ContactStatusPoller>())
        poller->stop();
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> PollContactsOnlineStatusAction::reduce()
{
    // The timer goes on without a connection, and each tick then ends here until the connection is
    // back.
    if (common().connectionStatus != ConnectionStatus::CONNECTED)
        co_return std::nullopt;
    const QStringList ids
        = personIds(contactList().contacts, std::numeric_limits<qsizetype>::max());
    const std::optional<QHash<QString, StatusDO>> statuses = co_await fetchStatuses(this, ids);
    if (statuses)
        co_await applyOnlineStatuses(&store(), *statuses);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> TypingSignalAction::reduce()
{
    if (chatId.isEmpty() || senderId.isEmpty())
        co_return std::nullopt;
    const std::optional<ContactRef> chat = contactList().findById(chatId);
    if (!chat)
        co_return std::nullopt;
    ExtendedStatus status;
    if ((*chat)->type == ContactType::PERSON) {
        status.type = ExtendedStatusType::TYPING_PERSON;
    } else {
        status.type = ExtendedStatusType::TYPING_GROUP;
        // A new list: the chat's own stays as it is.
        status.typing = (*chat)->extendedStatus.typing;
        // Repeated signals from one member must not list that member twice.
        const bool typing = std::any_of(
            status.typing.begin(), status.typing.end(),
            [this](const Shared<ContactState> &member) { return member->serverId == senderId; });
        if (!typing) {
            // A member who is not in the contact list is shown through a temporary contact built
            // from the id.
            const std::optional<ContactRef> sender = contactList().findById(senderId);
            status.typing.append(
                sender ? *sender : Shared<ContactState>(ContactState::createTempContact(senderId)));
        }
    }
    store().dispatch(UpdateContactOnlineStatusReducer({ .id = chatId, .extendedStatus = status }));
    // Copies for the timer callback, which runs after this action has ended and so must not
    // capture `this`.
    const ContactState chatContact = **chat;
    const QString sender = senderId;
    appContext()->addTypingTimer(chatId, senderId, [chatContact, sender] {
        // The store may be gone when the timer fires late in a shutdown.
        if (const std::shared_ptr<AppStore> store = optionalService<AppStore>())
            store->dispatch(ResetTypingSignalAction({ .chat = chatContact, .senderId = sender }));
    });
    co_return std::nullopt;
}

// Ends one sender's typing. With two members typing in a group, the first reset leaves the other
// and TYPING_GROUP in place; the second leaves an empty list and so the default status.
QCoro::Task<std::optional<AppState>> ResetTypingSignalAction::reduce()
{
    if (chat.type == ContactType::PERSON) {
        store().dispatch(UpdateContactOnlineStatusReducer(
            { .id = chat.serverId, .extendedStatus = ExtendedStatus() }));
        co_return std::nullopt;
    }
    QList<Shared<ContactState>> typing;
    // The list is taken from the present state, not from the captured `chat`, which would lose
    // members who began typing after the timer was set. A chat that has gone gives an empty list.
    if (const std::optional<ContactRef> current = contactList().findById(chat.serverId))
        typing = (*current)->extendedStatus.typing;
    typing.removeIf(
        [this](const Shared<ContactState> &member) { return member->serverId == senderId; });
    ExtendedStatus status;
    if (!typing.isEmpty()) {
        status.type = ExtendedStatusType::TYPING_GROUP;
        status.typing = std::move(typing);
    }
    store().dispatch(
        UpdateContactOnlineStatusReducer({ .id = chat.serverId, .extendedStatus = status }));
    co_return std::nullopt;
}

// The store is kept as a weak reference and locked at each use, so the poller does not prolong its
// life.
ContactStatusPoller::ContactStatusPoller(std::shared_ptr<AppStore> store)
    : _store(store)
    , _timer(Clock::instance().createTimer(false))
{
    connect(_timer.get(), &Timer::timeout, this, &ContactStatusPoller::tick);
    connect(store.get(), &AppStore::stateChanged, this, &ContactStatusPoller::followState);
}

ContactStatusPoller::~ContactStatusPoller() = default;

// One poller per registry, made at the first call. Later calls return it as it is, so their
// `store` argument has no effect.
std::shared_ptr<ContactStatusPoller>
ContactStatusPoller::instance(const std::shared_ptr<AppStore> &store)
{
    if (auto existing = optionalService<ContactStatusPoller>())
        return existing;
    auto poller = std::make_shared<ContactStatusPoller>(store);
    ServiceRegistry::instance().registerSingleton(poller);
    return poller;
}

void ContactStatusPoller::start()
{
    _started = true;
    // Applied at once; otherwise polling would wait for the next state change to begin.
    followState();
}

void ContactStatusPoller::stop()
{
    _started = false;
    _timer->stop();
}

bool ContactStatusPoller::isTicking() const
{
    return _timer->isActive();
}

// Runs at each state change, so it acts only when the timer differs from what is wanted. Starting
// an active timer again would restart its interval, and frequent changes could keep it from ever
// firing.
void ContactStatusPoller::followState()
{
    const std::shared_ptr<AppStore> store = _store.lock();
    if (!store)
        return;
    const AppState &state = store->state();
    // Signed out: the next run starts its own poll.
    if (state.user.serverId.isEmpty())
        _started = false;
    // A suspension leaves `_started` as it is, so polling resumes by itself afterwards, while a
    // sign-out clears it and needs a new start().
    const bool wanted = _started && !state.common.isSuspended;
    if (wanted && !_timer->isActive())
        _timer->start(kInterval);
    else if (!wanted && _timer->isActive())
        _timer->stop();
}

void ContactStatusPoller::tick()
{
    if (const std::shared_ptr<AppStore> store = _store.lock())
        store->dispatch(PollContactsOnlineStatusAction());
}

} // namespace vx
