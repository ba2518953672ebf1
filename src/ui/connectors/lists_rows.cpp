// The rows of the left panel's lists: the chat tiles, the contact rows and their avatars.
#include "ui/connectors/lists_connectors.h"

#include "actions/calls/call_record_actions.h"
#include "actions/contacts/sync_actions.h"
#include "actions/groups/group_creation_actions.h"
#include "actions/settings/settings_actions.h"
#include "app_context/app_context_holder.h"
#include "context/contact_functions.h"
#include "http/faq_http_api.h"
#include "l10n/s.h"
#include "redux/reducers/common_reducers.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "system/common_log.h"
#include "system/logger_factory.h"
#include "ui/connectors/avatar_connectors.h"
#include "ui/connectors/call_connectors.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/elements/contact_rows.h"
#include "utils/clock.h"
#include "utils/throttler.h"

#include <QQmlEngine>

namespace vx {

using namespace lists_detail;

// Turns the app state into plain row values for keyed list models and tells those models which
// roles of a row differ. Chat tiles start with tileInputsOf, which gathers what the tiles share;
// chatTilesOf then filters the chats and reuses tiles from the caller's cache where it can.
// Contact rows come from contactRowsOf, while sameRowInputs lets a caller find out beforehand
// whether a rebuild would show anything new. Avatars live apart from the rows: RowAvatars makes
// one on first request and hands it out as is, so refresh must run after state changes to bring
// the kept ones up to date.
bool lists_detail::settingOn(const SettingsState &settings, const QString &key)
{
    // A setting that was never stored reads as off, so callers need no check for a missing key.
    return settings.getValue<bool>(key, false).value_or(false);
}

// QML delegates reach a role only through the name given here, so a new role needs an entry here
// as well as a case in data(). Type goes out as "contactType", unlike its enumerator.
QHash<int, QByteArray> ChatTileTraits::roleNames()
{
    return {
        { ServerId, "serverId" },
        { Title, "title" },
        { Type, "contactType" },
        { Logo, "logo" },
        { AvatarId, "avatarId" },
        { MemberType, "memberType" },
        { Typing, "typing" },
        { TypingText, "typingText" },
        { Prefix, "prefix" },
        { Accent, "accent" },
        { Text, "text" },
        { StateIcon, "stateIcon" },
        { Pinned, "pinned" },
        { Time, "time" },
        { Counter, "counter" },
        { Muted, "muted" },
        { DeliveryIcon, "deliveryIcon" },
        { DeliveryRead, "deliveryRead" },
        { Selected, "selected" },
        { Online, "online" },
    };
}

// A role outside the enum, such as Qt::DisplayRole, yields an invalid QVariant.
QVariant ChatTileTraits::data(const ChatTile &tile, int role)
{
    switch (role) {
    case ServerId:
        return tile.serverId;
    case Title:
        return tile.title;
    case Type:
        return tile.type;
    case Logo:
        return tile.logo;
    case AvatarId:
        return tile.avatarId;
    case MemberType:
        return tile.memberType;
    case Typing:
        return tile.typing;
    case TypingText:
        return tile.typingText;
    case Prefix:
        return tile.prefix;
    case Accent:
        return tile.accent;
    case Text:
        return tile.text;
    case StateIcon:
        return tile.stateIcon;
    case Pinned:
        return tile.pinned;
    case Time:
        return tile.time;
    case Counter:
        return tile.counter;
    case Muted:
        return tile.muted;
    case DeliveryIcon:
        return tile.deliveryIcon;
    case DeliveryRead:
        return tile.deliveryRead;
    case Selected:
        return tile.selected;
    case Online:
        return tile.online;
    default:
        return {};
    }
}

// The server id is not compared because it is the row's key: tiles with different ids are
// different rows. A field added to the tile needs a line here, or its change goes unreported. The
// member ids have no role of their own and are looked at last, since they matter only when no
// other role already marks the tile as changed.
QList<int> ChatTileTraits::changedRoles(const ChatTile &a, const ChatTile &b)
{
    QList<int> roles;
    compareRole(roles, a, b, &ChatTile::title, Title);
    compareRole(roles, a, b, &ChatTile::type, Type);
    compareRole(roles, a, b, &ChatTile::logo, Logo);
    compareRole(roles, a, b, &ChatTile::avatarId, AvatarId);
    compareRole(roles, a, b, &ChatTile::memberType, MemberType);
    compareRole(roles, a, b, &ChatTile::typing, Typing);
    compareRole(roles, a, b, &ChatTile::typingText, TypingText);
    compareRole(roles, a, b, &ChatTile::prefix, Prefix);
    compareRole(roles, a, b, &ChatTile::accent, Accent);
    compareRole(roles, a, b, &ChatTile::text, Text);
    compareRole(roles, a, b, &ChatTile::stateIcon, StateIcon);
    compareRole(roles, a, b, &ChatTile::pinned, Pinned);
    compareRole(roles, a, b, &ChatTile::time, Time);
    compareRole(roles, a, b, &ChatTile::counter, Counter);
    compareRole(roles, a, b, &ChatTile::muted, Muted);
    compareRole(roles, a, b, &ChatTile::deliveryIcon, DeliveryIcon);
    compareRole(roles, a, b, &ChatTile::deliveryRead, DeliveryRead);
    compareRole(roles, a, b, &ChatTile::selected, Selected);
    compareRole(roles, a, b, &ChatTile::online, Online);
    // Members change the avatar, which the avatar's own state follows.
    if (roles.isEmpty() && a.memberIds != b.memberIds)
        roles << AvatarId;
    return roles;
}

// The row's avatarId and online have no role here; changedRoles reports them in another way.
QHash<int, QByteArray> ContactRowTraits::roleNames()
{
    return { { Key, "key" },           { Separator, "separator" }, { Letter, "letter" },
             { ServerId, "serverId" }, { Title, "title" },         { Subtitle, "subtitle" },
             { Divider, "divider" } };
}

QVariant ContactRowTraits::data(const ContactRow &row, int role)
{
    switch (role) {
    case Key:
        return row.key;
    case Separator:
        return row.separator;
    case Letter:
        return row.letter;
    case ServerId:
        return row.serverId;
    case Title:
        return row.title;
    case Subtitle:
        return row.subtitle;
    case Divider:
        return row.divider;
    default:
        return {};
    }
}

// Key, separator flag and server id are left out: the first identifies the row, and contactRowsOf
// sets the other two together with it.
QList<int> ContactRowTraits::changedRoles(const ContactRow &a, const ContactRow &b)
{
    QList<int> roles;
    compareRole(roles, a, b, &ContactRow::letter, Letter);
    compareRole(roles, a, b, &ContactRow::title, Title);
    compareRole(roles, a, b, &ContactRow::subtitle, Subtitle);
    compareRole(roles, a, b, &ContactRow::divider, Divider);
    // Neither field has a role, so a change of avatar or presence is reported under Title;
    // otherwise the row would look unchanged.
    if (a.avatarId != b.avatarId || a.online != b.online)
        roles << Title;
    return roles;
}

// The fields compared must cover all that contactRowsOf reads from a contact. If a row comes to
// show another field, add it here too, or the page keeps its old rows when only that field
// changes.
bool sameRowInputs(const ContactList &contacts, const QList<ContactRef> &before)
{
    // Equal sizes also keep the index into `before` within range in the loop below.
    if (contacts.size() != before.size())
        return false;
    qsizetype i = 0;
    for (const ContactRef &ref : contacts) {
        const ContactState &a = *ref;
        const ContactState &b = *before[i++];
        // The same object on both sides needs no field comparison, which makes the usual case of
        // few changed contacts cheap.
        if (&a == &b)
            continue;
        // What a row shows: its letter and title, its status line, its avatar.
        if (a.serverId != b.serverId || a.alias != b.alias || a.personalId != b.personalId
            || a.type != b.type || a.onlineStatus != b.onlineStatus
            || !(a.extendedStatus == b.extendedStatus) || a.lastVisitTime != b.lastVisitTime
            || a.info != b.info)
            return false;
    }
    return true;
}

// Bars and contacts are filtered separately. With the search "an", the bar "A" goes because its
// letter does not contain "an", while the contact "Anna" is judged by its alias; with "a" the bar
// stays.
std::vector<ContactRow> contactRowsOf(const ContactList &contacts, const QString &searchText)
{
    const SeparatedContacts separated = separateContacts(contacts);
    // Lowered once here, since the letters are lowered before they are compared with it.
    const QString search = searchText.toLower();
    std::vector<ContactRow> rows;
    QSet<QString> usedKeys;
    for (const SeparatedEntry &entry : separated.entries) {
        ContactRow row;
        if (entry.isSeparator()) {
            if (!search.isEmpty() && !entry.letter.toLower().contains(search))
                continue;
            // The prefix sets a bar's key apart from the server ids that key the contacts. A
            // second bar "A" becomes "null:A#2" and a third "null:A#3".
            row.key = QStringLiteral("null:") + entry.letter;
            // A letter filed twice (an unusual order) keeps its rows apart.
            for (int n = 2; usedKeys.contains(row.key); ++n)
                row.key = QStringLiteral("null:%1#%2").arg(entry.letter).arg(n);
            usedKeys.insert(row.key);
            row.separator = true;
            row.letter = entry.letter;
        } else {
            const ContactState &contact = **entry.contact;
            if (!passesSearch(contact.alias, search))
                continue;
            row.key = contact.serverId;
            row.serverId = contact.serverId;
            row.title = contact.alias;
            row.subtitle = statusInfoText(contact, false);
            // A missing or non-string avatarId gives an empty string; get<std::string>() would
            // throw on another JSON type.
            row.avatarId = contact.getInfoOrDefault("avatarId").is_string()
                ? QString::fromStdString(contact.getInfoOrDefault("avatarId").get<std::string>())
                : QString();
            row.online = contact.onlineStatus == OnlineStatusType::ONLINE;
            // Looks at the rows kept so far, not at the unfiltered entries. For bar, Ann, Amy the
            // dividers of the two contacts are false and true; when the search has dropped the
            // bar, Ann gets one too.
            row.divider = rows.empty() || !rows.back().separator;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The context points into `state` for the contacts and the drafts, so the result must not be used
// after that state is gone.
TileInputs tileInputsOf(const AppState &state, bool conversationShown)
{
    const ContactListState &list = state.contactList;
    TileInputs in;
    // The second setting overrides the first: channels show only when showChannelMetaContact is on
    // and useParentControlCode is off.
    in.showChannels = settingOn(state.settings, QStringLiteral("showChannelMetaContact"))
        && !settingOn(state.settings, QStringLiteral("useParentControlCode"));
    in.context.allContacts = &list.allContacts();
    in.context.user = state.user;
    in.context.drafts = &state.drafts;
    // With no conversation on screen no tile is marked as selected, even if the state still holds
    // a selected contact.
    if (conversationShown && list.selectedContact)
        in.context.selectedId = (*list.selectedContact)->serverId;
    in.context.language
        = state.settings.getValue<QString>(QStringLiteral("language")).value_or(QString());
    // Without a personal id the key ends in the slash, so user "17" gives "17/".
    in.userKey = state.user.serverId + QLatin1Char('/') + state.user.personalId.value_or(QString());
    in.day = Clock::instance().now().date();
    return in;
}

// Keeps the order of the chats list. A null cache means that every tile is built anew.
std::vector<ChatTile> chatTilesOf(const AppState &state, const QString &searchText,
                                  bool conversationShown, TileCache *cache)
{
    const ContactListState &list = state.contactList;
    const TileInputs in = tileInputsOf(state, conversationShown);
    const TileContext &context = in.context;
    const bool showChannels = in.showChannels;
    const QDate today = in.day;
    // These three inputs affect tiles without changing any contact, so the per-entry checks below
    // could not notice them.
    if (cache
        && (cache->user != in.userKey || cache->language != context.language
            || cache->day != today)) {
        cache->entries.clear();
        cache->user = in.userKey;
        cache->language = context.language;
        cache->day = today;
    }
    std::vector<ChatTile> tiles;
    tiles.reserve(std::size_t(list.chats.size()));
    QSet<QString> seen;
    seen.reserve(list.chats.size());
    // Collects only the entries used in this build. The old cache stays untouched during the loop
    // because `found` points into it.
    QHash<QString, TileCache::Entry> kept;
    kept.reserve(list.chats.size());
    for (const ContactRef &chat : list.chats) {
        if (!showChannels && chat->serverId == QLatin1String(ContactListState::kChannelMetaContact))
            continue;
        // The first chat with a given id wins; a repeated one would give the model two rows with
        // the same key.
        if (!passesSearch(chat->alias, searchText) || seen.contains(chat->serverId))
            continue;
        seen.insert(chat->serverId);
        if (!cache) {
            tiles.push_back(chatTileOf(*chat, context));
            continue;
        }
        const DraftState *draft = state.drafts.find(chat->serverId);
        // A chat without a draft record and one whose record has no text both compare as nullopt.
        // When the selection moves from one person to another, only those two tiles differ in
        // `selected` and are rebuilt.
        TileCache::Entry entry {
            chat, draft ? draft->text : std::nullopt, context.selectedId == chat->serverId, {}
        };
        const auto found = cache->entries.constFind(chat->serverId);
        // A member can change while the group's own handle stays the same, so an equal handle does
        // not prove a group's tile current.
        const bool groupLike = chat->isGroupExtended() || chat->type == ContactType::INVITE_GROUP;
        if (!groupLike && found != cache->entries.cend() && found->contact == chat
            && found->draft == entry.draft && found->selected == entry.selected)
            entry.tile = found->tile;
        else
            entry.tile = chatTileOf(*chat, context);
        tiles.push_back(entry.tile);
        kept.insert(chat->serverId, std::move(entry));
    }
    // Replacing the entries drops chats that left the list, and also those hidden by the search,
    // whose tiles are built again once they reappear.
    if (cache)
        cache->entries = std::move(kept);
    return tiles;
}

RowAvatars::RowAvatars(AppStore *store, QObject *owner, double size)
    : _store(store)
    , _owner(owner)
    , _size(size)
{
}

// The map holds QPointers, so destroying it does not delete the avatar connectors.
RowAvatars::~RowAvatars() = default;

namespace {

// Used both to create an avatar and to refresh it, so the two can be compared field by field.
ContactAvatarInputs avatarInputs(const ContactState &contact, const AppState &state, double size)
{
    ContactAvatarInputs inputs;
    inputs.contact = contact;
    inputs.size = size;
    inputs.onlineStatus = contact.onlineStatus;
    const Json avatarId = contact.getInfoOrDefault("avatarId");
    // An empty id counts as none and leaves the field at its default.
    if (avatarId.is_string() && !avatarId.get<std::string>().empty())
        inputs.avatarId = QString::fromStdString(avatarId.get<std::string>());
    if (contact.isGroupExtended()) {
        for (const ContactRef &member :
             buildContactsByIds(state.user, state.contactList.allContacts(), membersOf(contact)))
            inputs.members << *member;
        // A group the user has left gets no member type. Otherwise any role but OWNER and
        // MODERATOR counts as MEMBER.
        if (!isLeftGroup(contact, state.user.serverId)) {
            const QString role = memberTypeOf(contact, state.user.serverId);
            inputs.memberType = role == QLatin1String("OWNER") ? MemberType::OWNER
                : role == QLatin1String("MODERATOR")           ? MemberType::MODERATOR
                                                               : MemberType::MEMBER;
        }
    }
    return inputs;
}

} // namespace

// A kept avatar is returned without looking at the contact passed in; its inputs change only
// through refresh.
ContactAvatarState *RowAvatars::avatarOf(const ContactState &contact, const AppState &state)
{
    auto found = _avatars.find(contact.serverId);
    // The QPointer is null when the connector was destroyed elsewhere; a new one then takes its
    // place in the map.
    if (found != _avatars.end() && found->second)
        return found->second->avatar();
    auto *made = new ContactAvatarConnector(_store, optionalService<AppContextHolder>(),
                                            avatarInputs(contact, state, _size), _owner);
    // The avatar is handed to QML, whose engine may otherwise take ownership of a parentless
    // object returned from an invokable and garbage-collect it.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(made->avatar(), QQmlEngine::CppOwnership);
    _avatars[contact.serverId] = made;
    return made->avatar();
}

void RowAvatars::refresh(const AppState &state, const std::function<bool(const QString &)> &listed)
{
    for (auto it = _avatars.begin(); it != _avatars.end();) {
        const std::optional<ContactRef> contact
            = listed(it->first) ? state.contactList.findById(it->first) : std::nullopt;
        // Covers a contact no longer listed, one not found in the state, and a connector that is
        // already gone.
        if (!contact || !it->second) {
            if (it->second)
                it->second->deleteLater();
            // erase returns the next entry, so the loop advances only for entries it keeps.
            it = _avatars.erase(it);
            continue;
        }
        ContactAvatarInputs next = avatarInputs(**contact, state, _size);
        const ContactAvatarInputs &now = it->second->avatar()->inputs();
        // Avatar id and online status are derived from the contact and the size is fixed, so these
        // three comparisons cover all inputs. Unchanged avatars get no update.
        if (!(next.contact == now.contact) || next.members != now.members
            || next.memberType != now.memberType)
            it->second->avatar()->update(std::move(next));
        ++it;
    }
}

} // namespace vx
