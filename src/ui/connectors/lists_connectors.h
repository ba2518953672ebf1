#pragma once

#include "model/wire/faq.h"
#include "redux/state/app_state.h"
#include "router/navigator.h"
#include "ui/connectors/call_connectors.h"
#include "ui/connectors/chat_tiles.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/contact_list_actions.h"
#include "ui/connectors/keyed_list_model.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/connectors/start_connectors.h"
#include "ui/elements/contact_avatar.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>

namespace vx {

class AppContextHolder;
class CallManager;
class ContactAvatarConnector;
class Throttler;

// The argument of "/globalSearch": the one callback that ends the search of the lists.
using GlobalSearchParams = QList<std::function<void()>>;

struct ChatTileTraits
{
    enum Role {
        ServerId = Qt::UserRole + 1,
        Title,
        Type,
        Logo,
        AvatarId,
        MemberType,
        Typing,
        TypingText,
        Prefix,
        Accent,
        Text,
        StateIcon,
        Pinned,
        Time,
        Counter,
        Muted,
        DeliveryIcon,
        DeliveryRead,
        Selected,
        Online,
    };
    static QString key(const ChatTile &tile) { return tile.serverId; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const ChatTile &tile, int role);
    static QList<int> changedRoles(const ChatTile &from, const ChatTile &to);
};
using ChatsListModel = KeyedListModel<ChatTile, ChatTileTraits>;

// One row of the contacts page: a letter bar or a contact.
struct ContactRow
{
    QString key;
    bool separator = false;
    QString letter;
    QString serverId;
    QString title;
    QString subtitle;
    QString avatarId;
    bool online = false;
    // A divider above the row: every contact that does not follow a letter bar.
    bool divider = false;

    bool operator==(const ContactRow &) const = default;
};
struct ContactRowTraits
{
    enum Role { Key = Qt::UserRole + 1, Separator, Letter, ServerId, Title, Subtitle, Divider };
    static QString key(const ContactRow &row) { return row.key; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const ContactRow &row, int role);
    static QList<int> changedRoles(const ContactRow &from, const ContactRow &to);
};
using ContactRowsModel = KeyedListModel<ContactRow, ContactRowTraits>;

// Whether the contacts page's rows of `contacts` are those of `before`: the same contacts in the
// same order, alike in all that a row shows.
bool sameRowInputs(const ContactList &contacts, const QList<ContactRef> &before);
// The rows of the contacts page for the contacts list and the search text.
std::vector<ContactRow> contactRowsOf(const ContactList &contacts, const QString &searchText);
// Tiles kept from the last build: a person's tile is made again only when its contact (by
// handle), its draft or its selection changed; group tiles name other contacts and are always
// made again. Another user, language or day drops them all.
struct TileCache
{
    struct Entry
    {
        ContactRef contact;
        std::optional<QString> draft;
        bool selected = false;
        ChatTile tile;
    };
    QString user;
    QString language;
    QDate day;
    QHash<QString, Entry> entries;
};

// What every chat tile of a state is made with besides its contact.
struct TileInputs
{
    TileContext context;
    bool showChannels = false;
    // The own account's ids, for the cache.
    QString userKey;
    QDate day;
};
TileInputs tileInputsOf(const AppState &state, bool conversationShown);

// The rows of the chats page: the chats list without the channels entry unless the settings show
// it, filtered by the search text.
std::vector<ChatTile> chatTilesOf(const AppState &state, const QString &searchText,
                                  bool conversationShown, TileCache *cache = nullptr);

// Avatars of list rows, made when a row is first drawn and kept while the contact is listed.
class RowAvatars
{
public:
    RowAvatars(AppStore *store, QObject *owner, double size);
    ~RowAvatars();
    ContactAvatarState *avatarOf(const ContactState &contact, const AppState &state);
    // New inputs for the kept avatars; those of contacts no longer listed go.
    void refresh(const AppState &state, const std::function<bool(const QString &)> &listed);

private:
    QPointer<AppStore> _store;
    QPointer<QObject> _owner;
    double _size;
    std::map<QString, QPointer<ContactAvatarConnector>> _avatars;
};

struct ChatsViewModel
{
    UserState user;
    ContactListState contactList;
    CommonState common;
    SettingsState settings;
    // The tiles show the drafts, so a draft alone changes what the panel shows.
    StateMap<DraftState> drafts;

    bool operator==(const ChatsViewModel &) const = default;
};

// The left panel: tabs Contacts, Chats and Settings, the search, the chat tiles and contact rows
// with their menus, the call and update tiles. The lists are models updated by row changes; the
// right pane's navigator follows the tabs and the taps.
class ChatsConnector : public VX_CONNECTOR(ChatsViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    // The models for ListViews (QAbstractItemModels; QObjects to QML's tools).
    Q_PROPERTY(QObject *chats READ chatsObject CONSTANT)
    Q_PROPERTY(QObject *contacts READ contactsObject CONSTANT)
    Q_PROPERTY(QStringList letters READ letters NOTIFY listsChanged)
    Q_PROPERTY(bool chatsEmpty READ chatsEmpty NOTIFY listsChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY searchChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchChanged)
    Q_PROPERTY(bool updateTileShown READ updateTileShown NOTIFY viewModelChanged)
    Q_PROPERTY(bool callbackTileShown READ callbackTileShown NOTIFY callsChanged)
    Q_PROPERTY(vx::CallStatusBarConnector *callBar READ callBar CONSTANT)
public:
    static constexpr int kSearchMaxLength = 50;
    static constexpr std::chrono::milliseconds kSearchDelay { 200 };

    ChatsConnector(AppStore *store, ContactListActions actions, Navigator *nested, Navigator *root,
                   std::shared_ptr<CallManager> calls, QObject *parent = nullptr);
    ~ChatsConnector() override;

    QAbstractItemModel *chats() const { return _chats; }
    QAbstractItemModel *contacts() const { return _contacts; }
    QObject *chatsObject() const { return _chats; }
    QObject *contactsObject() const { return _contacts; }
    const ChatsListModel &chatsModel() const { return *_chats; }
    const ContactRowsModel &contactsModel() const { return *_contacts; }
    QStringList letters() const;
    bool chatsEmpty() const { return _chats->rowCount() == 0; }
    int selectedTab() const { return _selectedTab; }
    bool searchMode() const { return _searchMode; }
    QString searchText() const { return _searchText; }
    bool updateTileShown() const;
    bool callbackTileShown() const;
    CallStatusBarConnector *callBar() const { return _callBar; }
    const ContactListActions &actions() const { return _actions; }

    // The navigation bar: steers the right pane, then shows the page.
    Q_INVOKABLE void selectTab(int index);
    // Search row.
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void stopSearch();
    Q_INVOKABLE void setSearchText(const QString &text);
    // Escape in the field: clears a text, else ends the search.
    Q_INVOKABLE void escapeSearch();

    Q_INVOKABLE void tapChat(const QString &serverId);
    Q_INVOKABLE void tapContact(const QString &serverId);
    // The menu of a row as groups of { icon, title, command }; empty: no menu.
    Q_INVOKABLE QVariantList menuOf(const QString &serverId, bool chatsPage) const;
    Q_INVOKABLE void runMenu(const QString &serverId, bool chatsPage, int command);
    // The row of the first contact under the letter item, or -1.
    Q_INVOKABLE int letterRow(int index) const;
    // Row `row` of the contacts page: whether it is a letter bar; its contact's server id ("" for
    // a bar or a row out of range).
    Q_INVOKABLE bool contactRowIsSeparator(int row) const;
    Q_INVOKABLE QString contactRowServerId(int row) const;
    Q_INVOKABLE vx::ContactAvatarState *avatarOf(const QString &serverId);

    Q_INVOKABLE void openSip();
    Q_INVOKABLE void openAddContact();
    Q_INVOKABLE void openGroupCreator();
    Q_INVOKABLE void showCallbackRequests();
    Q_INVOKABLE void dismissUpdate();

Q_SIGNALS:
    void listsChanged();
    void selectedTabChanged();
    void searchChanged();
    void callsChanged();
    // The open chat moved in the chats list to `row`: the list brings it into view.
    void keepInView(int row);
    // The search field asks for the focus (after a search opened) or gives it up.
    void searchFocusRequested(bool focus);

protected:
    ChatsViewModel factory(const AppState &state) const override;

private:
    void rebuildLists();
    // The store's changes of one turn of the event loop (a message is three of them) make one
    // build of the lists, at the end of the turn.
    void scheduleRebuild();
    std::optional<ContactRef> find(const QString &serverId) const;
    void openProfile(const ContactState &contact);
    void confirmDismiss(const ContactState &contact, bool chatsPage);
    void popToConversation();

    ContactListActions _actions;
    QPointer<Navigator> _nested;
    QPointer<Navigator> _root;
    std::shared_ptr<CallManager> _calls;
    int _callListener = -1;
    CallStatusBarConnector *_callBar = nullptr;
    ChatsListModel *_chats;
    ContactRowsModel *_contacts;
    QStringList _letters;
    std::unique_ptr<Throttler> _searchThrottler;
    std::unique_ptr<RowAvatars> _avatars;
    TileCache _tiles;
    int _selectedTab = 1;
    bool _searchMode = false;
    QString _searchText;
    std::optional<QString> _lastSelectedId;
    // What the chats page was last built from, so that a change of a few chats (a message
    // arriving) changes their rows in place instead of building every tile again.
    struct ChatSources
    {
        bool valid = false;
        QString userKey;
        QString language;
        QDate day;
        std::optional<QString> selectedId;
        bool showChannels = false;
        StateMap<DraftState> drafts;
        QList<ContactRef> chats;
    };
    ChatSources _sources;
    // The chats list's entries as the page shows them, before any search.
    static QList<ContactRef> shownChats(const AppState &state, bool showChannels);
    void rememberChatSources(const AppState &state, bool conversationShown);
    // The rows changed in place when the chats are those of the last build but for changed
    // contacts and at most one moved; false when a full build is needed.
    bool updateChatsInPlace(const AppState &state, bool conversationShown);
    // What the contacts page was last built from: rebuilt only when what its rows show changed.
    QList<ContactRef> _rowsSource;
    QString _rowsSearch;
    bool _rowsBuilt = false;
    bool _rebuildScheduled = false;
};

// One row of the black list and of the group creator's members.
struct PersonRow
{
    QString serverId;
    QString title;
    QString subtitle;
    QString avatarId;
    bool selected = false;

    bool operator==(const PersonRow &) const = default;
};
struct PersonRowTraits
{
    enum Role { ServerId = Qt::UserRole + 1, Title, Subtitle, AvatarId, Selected };
    static QString key(const PersonRow &row) { return row.serverId; }
    static QHash<int, QByteArray> roleNames();
    static QVariant data(const PersonRow &row, int role);
    static QList<int> changedRoles(const PersonRow &from, const PersonRow &to);
};
using PersonRowsModel = KeyedListModel<PersonRow, PersonRowTraits>;

// A blocked contact is chosen by its personal id, or its server id when it has none.
QString blockedIdOf(const ContactState &contact);

struct BlackListViewModel
{
    ContactListState contactList;
    bool operator==(const BlackListViewModel &) const = default;
};

// The blocked contacts: fetched again from the service when the dialog opens (blurred until
// then); rows are chosen by a click and unblocked together.
class BlackListConnector : public VX_CONNECTOR(BlackListViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QObject *blocked READ blockedObject CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool unblocking READ unblocking NOTIFY stateChanged)
    Q_PROPERTY(bool canUnblock READ canUnblock NOTIFY stateChanged)
public:
    using Refresh = std::function<void(std::function<void()> onComplete)>;

    // `refresh`: none dispatches UpdateBlockedContactListAction with the avatars.
    BlackListConnector(AppStore *store, ContactListActions actions, Refresh refresh = {},
                       QObject *parent = nullptr);

    QAbstractItemModel *blocked() const { return _rows; }
    QObject *blockedObject() const { return _rows; }
    const PersonRowsModel &rows() const { return *_rows; }
    bool loading() const { return _loading; }
    bool unblocking() const { return _unblocking; }
    bool canUnblock() const { return !_selected.isEmpty() && !_unblocking; }
    const ContactListActions &actions() const { return _actions; }

    Q_INVOKABLE void toggle(const QString &id);
    Q_INVOKABLE void unblock();
    Q_INVOKABLE vx::ContactAvatarState *avatarOf(const QString &id);

Q_SIGNALS:
    void stateChanged();

protected:
    BlackListViewModel factory(const AppState &state) const override;

private:
    void rebuild();

    ContactListActions _actions;
    PersonRowsModel *_rows;
    QSet<QString> _selected;
    bool _loading = true;
    bool _unblocking = false;
    std::unique_ptr<RowAvatars> _avatars;
};

// Opens the black list as a dialog over the window, on the program's store.
void openBlackList(AppStore *store);

struct GroupCreatorViewModel
{
    UserState user;
    // The PERSON entries of the contacts list, in its order.
    QList<ContactRef> persons;
    bool sortByActivity = false;
    bool operator==(const GroupCreatorViewModel &) const = default;
};

// The data and the two calls of the group creator: the persons to choose from, the sort setting
// and the creation.
class GroupCreatorConnector : public VX_CONNECTOR(GroupCreatorViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
public:
    explicit GroupCreatorConnector(AppStore *store, QObject *parent = nullptr);

    // UpdateSettingsAction with its key's pre-step.
    void saveSetting(const QString &key, const Json &value);
    // CreateGroupAction with the members `ids`.
    void create(const QString &alias, const QStringList &ids,
                const std::optional<QByteArray> &avatarData);

protected:
    GroupCreatorViewModel factory(const AppState &state) const override;
};

// The help screen: the service's questions by priority in the user's language, one open at a
// time. A failed load shows an empty list.
class FaqConnector : public VX_CONNECTOR(EmptyViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool loaded READ loaded NOTIFY itemsChanged)
    // Per question: { question, answer }.
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int expandedIndex READ expandedIndex NOTIFY expandedChanged)
    Q_PROPERTY(vx::CallStatusBarConnector *callBar READ callBar CONSTANT)
public:
    // None: the load failed.
    using Loader = std::function<QCoro::Task<std::optional<QList<FAQuestion>>>()>;

    // `loader`: none asks FAQHttpApi. `language`: the setting "language".
    FaqConnector(AppStore *store, Loader loader, QString language,
                 std::shared_ptr<CallManager> calls, QObject *parent = nullptr);

    bool loaded() const { return _loaded; }
    QVariantList items() const;
    int expandedIndex() const { return _expanded; }
    CallStatusBarConnector *callBar() const { return _callBar; }
    const QList<FAQuestion> &questions() const { return _questions; }

    // Opens that question and closes another, or closes it when it is the open one.
    Q_INVOKABLE void toggle(int index);

Q_SIGNALS:
    void itemsChanged();
    void expandedChanged();

protected:
    EmptyViewModel factory(const AppState &) const override { return {}; }

private:
    QCoro::Task<> load(Loader loader);

    QString _language;
    QList<FAQuestion> _questions;
    bool _loaded = false;
    int _expanded = -1;
    CallStatusBarConnector *_callBar = nullptr;
};

// What the lists' files share.
namespace lists_detail {

bool settingOn(const SettingsState &settings, const QString &key);
// A page of the Vantrelux.Lists module.
QUrl listsPage(const char *file);

} // namespace lists_detail

} // namespace vx
