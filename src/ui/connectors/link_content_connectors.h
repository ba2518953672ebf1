#pragma once

#include "ui/connectors/connector.h"
#include "ui/connectors/message_content_connectors.h"

#include <QColor>
#include <QPointer>
#include <QVariantList>

#include <memory>

namespace vx {

// What a link card shows: the skeleton while its object loads, the card once it is there, the
// error line when the service has it not or the fetch failed.
enum class LinkCardState {
    Loading,
    Ready,
    Failed,
};

struct LinkChannelContentViewModel
{
    ChannelListState channelList;
    // The setting "useParentControlCode": "Go to channel" is refused.
    bool parentControl = false;
    bool operator==(const LinkChannelContentViewModel &other) const = default;
};

// The card of a LINK_CHANNEL message: the channel from the store, else fetched once and handed
// to the store as a temporary channel (whose change rebuilds the card).
class LinkChannelContentConnector : public VX_CONNECTOR(LinkChannelContentViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the message contents")
    Q_PROPERTY(int state READ cardState NOTIFY viewModelChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewModelChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewModelChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY viewModelChanged)
    Q_PROPERTY(QColor color READ color NOTIFY viewModelChanged)
    Q_PROPERTY(QVariant avatarBytes READ avatarBytes NOTIFY viewModelChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY viewModelChanged)
    Q_PROPERTY(bool isMine READ isMine CONSTANT)
public:
    LinkChannelContentConnector(MessageContents *contents, QString channelId, bool isMine,
                                QObject *parent = nullptr);

    // The channel as the store knows it, else as fetched.
    std::optional<ChannelState> channel() const;
    int cardState() const { return int(state()); }
    LinkCardState state() const;
    QString title() const;
    QString subtitle() const;
    QString initials() const;
    QColor color() const;
    // The picture's bytes, or undefined.
    QVariant avatarBytes() const;
    QVariantList entries() const;
    bool isMine() const { return _isMine; }

    // "Go to channel": the feed, or the parental-control notice.
    Q_INVOKABLE void openChannel();

protected:
    LinkChannelContentViewModel factory(const AppState &state) const override;

private:
    static QCoro::Task<> fetch(QPointer<LinkChannelContentConnector> self,
                               std::shared_ptr<LinkContentLoader> loader, QString id);

    QPointer<MessageContents> _contents;
    std::shared_ptr<MessageContentActions> _actions;
    QString _channelId;
    bool _isMine = false;
    std::optional<ChannelState> _loaded;
    bool _failed = false;
};

struct LinkContactContentViewModel
{
    UserState user;
    ContactListState contactList;
    bool operator==(const LinkContactContentViewModel &other) const = default;
};

// The card of a LINK_CONTACT message: the contact from the store (the own user for a link to the
// own account), else fetched once and added to the store as a temporary contact.
class LinkContactContentConnector : public VX_CONNECTOR(LinkContactContentViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the message contents")
    Q_PROPERTY(int state READ cardState NOTIFY viewModelChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewModelChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewModelChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY viewModelChanged)
    Q_PROPERTY(QColor color READ color NOTIFY viewModelChanged)
    Q_PROPERTY(QVariant avatarBytes READ avatarBytes NOTIFY viewModelChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY viewModelChanged)
    Q_PROPERTY(bool itsMe READ itsMe NOTIFY viewModelChanged)
    Q_PROPERTY(bool isMine READ isMine CONSTANT)
public:
    LinkContactContentConnector(MessageContents *contents, QString serverId, bool isMine,
                                QObject *parent = nullptr);

    bool itsMe() const;
    std::optional<ContactState> contact() const;
    int cardState() const { return int(state()); }
    LinkCardState state() const;
    QString title() const;
    QString statusText() const;
    QString initials() const;
    QColor color() const;
    // The picture's bytes, or undefined.
    QVariant avatarBytes() const;
    // Each entry: "icon", "title", "action" (0 the first action, 1 the profile).
    QVariantList entries() const;
    bool isMine() const { return _isMine; }

    // Runs the entry's action: the invitation or the chat, or the profile.
    Q_INVOKABLE void runEntry(int action);

protected:
    LinkContactContentViewModel factory(const AppState &state) const override;

private:
    static QCoro::Task<> fetch(QPointer<LinkContactContentConnector> self,
                               std::shared_ptr<LinkContentLoader> loader, QString id);

    QPointer<MessageContents> _contents;
    std::shared_ptr<MessageContentActions> _actions;
    QString _serverId;
    bool _isMine = false;
    std::optional<ContactState> _loaded;
    bool _failed = false;
};

} // namespace vx
