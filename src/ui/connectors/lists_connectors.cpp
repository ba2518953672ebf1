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
#include "ui/connectors/contact_selector_connectors.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/elements/contact_rows.h"
#include "utils/clock.h"
#include "utils/throttler.h"

#include <QQmlEngine>

namespace vx {

namespace {

const QString kConversation = QStringLiteral("/conversation");
const QString kIdleScreen = QStringLiteral("/idleScreen");

template<typename Row, typename Member>
void compareRole(QList<int> &roles, const Row &a, const Row &b, Member member, int role)
{
    if (a.*member != b.*member)
        roles << role;
}

QUrl listsPage(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Lists/") + QLatin1String(file));
}

bool settingOn(const SettingsState &settings, const QString &key)
{
    return settings.getValue<bool>(key, false).value_or(false);
}

} // namespace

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

QList<int> ContactRowTraits::changedRoles(const ContactRow &a, const ContactRow &b)
{
    QList<int> roles;
    compareRole(roles, a, b, &ContactRow::letter, Letter);
    compareRole(roles, a, b, &ContactRow::title, Title);
    compareRole(roles, a, b, &ContactRow::subtitle, Subtitle);
    compareRole(roles, a, b, &ContactRow::divider, Divider);
    if (a.avatarId != b.avatarId || a.online != b.online)
        roles << Title;
    return roles;
}

bool sameRowInputs(const ContactList &contacts, const QList<ContactRef> &before)
{
    if (contacts.size() != before.size())
        return false;
    qsizetype i = 0;
    for (const ContactRef &ref : contacts) {
        const ContactState &a = *ref;
        const ContactState &b = *before[i++];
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

std::vector<ContactRow> contactRowsOf(const ContactList &contacts, const QString &searchText)
{
    const SeparatedContacts separated = separateContacts(contacts);
    const QString search = searchText.toLower();
    std::vector<ContactRow> rows;
    QSet<QString> usedKeys;
    for (const SeparatedEntry &entry : separated.entries) {
        ContactRow row;
        if (entry.isSeparator()) {
            if (!search.isEmpty() && !entry.letter.toLower().contains(search))
                continue;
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
            row.avatarId = contact.getInfoOrDefault("avatarId").is_string()
                ? QString::fromStdString(contact.getInfoOrDefault("avatarId").get<std::string>())
                : QString();
            row.online = contact.onlineStatus == OnlineStatusType::ONLINE;
            row.divider = rows.empty() || !rows.back().separator;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TileInputs tileInputsOf(const AppState &state, bool conversationShown)
{
    const ContactListState &list = state.contactList;
    TileInputs in;
    in.showChannels = settingOn(state.settings, QStringLiteral("showChannelMetaContact"))
        && !settingOn(state.settings, QStringLiteral("useParentControlCode"));
    in.context.allContacts = &list.allContacts();
    in.context.user = state.user;
    in.context.drafts = &state.drafts;
    if (conversationShown && list.selectedContact)
        in.context.selectedId = (*list.selectedContact)->serverId;
    in.context.language
        = state.settings.getValue<QString>(QStringLiteral("language")).value_or(QString());
    in.userKey = state.user.serverId + QLatin1Char('/') + state.user.personalId.value_or(QString());
    in.day = Clock::instance().now().date();
    return in;
}

std::vector<ChatTile> chatTilesOf(const AppState &state, const QString &searchText,
                                  bool conversationShown, TileCache *cache)
{
    const ContactListState &list = state.contactList;
    const TileInputs in = tileInputsOf(state, conversationShown);
    const TileContext &context = in.context;
    const bool showChannels = in.showChannels;
    const QDate today = in.day;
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
    QHash<QString, TileCache::Entry> kept;
    kept.reserve(list.chats.size());
    for (const ContactRef &chat : list.chats) {
        if (!showChannels && chat->serverId == QLatin1String(ContactListState::kChannelMetaContact))
            continue;
        if (!passesSearch(chat->alias, searchText) || seen.contains(chat->serverId))
            continue;
        seen.insert(chat->serverId);
        if (!cache) {
            tiles.push_back(chatTileOf(*chat, context));
            continue;
        }
        const DraftState *draft = state.drafts.find(chat->serverId);
        TileCache::Entry entry {
            chat, draft ? draft->text : std::nullopt, context.selectedId == chat->serverId, {}
        };
        const auto found = cache->entries.constFind(chat->serverId);
        const bool groupLike = chat->isGroupExtended() || chat->type == ContactType::INVITE_GROUP;
        if (!groupLike && found != cache->entries.cend() && found->contact == chat
            && found->draft == entry.draft && found->selected == entry.selected)
            entry.tile = found->tile;
        else
            entry.tile = chatTileOf(*chat, context);
        tiles.push_back(entry.tile);
        kept.insert(chat->serverId, std::move(entry));
    }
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

RowAvatars::~RowAvatars() = default;

namespace {

ContactAvatarInputs avatarInputs(const ContactState &contact, const AppState &state, double size)
{
    ContactAvatarInputs inputs;
    inputs.contact = contact;
    inputs.size = size;
    inputs.onlineStatus = contact.onlineStatus;
    const Json avatarId = contact.getInfoOrDefault("avatarId");
    if (avatarId.is_string() && !avatarId.get<std::string>().empty())
        inputs.avatarId = QString::fromStdString(avatarId.get<std::string>());
    if (contact.isGroupExtended()) {
        for (const ContactRef &member :
             buildContactsByIds(state.user, state.contactList.allContacts(), membersOf(contact)))
            inputs.members << *member;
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

ContactAvatarState *RowAvatars::avatarOf(const ContactState &contact, const AppState &state)
{
    auto found = _avatars.find(contact.serverId);
    if (found != _avatars.end() && found->second)
        return found->second->avatar();
    auto *made = new ContactAvatarConnector(_store, optionalService<AppContextHolder>(),
                                            avatarInputs(contact, state, _size), _owner);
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
        if (!contact || !it->second) {
            if (it->second)
                it->second->deleteLater();
            it = _avatars.erase(it);
            continue;
        }
        ContactAvatarInputs next = avatarInputs(**contact, state, _size);
        const ContactAvatarInputs &now = it->second->avatar()->inputs();
        if (!(next.contact == now.contact) || next.members != now.members
            || next.memberType != now.memberType)
            it->second->avatar()->update(std::move(next));
        ++it;
    }
}

ChatsConnector::ChatsConnector(AppStore *store, ContactListActions actions, Navigator *nested,
                               Navigator *root, std::shared_ptr<CallManager> calls, QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _nested(nested)
    , _root(root)
    , _calls(std::move(calls))
    , _chats(new ChatsListModel(this))
    , _contacts(new ContactRowsModel(this))
    , _searchThrottler(std::make_unique<Throttler>(kSearchDelay))
    , _avatars(std::make_unique<RowAvatars>(store, this, 50))
{
    _callBar = new CallStatusBarConnector(store, _calls, this);
    if (_calls)
        _callListener = _calls->state().addListener([this] { Q_EMIT callsChanged(); });
    if (_nested)
        connect(_nested, &Navigator::changed, this, &ChatsConnector::rebuildLists);
    connect(this, &ConnectorBase::viewModelChanged, this, &ChatsConnector::rebuildLists);
    connectToStore();
    _selectedTab = viewModel().contactList.contacts.size() == 0 ? 0 : 1;
    if (auto context = optionalService<AppContextHolder>()) {
        SearchContext &search = context->searchContext();
        search.listSearchFocusNode = this;
        QPointer<ChatsConnector> self(this);
        search.openListSearch = [self] {
            if (self)
                self->openSearch();
        };
    }
}

ChatsConnector::~ChatsConnector()
{
    if (_calls && _callListener >= 0)
        _calls->state().removeListener(_callListener);
    if (auto context = optionalService<AppContextHolder>()) {
        SearchContext &search = context->searchContext();
        if (search.listSearchFocusNode == this) {
            search.listSearchFocusNode = nullptr;
            search.openListSearch = {};
        }
    }
}

ChatsViewModel ChatsConnector::factory(const AppState &state) const
{
    return { state.user, state.contactList, state.common, state.settings, state.drafts };
}

QStringList ChatsConnector::letters() const
{
    return _searchText.isEmpty() ? _letters : QStringList();
}

bool ChatsConnector::updateTileShown() const
{
    return viewModel().common.isUpdateReady && !viewModel().common.dismissUpdates;
}

bool ChatsConnector::callbackTileShown() const
{
    return _calls && _calls->state().hasCallbackRequests();
}

void ChatsConnector::rebuildLists()
{
    if (!store())
        return;
    const AppState &state = store()->state();
    const bool conversationShown = _nested && _nested->isCurrent(kConversation);
    const std::optional<QString> selected = state.contactList.selectedContact
        ? std::optional<QString>((*state.contactList.selectedContact)->serverId)
        : std::nullopt;
    const int before = selected ? _chats->indexOf(*selected) : -1;
    if (!updateChatsInPlace(state, conversationShown)) {
        _chats->update(chatTilesOf(state, _searchText, conversationShown, &_tiles));
        rememberChatSources(state, conversationShown);
    }
    const ContactList &contacts = state.contactList.contacts;
    if (!_rowsBuilt || _rowsSearch != _searchText || !sameRowInputs(contacts, _rowsSource)) {
        _contacts->update(contactRowsOf(contacts, _searchText));
        _letters.clear();
        for (const SeparatorItem &item : separateContacts(contacts).separators)
            _letters << item.letter;
        _rowsSource = contacts.toList();
        _rowsSearch = _searchText;
        _rowsBuilt = true;
    }
    // The open chat moved (a message lifted it): the list keeps it in view, counted in rows.
    if (_selectedTab == 1 && selected && selected == _lastSelectedId) {
        const int after = _chats->indexOf(*selected);
        if (after >= 0 && after != before)
            Q_EMIT keepInView(after);
    }
    _lastSelectedId = selected;
    _avatars->refresh(state, [this](const QString &id) {
        return _chats->indexOf(id) >= 0 || _contacts->indexOf(id) >= 0;
    });
    Q_EMIT listsChanged();
}

QList<ContactRef> ChatsConnector::shownChats(const AppState &state, bool showChannels)
{
    QList<ContactRef> shown;
    shown.reserve(state.contactList.chats.size());
    for (const ContactRef &chat : state.contactList.chats)
        if (showChannels || chat->serverId != QLatin1String(ContactListState::kChannelMetaContact))
            shown << chat;
    return shown;
}

void ChatsConnector::rememberChatSources(const AppState &state, bool conversationShown)
{
    const TileInputs in = tileInputsOf(state, conversationShown);
    _sources.valid = _searchText.isEmpty();
    _sources.userKey = in.userKey;
    _sources.language = in.context.language;
    _sources.day = in.day;
    _sources.selectedId = in.context.selectedId;
    _sources.showChannels = in.showChannels;
    _sources.drafts = state.drafts;
    _sources.chats = shownChats(state, in.showChannels);
}

bool ChatsConnector::updateChatsInPlace(const AppState &state, bool conversationShown)
{
    // Only what the last full build showed, with nothing searched, can be changed in place.
    if (!_sources.valid || !_searchText.isEmpty())
        return false;
    const TileInputs in = tileInputsOf(state, conversationShown);
    if (in.userKey != _sources.userKey || in.context.language != _sources.language
        || in.day != _sources.day || in.context.selectedId != _sources.selectedId
        || in.showChannels != _sources.showChannels || !(state.drafts == _sources.drafts))
        return false;
    QList<ContactRef> next = shownChats(state, in.showChannels);
    if (next.size() != _chats->rowCount())
        return false;
    const auto idOf = [](const ContactRef &chat) {
        return chat->serverId;
    };
    const std::optional<std::pair<int, int>> move = singleMove(_sources.chats, next, idOf, idOf);
    if (!move)
        return false;
    const auto [from, to] = *move;
    _chats->moveRow(from, to);
    // Where the entry now at `i` stood before the move.
    const auto formerIndex = [from = from, to = to](qsizetype i) -> qsizetype {
        if (from == to)
            return i;
        if (i == to)
            return from;
        if (from < to && i >= from && i < to)
            return i + 1;
        if (to < from && i > to && i <= from)
            return i - 1;
        return i;
    };
    // A tile is made again when its contact changed; group tiles name other contacts and are
    // always made again.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const ContactState &chat = *next[i];
        const bool groupLike = chat.isGroupExtended() || chat.type == ContactType::INVITE_GROUP;
        if (groupLike || &chat != &*_sources.chats[formerIndex(i)])
            _chats->setRow(int(i), chatTileOf(chat, in.context));
    }
    _sources.chats = std::move(next);
    return true;
}

std::optional<ContactRef> ChatsConnector::find(const QString &serverId) const
{
    if (!store())
        return std::nullopt;
    const ContactListState &list = store()->state().contactList;
    const qsizetype at = indexOfContact(list.allContacts(), serverId);
    if (at >= 0)
        return list.allContacts()[at];
    return std::nullopt;
}

void ChatsConnector::popToConversation()
{
    if (!_nested)
        return;
    while (_nested->depth() > 1 && _nested->top() && _nested->top()->name != kConversation
           && _nested->top()->name != kIdleScreen)
        _nested->pop();
}

void ChatsConnector::selectTab(int index)
{
    if (index < 0 || index > 2)
        return;
    if (index == 2) {
        // The settings opener: the first page of the settings unless it is shown already.
        const QString key = QStringLiteral("advancedSettings");
        if (_nested && !_nested->isCurrent(QStringLiteral("/settings"))) {
            _nested->pushNamed(QStringLiteral("/settings"), SettingsParams { .key = key });
        }
    } else {
        popToConversation();
        Q_EMIT searchFocusRequested(false);
    }
    if (index != _selectedTab) {
        _selectedTab = index;
        Q_EMIT selectedTabChanged();
        // Every change of the tab ends the search.
        stopSearch();
        rebuildLists();
    }
}

void ChatsConnector::openSearch()
{
    if (!_searchMode) {
        _searchMode = true;
        Q_EMIT searchChanged();
    }
    if (_nested && !_nested->isCurrent(QStringLiteral("/globalSearch"))) {
        QPointer<ChatsConnector> self(this);
        GlobalSearchParams params { [self] {
            if (self)
                self->stopSearch();
        } };
        _nested->pushNamed(QStringLiteral("/globalSearch"), params);
    }
    Q_EMIT searchFocusRequested(true);
}

void ChatsConnector::stopSearch()
{
    const bool changed = _searchMode;
    _searchMode = false;
    setSearchText(QString());
    if (changed)
        Q_EMIT searchChanged();
    Q_EMIT searchFocusRequested(false);
}

void ChatsConnector::setSearchText(const QString &text)
{
    const QString next = text.left(kSearchMaxLength).toLower();
    if (next == _searchText)
        return;
    _searchText = next;
    Q_EMIT searchChanged();
    rebuildLists();
    QPointer<AppStore> target = store();
    _searchThrottler->waitAndRun([target, next] {
        if (target)
            target->dispatch(SetGlobalSearchString({ .text = next }));
    });
}

void ChatsConnector::escapeSearch()
{
    if (!_searchText.isEmpty())
        setSearchText(QString());
    else
        stopSearch();
}

void ChatsConnector::tapChat(const QString &serverId)
{
    const std::optional<ContactRef> contact = find(serverId);
    if (!contact)
        return;
    switch (tapEffectOf(**contact)) {
    case TapEffect::OpenProfile:
        openProfile(**contact);
        break;
    case TapEffect::SelectChat:
        if (_actions.selectContact)
            _actions.selectContact(**contact, std::nullopt);
        stopSearch();
        break;
    case TapEffect::OpenChannels:
        if (_nested)
            _nested->pushNamed(QStringLiteral("/channelList"));
        break;
    case TapEffect::Nothing:
        break;
    }
}

void ChatsConnector::tapContact(const QString &serverId)
{
    // A dialog above the split view closes first.
    if (_root)
        _root->popUntil(QStringLiteral("/splitView"));
    tapChat(serverId);
}

void ChatsConnector::openProfile(const ContactState &contact)
{
    if (!_nested)
        return;
    popToConversation();
    _nested->pushNamed(contact.isGroupExtended() ? QStringLiteral("/groupProfile")
                                                 : QStringLiteral("/contactProfile"),
                       ProfileParams { contact, {} });
}

QVariantList ChatsConnector::menuOf(const QString &serverId, bool chatsPage) const
{
    const std::optional<ContactRef> contact = find(serverId);
    if (!contact)
        return {};
    const ContactMenu menu = contactMenuOf(**contact, chatsPage, viewModel().user.serverId);
    const auto entry = [](const MenuEntry &e) {
        return QVariantMap { { QStringLiteral("icon"), e.icon },
                             { QStringLiteral("title"), e.title },
                             { QStringLiteral("command"), int(e.command) } };
    };
    QVariantList groups;
    if (!menu.primary.isEmpty()) {
        QVariantList primary;
        for (const MenuEntry &e : menu.primary)
            primary << entry(e);
        groups << QVariant(primary);
    }
    if (menu.secondary)
        groups << QVariant(QVariantList { entry(*menu.secondary) });
    return groups;
}

void ChatsConnector::runMenu(const QString &serverId, bool chatsPage, int command)
{
    const std::optional<ContactRef> found = find(serverId);
    if (!found)
        return;
    const ContactState contact = **found;
    const ContactListActions::Contacts alone { contact };
    switch (MenuCommand(command)) {
    case MenuCommand::Mark:
        if (_actions.toggleContactMark)
            _actions.toggleContactMark(contact);
        break;
    case MenuCommand::Read:
        if (_actions.confirmReadMessage)
            _actions.confirmReadMessage(contact);
        break;
    case MenuCommand::Pin:
    case MenuCommand::Unpin:
        if (_actions.togglePinChats)
            _actions.togglePinChats(alone);
        break;
    case MenuCommand::Share: {
        // The contact's link: its personal id, else its server id.
        ContactSelectorConnector::Params params;
        params.kind = ContactSelectorConnector::Kind::SendLink;
        params.sendLink.contactIds
            = QStringList { contact.personalId && !contact.personalId->isEmpty()
                                ? *contact.personalId
                                : contact.serverId };
        openContactSelector(store(), std::move(params));
        break;
    }
    case MenuCommand::Profile:
        openProfile(contact);
        break;
    case MenuCommand::Accept:
        if (_actions.acceptInvites)
            _actions.acceptInvites(alone, {});
        break;
    case MenuCommand::Clear:
    case MenuCommand::Remove:
    case MenuCommand::RemoveGroup:
    case MenuCommand::Leave:
        confirmDismiss(contact, chatsPage);
        break;
    case MenuCommand::Reject:
        if (contact.type == ContactType::INVITE_RECEIVED) {
            showDialogWithState(listsPage("BlockInviteDialog.qml"),
                                new BlockInviteDialogState(_actions, contact),
                                QStringLiteral("blockState"));
        } else if (_actions.rejectInvites) {
            _actions.rejectInvites(alone, {});
        }
        break;
    }
}

void ChatsConnector::confirmDismiss(const ContactState &contact, bool chatsPage)
{
    const ContactMenu menu = contactMenuOf(contact, chatsPage, viewModel().user.serverId);
    if (!menu.secondary)
        return;
    QString caption;
    if (menu.secondary->command == MenuCommand::Clear)
        caption = S::clearButton();
    else if (menu.secondary->command == MenuCommand::RemoveGroup)
        caption = S::removeButton();
    else if (menu.secondary->command == MenuCommand::Leave)
        caption = S::leaveButton();
    const QList<DismissStep> steps = menu.secondary->command == MenuCommand::Leave
        ? QList<DismissStep> { DismissStep::LeaveGroup }
        : dismissStepsOf(contact, chatsPage);
    const ContactListActions actions = _actions;
    auto *state = new ConfirmationDialogState(
        confirmationTextOf(contact, chatsPage, viewModel().user.serverId), QString(), caption, 3,
        [actions, contact, steps](std::function<void()> done) {
            const ContactListActions::Contacts alone { contact };
            for (DismissStep step : steps) {
                if (step == DismissStep::ClearChatHistory && actions.clearChatHistory)
                    actions.clearChatHistory(alone, std::nullopt);
                else if (step == DismissStep::Delete && actions.deleteContacts)
                    actions.deleteContacts(alone, std::nullopt);
                else if (step == DismissStep::LeaveGroup && actions.leaveGroups)
                    actions.leaveGroups(alone, std::nullopt, false);
            }
            done();
        });
    auto *dialogs = DialogService::instance();
    if (!dialogs) {
        state->deleteLater();
        return;
    }
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    [](DialogService *service, ConfirmationDialogState *held) -> QCoro::Task<> {
        QPointer<ConfirmationDialogState> kept(held);
        co_await service->showVxDialog(confirmationRequest(held));
        if (kept)
            kept->deleteLater();
    }(dialogs, state);
}

int ChatsConnector::letterRow(int index) const
{
    if (!store() || index < 0 || index >= _letters.size())
        return -1;
    const QString key = QStringLiteral("null:") + _letters[index];
    const int at = _contacts->indexOf(key);
    return at < 0 ? -1 : at + 1;
}

bool ChatsConnector::contactRowIsSeparator(int row) const
{
    const auto &rows = _contacts->rows();
    return row >= 0 && std::size_t(row) < rows.size() && rows[std::size_t(row)].separator;
}

QString ChatsConnector::contactRowServerId(int row) const
{
    const auto &rows = _contacts->rows();
    if (row < 0 || std::size_t(row) >= rows.size() || rows[std::size_t(row)].separator)
        return {};
    return rows[std::size_t(row)].serverId;
}

ContactAvatarState *ChatsConnector::avatarOf(const QString &serverId)
{
    const std::optional<ContactRef> contact = find(serverId);
    if (!contact || !store())
        return nullptr;
    return _avatars->avatarOf(**contact, store()->state());
}

void ChatsConnector::openSip()
{
    if (_root)
        _root->pushNamed(QStringLiteral("/sipMainScreen"));
}

void ChatsConnector::openAddContact()
{
    showDialogWithState(listsPage("AddContactDialog.qml"),
                        new AddContactDialogState(_actions, _nested),
                        QStringLiteral("dialogState"));
}

void ChatsConnector::openGroupCreator()
{
    showDialogWithState(listsPage("GroupCreator.qml"), new GroupCreatorConnector(store()),
                        QStringLiteral("connector"));
}

void ChatsConnector::showCallbackRequests()
{
    if (store())
        store()->dispatch(ShowCallbackRequestsAction());
}

void ChatsConnector::dismissUpdate()
{
    if (store())
        store()->dispatch(DismissUpdateReady());
}

QHash<int, QByteArray> PersonRowTraits::roleNames()
{
    return { { ServerId, "serverId" },
             { Title, "title" },
             { Subtitle, "subtitle" },
             { AvatarId, "avatarId" },
             { Selected, "selected" } };
}

QVariant PersonRowTraits::data(const PersonRow &row, int role)
{
    switch (role) {
    case ServerId:
        return row.serverId;
    case Title:
        return row.title;
    case Subtitle:
        return row.subtitle;
    case AvatarId:
        return row.avatarId;
    case Selected:
        return row.selected;
    default:
        return {};
    }
}

QList<int> PersonRowTraits::changedRoles(const PersonRow &a, const PersonRow &b)
{
    QList<int> roles;
    compareRole(roles, a, b, &PersonRow::title, Title);
    compareRole(roles, a, b, &PersonRow::subtitle, Subtitle);
    compareRole(roles, a, b, &PersonRow::avatarId, AvatarId);
    compareRole(roles, a, b, &PersonRow::selected, Selected);
    return roles;
}

QString blockedIdOf(const ContactState &contact)
{
    return contact.personalId && !contact.personalId->isEmpty() ? *contact.personalId
                                                                : contact.serverId;
}

BlackListConnector::BlackListConnector(AppStore *store, ContactListActions actions, Refresh refresh,
                                       QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _rows(new PersonRowsModel(this))
    , _avatars(std::make_unique<RowAvatars>(store, this, 50))
{
    connect(this, &ConnectorBase::viewModelChanged, this, &BlackListConnector::rebuild);
    connectToStore();
    rebuild();
    if (!refresh) {
        QPointer<AppStore> target = store;
        refresh = [target](std::function<void()> onComplete) {
            if (target)
                target->dispatch(UpdateBlockedContactListAction(
                    { .loadAvatars = true, .onComplete = std::move(onComplete) }));
        };
    }
    QPointer<BlackListConnector> self(this);
    refresh([self] {
        if (!self)
            return;
        self->_loading = false;
        Q_EMIT self->stateChanged();
    });
}

BlackListViewModel BlackListConnector::factory(const AppState &state) const
{
    return { state.contactList };
}

void BlackListConnector::rebuild()
{
    std::vector<PersonRow> rows;
    QSet<QString> listed;
    for (const ContactRef &contact : viewModel().contactList.blocked) {
        PersonRow row;
        row.serverId = blockedIdOf(*contact);
        if (listed.contains(row.serverId))
            continue;
        listed.insert(row.serverId);
        row.title = contact->alias;
        row.subtitle = blockedIdOf(*contact);
        const Json avatarId = contact->getInfoOrDefault("avatarId");
        row.avatarId = avatarId.is_string() ? QString::fromStdString(avatarId.get<std::string>())
                                            : QString();
        row.selected = _selected.contains(row.serverId);
        rows.push_back(std::move(row));
    }
    _rows->update(std::move(rows));
}

void BlackListConnector::toggle(const QString &id)
{
    if (_unblocking || _rows->indexOf(id) < 0)
        return;
    if (!_selected.remove(id))
        _selected.insert(id);
    rebuild();
    Q_EMIT stateChanged();
}

void BlackListConnector::unblock()
{
    if (!canUnblock() || !_actions.toggleBlock)
        return;
    _unblocking = true;
    Q_EMIT stateChanged();
    ContactListActions::Contacts chosen;
    for (const ContactRef &contact : viewModel().contactList.blocked)
        if (_selected.contains(blockedIdOf(*contact)))
            chosen << *contact;
    QPointer<BlackListConnector> self(this);
    _actions.toggleBlock(chosen, [self] {
        if (!self)
            return;
        self->_unblocking = false;
        self->_selected.clear();
        self->rebuild();
        Q_EMIT self->stateChanged();
    });
}

ContactAvatarState *BlackListConnector::avatarOf(const QString &id)
{
    if (!store())
        return nullptr;
    for (const ContactRef &contact : viewModel().contactList.blocked)
        if (blockedIdOf(*contact) == id)
            return _avatars->avatarOf(*contact, store()->state());
    return nullptr;
}

void openBlackList(AppStore *store)
{
    if (!store)
        return;
    showDialogWithState(
        listsPage("BlackList.qml"),
        new BlackListConnector(store, connectBlackListActions(ActionDispatch<AppStore>(store))),
        QStringLiteral("connector"));
}

GroupCreatorConnector::GroupCreatorConnector(AppStore *store, QObject *parent)
    : Connector(store, parent)
{
    connectToStore();
}

GroupCreatorViewModel GroupCreatorConnector::factory(const AppState &state) const
{
    GroupCreatorViewModel model;
    model.user = state.user;
    for (const ContactRef &contact : state.contactList.contacts)
        if (contact->type == ContactType::PERSON)
            model.persons << contact;
    model.sortByActivity = settingOn(state.settings, QStringLiteral("_sortContactsByActivity"));
    return model;
}

void GroupCreatorConnector::saveSetting(const QString &key, const Json &value)
{
    if (store())
        store()->dispatch(UpdateSettingsAction({ .key = key, .value = value }));
}

void GroupCreatorConnector::create(const QString &alias, const QStringList &ids,
                                   const std::optional<QByteArray> &avatarData)
{
    if (!store())
        return;
    CreateGroupAction action;
    action.alias = alias;
    action.avatar = avatarData;
    action.members = ids;
    store()->dispatch(std::move(action));
}

namespace {

QCoro::Task<std::optional<QList<FAQuestion>>> questionsFromService()
{
    auto result = std::make_shared<std::optional<QList<FAQuestion>>>();
    FailureCallback onFailure = [](std::exception_ptr error, const QStringList &stack) {
        if (ServiceRegistry::instance().isReady<LoggerFactory>())
            ServiceRegistry::instance()
                .get<LoggerFactory>()
                ->getLogger(Module::COMMON)
                ->e(QStringLiteral("Load FAQ data error"), LogError(error), stack);
    };
    SuccessCallback<QList<FAQuestion>> onSuccess = [result](QList<FAQuestion> questions) {
        *result = std::move(questions);
    };
    // Started in a statement of its own: no lambda inside the await.
    QCoro::Task<> loading = FAQHttpApi::getQuestions(std::move(onFailure), std::move(onSuccess));
    co_await std::move(loading);
    co_return *result;
}

} // namespace

FaqConnector::FaqConnector(AppStore *store, Loader loader, QString language,
                           std::shared_ptr<CallManager> calls, QObject *parent)
    : Connector(store, parent)
    , _language(std::move(language))
{
    _callBar = new CallStatusBarConnector(store, std::move(calls), this);
    connectToStore();
    load(loader ? std::move(loader) : Loader(&questionsFromService));
}

QCoro::Task<> FaqConnector::load(Loader loader)
{
    QPointer<FaqConnector> self(this);
    std::optional<QList<FAQuestion>> questions;
    try {
        questions = co_await loader();
    } catch (const std::exception &e) {
        logCommon(LogLevel::error,
                  QStringLiteral("Load FAQ data error: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    _questions = questions.value_or(QList<FAQuestion>());
    std::stable_sort(_questions.begin(), _questions.end());
    _loaded = true;
    Q_EMIT itemsChanged();
}

QVariantList FaqConnector::items() const
{
    QVariantList items;
    for (const FAQuestion &question : _questions)
        items << QVariantMap { { QStringLiteral("question"), question.getQuestionText(_language) },
                               { QStringLiteral("answer"), question.getAnswerText(_language) } };
    return items;
}

void FaqConnector::toggle(int index)
{
    if (index < 0 || index >= _questions.size())
        return;
    _expanded = _expanded == index ? -1 : index;
    Q_EMIT expandedChanged();
}

} // namespace vx
