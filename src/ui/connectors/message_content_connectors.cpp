/*
 * Connects the contents of chat messages to the store, the navigator, the call manager and the
 * HTTP services. MessageContents is the object QML talks to; it decides whether something may
 * happen and passes the effect to a MessageContentActions, while a LinkContentLoader fetches what
 * a link card shows. The free functions between them hold the rules for calling back and for
 * contact cards, and work only on the values given. Menu entries and the call itself go through
 * the same callBackOf(), so an entry is offered only when a call could be made at that moment.
 */
#include "ui/connectors/message_content_connectors.h"

#include "actions/channels/channel_list_actions.h"
#include "actions/channels/channel_values.h"
#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "http/base/call_outcome.h"
#include "http/channel_http_api.h"
#include "http/user_http_api.h"
#include "l10n/s.h"
#include "mappers/enum_table.h"
#include "model/dto/contact_do.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/store.h"
#include "router/navigator.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "system/logger.h"
#include "ui/connectors/chat_menu.h"
#include "ui/connectors/link_content_connectors.h"
#include "ui/connectors/message_contents.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/connectors/sticker_connectors.h"
#include "utils/file_name_sanitizer.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QUrl>

namespace vx {

namespace {

// Carries out the actions by dispatching to the store or pushing a route. The store and the
// navigator are not owned: QPointer turns null when either is destroyed, and an action that needs
// it then does nothing. A content can therefore keep this object longer than the window it came
// from.
class DispatchingMessageContentActions : public MessageContentActions
{
public:
    DispatchingMessageContentActions(AppStore *store, Navigator *nested)
        : _store(store)
        , _nested(nested)
    {
    }
    void invite(QString id) override
    {
        if (_store)
            _store->dispatch(InviteContactAction({ .id = std::move(id) }));
    }
    void selectContact(ContactState contact) override
    {
        if (_store)
            _store->dispatch(SelectContactAction({ .contact = std::move(contact) }));
    }
    void addContact(ContactState contact) override
    {
        if (_store)
            _store->dispatch(AddContactReducer({ .contact = std::move(contact) }));
    }
    void openProfile(ContactState contact) override
    {
        // The profile opens in the nested navigator it was given, not through the store.
        if (_nested)
            _nested->pushNamed(QStringLiteral("/contactProfile"),
                               std::any(ProfileParams { .contact = std::move(contact) }));
    }
    void selectChannel(ChannelState channel) override
    {
        if (_store)
            _store->dispatch(SelectChannelAction({ .channel = std::move(channel) }));
    }
    void addTemporaryChannel(ChannelState channel) override
    {
        if (_store)
            _store->dispatch(AddTemporaryChannelReducer({ .channels = { std::move(channel) } }));
    }
    void loadAndRefreshChannels() override { loadAndRefresh(_store); }
    void updateChannelAvatar(ChannelState channel) override
    {
        if (_store)
            _store->dispatch(UpdateChannelsAvatarsAction({ .channels = { std::move(channel) } }));
    }
    void startOutgoingCall(QList<ContactState> contacts, CallType type,
                           std::optional<QString> chatId) override
    {
        const std::shared_ptr<CallManager> calls = optionalService<CallManager>();
        // Without a call manager the call is dropped with a log line; the user gets no message
        // from here.
        if (!calls) {
            if (_store)
                _store->logger().i(QStringLiteral("No call manager for the call back"));
            return;
        }
        calls->startOutgoingCall(std::move(contacts), type, std::move(chatId));
    }
    void openStickerPack(QString packId) override { openStickerPackView(_store, packId, true); }
    void loadStickerFile(QString stickerId, std::function<void(bool)> onDone) override
    {
        if (!_store)
            return;
        // Written, Present and Busy are reported as true, meaning the file is there or on its way.
        // With any other outcome stickerFile() puts the id on its failed list and stops asking for
        // it.
        _store->dispatch(LoadStickerFileAction(
            { .stickerId = std::move(stickerId), .onDone = [onDone](StickerFileOutcome outcome) {
                 onDone(outcome == StickerFileOutcome::Written
                        || outcome == StickerFileOutcome::Present
                        || outcome == StickerFileOutcome::Busy);
             } }));
    }
    void toast(QString text) override
    {
        if (_store)
            _store->showToast(text);
    }
    void copyText(QString text) override
    {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }

private:
    // Static, with the store pointer taken by value: the coroutine's frame holds its own QPointer,
    // so it can go on after the actions object is gone.
    static QCoro::Task<> loadAndRefresh(QPointer<AppStore> store)
    {
        if (!store)
            co_return;
        // The refresh works on the local channels, so their loading is awaited first.
        co_await store->dispatchFuture(LoadLocalChannelsAction());
        // Checked again because the store may have been destroyed during the wait.
        if (store)
            store->dispatch(RefreshLocalChannelsAction({ .onComplete = [] {},
                                                         .onFailure =
                                                             [] {
                                                             } }));
    }

    QPointer<AppStore> _store;
    QPointer<Navigator> _nested;
};

// Fetches a channel or a contact for a link card. The result starts with the default kind and
// changes only on success or on the service's "notFound" case; every other failure, a thrown
// std::exception included, leaves it as it was.
class ServiceLinkContentLoader : public LinkContentLoader
{
public:
    QCoro::Task<LinkFetch<ChannelState>> channel(QString id) override
    {
        LinkFetch<ChannelState> fetched;
        try {
            CallOutcome<ChannelInfoResponse> outcome;
            NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
            // The outcome lives in this coroutine's frame and its callbacks fill it in, so it must
            // not be read before the await has returned.
            co_await ChannelHttpApi::getChannel(id, outcome.success(), outcome.failure(),
                                                std::move(cases));
            if (outcome.succeeded()) {
                fetched.kind = LinkFetch<ChannelState>::Kind::Found;
                fetched.value = channelStateOf(outcome.value->channel);
            } else if (outcome.caseName == QLatin1String("notFound")) {
                fetched.kind = LinkFetch<ChannelState>::Kind::NotFound;
            }
        } catch (const std::exception &) {
            // A failure of any kind leaves the card with its error line.
        }
        co_return fetched;
    }
    QCoro::Task<LinkFetch<ContactState>> contact(QString id) override
    {
        LinkFetch<ContactState> fetched;
        try {
            CallOutcome<ContactDO> outcome;
            NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
            // The failure callback comes before the success one here, the other way round than in
            // getChannel().
            co_await UserHttpAPI::getFullInfo(id, outcome.failure(), outcome.success(),
                                              std::move(cases));
            if (outcome.succeeded()) {
                ContactDO row = *outcome.value;
                // Overwritten before the conversion, whatever type the service sent: a contact
                // known only through a link counts as temporary, which makes contactLinkAction()
                // offer an invitation.
                row.type = enumText(ContactType::TEMPORARY);
                fetched.kind = LinkFetch<ContactState>::Kind::Found;
                fetched.value = ContactState::fromModel(row);
            } else if (outcome.caseName == QLatin1String("notFound")) {
                fetched.kind = LinkFetch<ContactState>::Kind::NotFound;
            }
        } catch (const std::exception &) {
        }
        co_return fetched;
    }
};

} // namespace

// Both pointers may be null; the actions that need them then do nothing.
std::shared_ptr<MessageContentActions> dispatchingMessageContentActions(AppStore *store,
                                                                        Navigator *nested)
{
    return std::make_shared<DispatchingMessageContentActions>(store, nested);
}

std::shared_ptr<LinkContentLoader> serviceLinkContentLoader()
{
    return std::make_shared<ServiceLinkContentLoader>();
}

// --- call back

CallContentViewModel callContentViewModel(const AppState &state)
{
    const Config &config = *state.common.remoteConfig;
    // Without an rtc section in the configuration the limit is 10.
    return { .selectedContact = state.contactList.selectedContact,
             .contactList = state.contactList,
             .serverId = state.user.serverId,
             .callMembersLimit = config.rtc ? config.rtc->getCallMembersLimit() : 10 };
}

// Works out whom a call back would reach, or none when the chat cannot be called: no chat
// selected, a blocked contact, a type other than person or group, or a group with nobody else in
// it or too many members. Both the menu entry and the call depend on this answer.
std::optional<CallBack> callBackOf(const CallContentViewModel &model, CallType type)
{
    if (!model.selectedContact)
        return std::nullopt;
    const ContactState &chat = **model.selectedContact;
    if (chat.type == ContactType::BLOCKED)
        return std::nullopt;
    // A screen share is called back as a video call.
    const CallType kind = type == CallType::AUDIO ? CallType::AUDIO : CallType::VIDEO;
    // A call to one person carries no chat id; only a group call is tied to its chat.
    if (chat.type == ContactType::PERSON)
        return CallBack { .contacts = { chat }, .type = kind };
    if (chat.type != ContactType::GROUP)
        return std::nullopt;
    QList<ContactState> members;
    for (const QString &id : chatMembers(chat)) {
        // The user is in the group too but must not be called.
        if (id == model.serverId)
            continue;
        const std::optional<ContactRef> found = model.contactList.findById(id);
        // A member who is not in the contact list is still called, through a temporary contact
        // made from the id alone.
        members << (found ? **found : ContactState::createTempContact(id));
    }
    // The limit counts the user, who was left out above: with a limit of 10, nine others pass,
    // since 9 is below 10, and ten do not.
    if (members.isEmpty() || members.size() >= model.callMembersLimit)
        return std::nullopt;
    return CallBack { .contacts = members, .type = kind, .chatId = chat.serverId };
}

QVariantMap callBackEntry(CallType type)
{
    // Splits the types as callBackOf() does: everything but audio looks like a video call.
    const bool audio = type == CallType::AUDIO;
    return { { QStringLiteral("icon"),
               audio ? QStringLiteral("call_20") : QStringLiteral("camera_20") },
             { QStringLiteral("title"),
               audio ? S::mediaMessageMarkCall() : S::mediaMessageMarkVideoCall() } };
}

// --- contact card

QString ownLinkId(const UserState &user)
{
    // An empty personal id counts as none, so the link falls back to the server id.
    return user.personalId && !user.personalId->isEmpty() ? *user.personalId : user.serverId;
}

ContactLinkAction contactLinkAction(const std::optional<ContactState> &contact, bool itsMe)
{
    if (itsMe)
        return ContactLinkAction::None;
    // A contact that is not known at all can be invited just like a temporary one. Blocked
    // contacts and those with a pending invitation fall through to None.
    if (!contact || contact->type == ContactType::TEMPORARY)
        return ContactLinkAction::Invite;
    if (contact->type == ContactType::PERSON)
        return ContactLinkAction::OpenChat;
    return ContactLinkAction::None;
}

ContactCardRules contactCardRules(const std::optional<ContactState> &contact, bool itsMe)
{
    ContactCardRules rules;
    // Without a contact the card gets neither action, profile nor status, although
    // contactLinkAction() answers Invite for the same input.
    if (!contact)
        return rules;
    if (!itsMe && contact->type == ContactType::PERSON) {
        rules.actionIcon = QStringLiteral("message_20");
        rules.actionText = S::goToChat();
    } else if (!itsMe && contact->type == ContactType::TEMPORARY) {
        rules.actionIcon = QStringLiteral("add_contact_20");
        rules.actionText = S::inviteButton();
    }
    rules.hasProfile = !itsMe;
    // False only on the user's own card. With type PERSON such a card passes the first branch and
    // ends at itsYou(), while another person's card says the contact is already added.
    const bool hasEntries = !rules.actionText.isEmpty() || rules.hasProfile;
    if (hasEntries
        && (contact->type == ContactType::PERSON || contact->type == ContactType::BLOCKED))
        rules.statusText = S::contactAlreadyAdded();
    else if (contact->type == ContactType::INVITE_SENT)
        rules.statusText = S::groupChatStatusInvited();
    else if (contact->type == ContactType::INVITE_RECEIVED)
        rules.statusText = S::incomingInviteMessage();
    else if (contact->type == ContactType::TEMPORARY)
        rules.statusText = S::unknownContact();
    else if (itsMe)
        rules.statusText = S::itsYou();
    return rules;
}

// --- MessageContents

MessageContents::MessageContents(AppStore *store, std::shared_ptr<MessageContentActions> actions,
                                 std::shared_ptr<LinkContentLoader> loader, QString stickersPath,
                                 QObject *parent)
    : QObject(parent)
    , _store(store)
    , _actions(std::move(actions))
    , _loader(std::move(loader))
    , _stickersPath(std::move(stickersPath))
{
}

LinkChannelContentConnector *MessageContents::linkChannel(const QString &channelId, bool isMine)
{
    auto *made = new LinkChannelContentConnector(this, channelId, isMine);
    // Hands the object to the QML engine, which deletes it once no script refers to it. C++ code
    // must neither delete it nor keep a bare pointer to it.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::JavaScriptOwnership);
    return made;
}

LinkContactContentConnector *MessageContents::linkContact(const QString &serverId, bool isMine)
{
    auto *made = new LinkContactContentConnector(this, serverId, isMine);
    QQmlEngine::setObjectOwnership(made, QQmlEngine::JavaScriptOwnership);
    return made;
}

void MessageContents::channelsNeeded()
{
    if (_channelsLoaded || !_actions)
        return;
    // Set before the call, so that many channel links in a chat, or a request made during the
    // call, start one load only. Without actions the flag stays clear and a later call can still
    // load.
    _channelsLoaded = true;
    _actions->loadAndRefreshChannels();
}

QVariantList MessageContents::callBackEntries(const QString &callType) const
{
    if (!_store)
        return {};
    // An unknown type name counts as video. callBack() has to use the same fallback, or the menu
    // would offer one kind of call and start another.
    const CallType type = enumFromName<CallType>(callType.toStdString()).value_or(CallType::VIDEO);
    if (!callBackOf(callContentViewModel(_store->state()), type))
        return {};
    return { callBackEntry(type) };
}

void MessageContents::callBack(const QString &callType)
{
    if (!_store || !_actions)
        return;
    const CallType type = enumFromName<CallType>(callType.toStdString()).value_or(CallType::VIDEO);
    // The store as it is now: a chat blocked since the menu opened is not called.
    std::optional<CallBack> call = callBackOf(callContentViewModel(_store->state()), type);
    if (call)
        _actions->startOutgoingCall(std::move(call->contacts), call->type, std::move(call->chatId));
}

// Reports how a sticker looks now and, when its file is absent, asks for it once. Two sets keep
// repeated calls from QML cheap: _stickersAsked holds ids whose request is open, _stickersFailed
// ids whose request failed. After a successful answer the id leaves the first set, so a file that
// is still absent at the next call is requested again.
QVariantMap MessageContents::stickerFile(const QString &stickerId)
{
    const QVariantMap cell = stickerCell(_stickersPath, stickerId);
    const bool exists = cell.value(QStringLiteral("present")).toBool();
    const bool valid = cell.value(QStringLiteral("valid")).toBool();
    if (valid && !exists && !_stickersPath.isEmpty() && _actions
        && !_stickersFailed.contains(stickerId) && !_stickersAsked.contains(stickerId)) {
        // Inserted before the request: if the callback ran inside the call, a later insert would
        // leave the id marked as asked for good.
        _stickersAsked.insert(stickerId);
        // The answer may come after this object is gone, so the callback checks a guarded pointer.
        QPointer<MessageContents> self(this);
        _actions->loadStickerFile(stickerId, [self, stickerId](bool coming) {
            if (!self)
                return;
            self->_stickersAsked.remove(stickerId);
            if (!coming)
                self->_stickersFailed.insert(stickerId);
        });
    }
    // "exists" is the state from before the request, so a file fetched just now shows at the next
    // call.
    return { { QStringLiteral("url"), cell.value(QStringLiteral("url")) },
             { QStringLiteral("exists"), exists },
             { QStringLiteral("ratio"), cell.value(QStringLiteral("ratio")) },
             { QStringLiteral("failed"), _stickersFailed.contains(stickerId) } };
}

void MessageContents::openStickerPack(const QString &stickerId, const QString &packId)
{
    // The pack opens only from a sticker whose file is present; a placeholder does not react.
    if (!_actions || packId.isEmpty()
        || !stickerCell(_stickersPath, stickerId).value(QStringLiteral("present")).toBool())
        return;
    _actions->openStickerPack(packId);
}

void MessageContents::copyOwnId(const QString &id)
{
    // An empty id is neither copied nor announced, so the toast does not claim a copy that was not
    // made.
    if (!_actions || id.isEmpty())
        return;
    _actions->copyText(id);
    _actions->toast(S::copyVXid());
}

QVariantMap MessageContents::noticeLook(bool pill, double availableWidth) const
{
    // A pill is asked for by turning "fullWidth" off; the empty object leaves the choice to the
    // defaults of serviceLook().
    const ServiceLook look
        = serviceLook(pill ? Json { { "fullWidth", false } } : Json::object(), availableWidth);
    // A width of -1 tells QML that none is set, since the map has to carry a number.
    return { { QStringLiteral("width"), look.width.value_or(-1) },
             { QStringLiteral("radius"), look.radius },
             { QStringLiteral("sideMargin"), look.sideMargin },
             { QStringLiteral("leftOffset"), look.leftOffset },
             { QStringLiteral("centred"), look.centred } };
}

} // namespace vx
