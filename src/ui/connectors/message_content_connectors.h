#pragma once

#include "model/wire_enums.h"
#include "redux/state/app_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vx {

class AppStore;
class Navigator;
class LinkChannelContentConnector;
class LinkContactContentConnector;

// What the message contents set off: production dispatches on the store and calls the call
// manager, tests record.
class MessageContentActions
{
public:
    virtual ~MessageContentActions() = default;

    virtual void invite(QString id) = 0;
    virtual void selectContact(ContactState contact) = 0;
    virtual void addContact(ContactState contact) = 0;
    virtual void openProfile(ContactState contact) = 0;
    virtual void selectChannel(ChannelState channel) = 0;
    virtual void addTemporaryChannel(ChannelState channel) = 0;
    // Loads the local channels, then refreshes them from the service.
    virtual void loadAndRefreshChannels() = 0;
    virtual void updateChannelAvatar(ChannelState channel) = 0;
    virtual void startOutgoingCall(QList<ContactState> contacts, CallType type,
                                   std::optional<QString> chatId)
        = 0;
    // The pack's view, with sending on.
    virtual void openStickerPack(QString packId) = 0;
    // LoadStickerFileAction: the file of a shown sticker; `onDone` says whether it can come
    // (false: the service has none, or it failed).
    virtual void loadStickerFile(QString stickerId, std::function<void(bool)> onDone) = 0;
    virtual void toast(QString text) = 0;
    virtual void copyText(QString text) = 0;
};

std::shared_ptr<MessageContentActions> dispatchingMessageContentActions(AppStore *store,
                                                                        Navigator *nested);

// How a link card's fetch ended.
template<typename T> struct LinkFetch
{
    enum class Kind {
        Found,
        NotFound,
        Failed,
    };
    Kind kind = Kind::Failed;
    std::optional<T> value;
};

// The service's answers for the link cards: the channel (GET channel/{id}) and the user
// (GET user/{id} with its avatar, as a TEMPORARY contact). Ids go into the paths encoded.
class LinkContentLoader
{
public:
    virtual ~LinkContentLoader() = default;
    virtual QCoro::Task<LinkFetch<ChannelState>> channel(QString id) = 0;
    virtual QCoro::Task<LinkFetch<ContactState>> contact(QString id) = 0;
};

std::shared_ptr<LinkContentLoader> serviceLinkContentLoader();

// --- the call record's call-back

// What a call record's call-back reads of the store.
struct CallContentViewModel
{
    std::optional<ContactRef> selectedContact;
    ContactListState contactList;
    QString serverId;
    int callMembersLimit = 10;

    bool operator==(const CallContentViewModel &other) const = default;
};
CallContentViewModel callContentViewModel(const AppState &state);

// The call a record calls back: the person, or the group's members but the own user (members
// the list does not know as placeholders) with the group as the chat.
struct CallBack
{
    QList<ContactState> contacts;
    CallType type = CallType::AUDIO;
    std::optional<QString> chatId;
};
// None for a blocked chat, for a group with as many members besides the user as the limit or
// more, and for a chat that is neither a person nor a group with members.
std::optional<CallBack> callBackOf(const CallContentViewModel &model, CallType type);

// The one menu entry of a call record: "Call" for audio, "Video call" for the other types.
QVariantMap callBackEntry(CallType type);

// --- the contact card's rules

// The contact card's menu and status line for the contact it shows (none while it loads).
struct ContactCardRules
{
    // The first entry: "Go to chat" for a person, "Invite" for a temporary contact.
    QString actionIcon;
    QString actionText;
    // "Profile" follows, for every contact but the own user.
    bool hasProfile = false;
    QString statusText;
    bool operator==(const ContactCardRules &other) const = default;
};
ContactCardRules contactCardRules(const std::optional<ContactState> &contact, bool itsMe);

// What a contact link does on its first entry.
enum class ContactLinkAction {
    None,
    Invite,
    OpenChat,
};
// None for the own user; an invitation for a user the list does not know or knows as temporary;
// the chat for a person; none for every other type.
ContactLinkAction contactLinkAction(const std::optional<ContactState> &contact, bool itsMe);

// The id the own account is linked by: the personal id, or the server id without one.
QString ownLinkId(const UserState &user);

// --- the factory the rows use

// The contents' connection to the store for one conversation: the link cards' connectors, the
// call-back of call records, the sticker files and the own-id copy.
class MessageContents : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation connector")
public:
    MessageContents(AppStore *store, std::shared_ptr<MessageContentActions> actions,
                    std::shared_ptr<LinkContentLoader> loader, QString stickersPath,
                    QObject *parent = nullptr);

    // A card for the row; the row's item keeps it (JavaScript ownership).
    Q_INVOKABLE vx::LinkChannelContentConnector *linkChannel(const QString &channelId, bool isMine);
    Q_INVOKABLE vx::LinkContactContentConnector *linkContact(const QString &serverId, bool isMine);

    // The call record's menu: its one entry, or none when a call back is not possible now.
    Q_INVOKABLE QVariantList callBackEntries(const QString &callType) const;
    Q_INVOKABLE void callBack(const QString &callType);

    // The cached file of a sticker: "url", "exists" (a file that is not empty), "ratio"
    // (width / height of the picture; 2 without one), "failed" (its fetch failed: the sticker
    // error shows). A bad id exists nowhere. A missing file is asked for once (a failed fetch is
    // not asked again, one under way is not asked twice).
    Q_INVOKABLE QVariantMap stickerFile(const QString &stickerId);
    // A tap on a sticker: its pack, only with a pack id and a file.
    Q_INVOKABLE void openStickerPack(const QString &stickerId, const QString &packId);
    Q_INVOKABLE void copyOwnId(const QString &id);
    // How a service line stands at this width: "width" (-1: the full row), "radius",
    // "sideMargin", "leftOffset", "centred".
    Q_INVOKABLE QVariantMap noticeLook(bool pill, double availableWidth) const;

    AppStore *store() const { return _store; }
    const std::shared_ptr<MessageContentActions> &actions() const { return _actions; }
    const std::shared_ptr<LinkContentLoader> &loader() const { return _loader; }
    // The channels load and refresh once per conversation, for its first channel card.
    void channelsNeeded();

private:
    QPointer<AppStore> _store;
    std::shared_ptr<MessageContentActions> _actions;
    std::shared_ptr<LinkContentLoader> _loader;
    QString _stickersPath;
    bool _channelsLoaded = false;
    QSet<QString> _stickersAsked;
    QSet<QString> _stickersFailed;
};

} // namespace vx
