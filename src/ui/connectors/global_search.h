#pragma once

#include "actions/messages/message_list_actions.h"
#include "router/navigator.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/media_grid.h"
#include "ui/connectors/search_results.h"
#include "ui/elements/contact_avatar.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace vx {

class RowAvatars;
class Throttler;
class Timer;

// What the global search asks of the program.
struct GlobalSearchInputs
{
    // SelectContactAction: the chat opened at the message.
    std::function<void(ContactState, std::optional<MessageState>)> selectContact;
    // LoadMessagesListAction.
    std::function<void(SearchFilter, MessagesCallback)> loadMessages;
    // LoadMediaContentAction for the grid's tiles.
    MediaGridState::MediaLoader loadMediaContent;
    // MarkContentExpiredAction.
    std::function<void(const MessageState &)> markContentExpired;
    std::shared_ptr<DownloadManager> downloads;
    // "/mediaViewer" on the window's navigator.
    std::function<void(QVariantMap)> openMediaViewer;
    std::function<void(QString)> toast;
    // Gives the chats list's search field the keyboard again.
    std::function<void()> focusListSearch;
    // The route's argument: ends the chats list's search.
    std::function<void()> onClose;
};

// The global search over the messages of every chat, for the text the chats list's search field
// keeps: four tabs (Messages, Media, Files, Links), each loaded from the database for the text it
// was last shown with, through one restarting 750 ms delay. Only the newest request gives rows:
// one replaced by a newer query, of any tab, or given after the screen went is dropped (a tab
// whose load was dropped that way loads again when it is shown). The shaping of a result (file
// names matched, rows made) runs off the event loop; rows change by row diffs.
class GlobalSearchState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the global search's connector")
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    // The Media tab shows the grid of every media file (its text is empty).
    Q_PROPERTY(bool gridShown READ gridShown NOTIFY pagesChanged)
    // Rows per tab (the grid's tiles for the Media tab while it shows the grid).
    Q_PROPERTY(QVariantList counts READ counts NOTIFY pagesChanged)
    Q_PROPERTY(QObject *messages READ messagesObject CONSTANT)
    Q_PROPERTY(QObject *media READ mediaObject CONSTANT)
    Q_PROPERTY(QObject *files READ filesObject CONSTANT)
    Q_PROPERTY(QObject *links READ linksObject CONSTANT)
    Q_PROPERTY(vx::MediaGridTiles *grid READ grid CONSTANT)
public:
    enum Tab { MessagesTab, MediaTab, FilesTab, LinksTab, TabCount };
    Q_ENUM(Tab)
    static constexpr std::chrono::milliseconds kLoadDelay { 750 };
    static constexpr std::chrono::milliseconds kFocusDelay { 50 };

    explicit GlobalSearchState(GlobalSearchInputs inputs, QObject *parent = nullptr);
    ~GlobalSearchState() override;

    // What the rows are drawn with: the own account, every contact, the language.
    void setContext(UserState user, ContactList contacts, QString language);
    // The common state's search text (the connector's rebuild): the current tab loads for it.
    void setSearchString(const QString &text);

    int currentTab() const { return _currentTab; }
    bool loading() const { return _loading; }
    QString searchText() const { return _filter.searchStr.value_or(QString()); }
    bool gridShown() const { return _filters[MediaTab].isStringEmpty(); }
    QVariantList counts() const;
    const SearchResultsModel &page(int tab) const { return *_pages[std::size_t(tab)]; }
    const SearchFilter &storedFilter(int tab) const { return _filters[std::size_t(tab)]; }
    MediaGridTiles *grid() const { return _grid; }

    QObject *messagesObject() const { return _pages[MessagesTab]; }
    QObject *mediaObject() const { return _pages[MediaTab]; }
    QObject *filesObject() const { return _pages[FilesTab]; }
    QObject *linksObject() const { return _pages[LinksTab]; }

    Q_INVOKABLE void selectTab(int index);
    // A tap on a result: a deleted chat's only tells so; else the chats list's search ends and
    // the chat opens at the message.
    Q_INVOKABLE void openResult(int tab, int row);

Q_SIGNALS:
    void currentTabChanged();
    void loadingChanged();
    void searchTextChanged();
    void pagesChanged();

private:
    void runLoader(int tab);
    void load(int tab, const SearchFilter &given);
    void setLoading(bool loading);
    // `typed`: the screen's filter when the load was asked for.
    void apply(quint64 request, int tab, QList<MessageState> messages, const SearchFilter &typed);
    // Drops the waiting or running request (its tab, unless `keptTab`, loads again when shown).
    void dropRequest(int keptTab);
    void setRows(int tab, std::vector<SearchResultRow> rows);
    void addMediaItems(const QList<std::pair<MediaFile, MessageState>> &files);
    void removeMediaOf(const MessageState &message);

    GlobalSearchInputs _inputs;
    SearchFilter _filter;
    std::array<SearchFilter, TabCount> _filters;
    std::array<SearchResultsModel *, TabCount> _pages {};
    MediaGridTiles *_grid = nullptr;
    QList<MediaItem> _mediaItems;
    std::shared_ptr<const SearchRowContext> _context;
    bool _loading = false;
    int _currentTab = MessagesTab;
    std::unique_ptr<Throttler> _throttler;
    std::unique_ptr<Timer> _focusTimer;
    // The newest request; results of any other are dropped.
    quint64 _request = 0;
    // The tab of the request that is waiting or running; -1: none.
    int _requestTab = -1;
};

struct GlobalSearchViewModel
{
    UserState user;
    ContactListState contactList;
    QString globalSearchString;
    QString language;

    // Only the text rebuilds the screen.
    bool operator==(const GlobalSearchViewModel &other) const
    {
        return globalSearchString == other.globalSearchString;
    }
};

// "/globalSearch" of the right panel: the global search over the store, for the text the chats
// list keeps in the common state. Popping its route ends the chats list's search.
class GlobalSearchConnector : public VX_CONNECTOR(GlobalSearchViewModel), public NavigatorObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(vx::GlobalSearchState *search READ search CONSTANT)
public:
    // The program's store callbacks, the window's navigator for the viewer, the toasts.
    static GlobalSearchInputs programInputs(AppStore *store, Navigator *root);

    GlobalSearchConnector(AppStore *store, GlobalSearchInputs inputs, Navigator *nested,
                          quint64 routeId, QObject *parent = nullptr);
    ~GlobalSearchConnector() override;

    GlobalSearchState *search() const { return _search; }
    // The avatar of a row's contact.
    Q_INVOKABLE vx::ContactAvatarState *avatarOf(const QString &serverId);

    void didPush(const Route &, const Route *) override { }
    void didPop(const Route &route, const Route *previous) override;
    void didRemove(const Route &, const Route *) override { }
    void didReplace(const Route *, const Route *) override { }

protected:
    GlobalSearchViewModel factory(const AppState &state) const override;

private:
    void build();

    GlobalSearchState *_search;
    std::function<void()> _onClose;
    QPointer<Navigator> _nested;
    quint64 _routeId = 0;
    std::unique_ptr<RowAvatars> _avatars;
};

} // namespace vx
