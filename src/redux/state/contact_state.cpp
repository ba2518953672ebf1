#include "redux/state/contact_state.h"

#include "format/text_utils.h"
#include "model/contact_color.h"
#include "model/dto/contact_do.h"
#include "model/dto/message_do.h"
#include "model/message_types.h"
#include "redux/state/message_state.h"
#include "redux/state/user_state.h"
#include "utils/clock.h"

namespace vx {

namespace {

const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

Json valueOr(const std::optional<Shared<Json>> &document, const char *key, Json fallback)
{
    if (!document || !(*document)->is_object())
        return fallback;
    const auto found = (*document)->find(key);
    if (found == (*document)->end() || found->is_null())
        return fallback;
    return *found;
}

bool typeIn(std::optional<ContactType> type, std::initializer_list<ContactType> types)
{
    return type && std::find(types.begin(), types.end(), *type) != types.end();
}

} // namespace

const Shared<Json> &LastMessageState::emptyMetadata()
{
    static const Shared<Json> empty { Json::object() };
    return empty;
}

LastMessageState LastMessageState::fromRow(const QString &chatId, ColumnMap row)
{
    row.set(QStringLiteral("chatId"), chatId);
    try {
        return fromModel(MessageDO::fromMap(row));
    } catch (const RowMappingException &) {
        return {};
    }
}

LastMessageState LastMessageState::fromModel(const MessageDO &row)
{
    LastMessageState last;
    last.id = row.id;
    last.sender = row.sender;
    last.content = row.content;
    last.createDate = row.createDate;
    last.status = row.status;
    last.type = row.type;
    last.metadata = Shared<Json>(row.decodedMetadata());
    return last;
}

LastMessageState LastMessageState::fromMessageState(const MessageState &message)
{
    LastMessageState last;
    last.id = message.id;
    last.sender = message.sender;
    last.content = message.content;
    last.createDate = message.createDate ? message.createDate : message.userTime;
    last.status = message.status;
    last.type = message.type;
    last.metadata = Shared<Json>(message.decodedMetadata());
    return last;
}

std::optional<MessageType> LastMessageState::actualType() const
{
    return actualMessageType(type, *metadata);
}

ContactState ContactState::fromModel(const ContactDO &row, std::optional<LastMessageState> lastMsg,
                                     std::optional<int> unreadCount)
{
    ContactState contact;
    contact.serverId = row.serverId;
    contact.personalId = row.personalId;
    contact.alias = row.alias.value_or(QString());
    if (row.type)
        contact.type = enumFromName<ContactType>(QStringView(*row.type));
    bool ok = false;
    const quint32 color = row.color.toUInt(&ok);
    if (ok)
        contact.color = color;
    contact.avatar = row.avatar;
    contact.lastMsg = lastMsg ? std::move(*lastMsg) : LastMessageState();
    Json options = row.getOptions();
    Json info = row.getInfo();
    if (unreadCount) {
        contact.unreadCount = *unreadCount;
    } else {
        const auto mark = options.find("mark");
        contact.unreadCount
            = mark != options.end() && mark->is_number_integer() ? mark->get<int>() : 0;
    }
    if (row.type == QStringLiteral("PERSON"))
        contact.onlineStatus = OnlineStatusType::OFFLINE;
    contact.lastActivityTime = row.lastActivityTime;
    contact.lastVisitTime = row.lastVisitTime;
    contact.options = Shared<Json>(std::move(options));
    contact.info = Shared<Json>(std::move(info));
    return contact;
}

ContactState ContactState::fromUserState(const UserState &user)
{
    ContactState contact;
    contact.serverId = user.serverId;
    contact.personalId = user.personalId;
    contact.alias = user.alias;
    contact.avatar = user.avatar;
    contact.color = randomContactColor(user.serverId);
    contact.type = ContactType::PERSON;
    contact.lastMsg = LastMessageState();
    contact.onlineStatus = OnlineStatusType::ONLINE;
    const qint64 now = Clock::instance().nowMs();
    contact.lastVisitTime = now;
    contact.lastActivityTime = now;
    contact.info = Shared<Json>(Json { { "avatarId", user.avatarId.toStdString() } });
    contact.options = Shared<Json>(Json::object());
    return contact;
}

ContactState ContactState::fromResponse(const QString &serverId,
                                        const std::optional<QString> &personalId,
                                        const QString &alias,
                                        const std::optional<QString> &avatarId)
{
    ContactState contact;
    contact.serverId = serverId;
    contact.personalId = personalId;
    contact.alias = alias;
    const QString shown = personalId.value_or(serverId);
    contact.color = randomContactColor(shown);
    contact.type = ContactType::BLOCKED;
    LastMessageState last;
    last.content = shown;
    contact.lastMsg = last;
    contact.info
        = Shared<Json>(Json { { "avatarId", avatarId ? Json(avatarId->toStdString()) : Json() } });
    contact.options = Shared<Json>(Json::object());
    return contact;
}

ContactState ContactState::createTempContact(const QString &id)
{
    ContactState contact;
    contact.serverId = id;
    contact.alias = id;
    contact.type = ContactType::TEMPORARY;
    contact.color = randomContactColor(id);
    return contact;
}

Json ContactState::getOptionsOrDefault(const char *key, Json fallback) const
{
    return valueOr(options, key, std::move(fallback));
}

Json ContactState::getInfoOrDefault(const char *key, Json fallback) const
{
    return valueOr(info, key, std::move(fallback));
}

const Json &ContactState::optionsOrEmpty() const
{
    return options && (*options)->is_object() ? **options : emptyObject();
}

const Json &ContactState::infoOrEmpty() const
{
    return info && (*info)->is_object() ? **info : emptyObject();
}

ContactState ContactState::withOption(const char *key, Json value) const
{
    Json document = optionsOrEmpty();
    document[key] = std::move(value);
    ContactState next = *this;
    next.options = Shared<Json>(std::move(document));
    return next;
}

ContactState ContactState::withInfo(Json document) const
{
    ContactState next = *this;
    next.info = Shared<Json>(std::move(document));
    return next;
}

QString ContactState::collapsedAlias() const
{
    return getCollapsedAlias(alias);
}

bool ContactState::isInvite() const
{
    return typeIn(
        type,
        { ContactType::INVITE_GROUP, ContactType::INVITE_RECEIVED, ContactType::INVITE_SENT });
}

bool ContactState::isIncomingInvite() const
{
    return typeIn(type,
                  { ContactType::INVITE_GROUP, ContactType::INVITE_GROUP_ARCHIVED,
                    ContactType::INVITE_RECEIVED });
}

bool ContactState::isGroupExtended() const
{
    return typeIn(type,
                  { ContactType::GROUP, ContactType::GROUP_ARCHIVED, ContactType::INVITE_GROUP,
                    ContactType::INVITE_GROUP_ARCHIVED });
}

bool ContactState::isDeletable() const
{
    return typeIn(type,
                  { ContactType::PERSON, ContactType::BLOCKED, ContactType::INVITE_SENT,
                    ContactType::STATIC, ContactType::GROUP_ARCHIVED });
}

bool ContactState::isSingleContactChat() const
{
    return typeIn(type, { ContactType::PERSON, ContactType::BLOCKED, ContactType::STATIC });
}

bool ContactState::orderPinned() const
{
    const Json pinned = getOptionsOrDefault("isPined");
    return pinned.is_boolean() && pinned.get<bool>();
}

bool ContactState::operator==(const ContactState &other) const
{
    return serverId == other.serverId && personalId == other.personalId && alias == other.alias
        && type == other.type && avatar == other.avatar && color == other.color
        && lastMsg == other.lastMsg && unreadCount == other.unreadCount
        && onlineStatus == other.onlineStatus && extendedStatus == other.extendedStatus
        && lastVisitTime == other.lastVisitTime && lastActivityTime == other.lastActivityTime
        && info == other.info && options == other.options;
}

} // namespace vx
