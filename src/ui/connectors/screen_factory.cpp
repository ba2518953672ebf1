/*
 * Maps page names to QML files and to the connectors that drive them. One static table holds, for
 * each page, its name, its QML address and a function that builds the connector from the shared
 * context, a navigator and the route. A view asks for the address by page name and for the
 * connector by route id; panels that have no route use the same table with an empty one. The chat
 * list is built apart from the table, and so is the loader of localized documents. Each connector
 * made is given to the caller's owner object.
 */
#include "ui/connectors/screen_factory.h"

#include "actions/contacts/sync_actions.h"
#include "actions/settings/settings_actions.h"
#include "app_context/app_context_holder.h"
#include "app_context/localization_manager.h"
#include "context/localized_documents.h"
#include "context/media_helpers.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "ui/connectors/backup_connectors.h"
#include "ui/connectors/call_member_expanded.h"
#include "ui/connectors/call_screen_connectors.h"
#include "ui/connectors/channel_connectors.h"
#include "ui/connectors/channel_profile_connectors.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/connectors/code_connectors.h"
#include "ui/connectors/global_search.h"
#include "ui/connectors/group_profile_connectors.h"
#include "ui/connectors/lists_connectors.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/media_viewer_connectors.h"
#include "ui/connectors/messages_search.h"
#include "ui/connectors/own_profile_connectors.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/connectors/sip_connectors.h"
#include "ui/connectors/split_view_connector.h"
#include "ui/connectors/window_controls.h"
#include "ui/elements/theme.h"
#include "utils/exception.h"

namespace vx {

namespace {

// The three helpers only join a folder of the resources with a file name; the file must exist
// there under exactly that name, as nothing checks it here.
QUrl startScreen(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Start/") + QLatin1String(file));
}

QUrl channelScreen(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Channels/") + QLatin1String(file));
}

QUrl settingsScreen(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Settings/") + QLatin1String(file));
}

// The route's argument as a T; a default T when it holds none or another type.
template<typename T> T argumentOf(const Route &route)
{
    // The pointer form of any_cast gives null instead of throwing. The stored type must be exactly
    // T: a value of a convertible type also ends in the default below, so callers must push the
    // very type the row names.
    if (const T *value = std::any_cast<T>(&route.argument))
        return *value;
    return T {};
}

// Saves the width of the navigation panel by dispatching it to the store, for the split view.
class DispatchingLayoutSaver : public LayoutSaver
{
public:
    explicit DispatchingLayoutSaver(AppStore *store)
        : _store(store)
    {
    }
    void saveNavPanelWidth(double width) override
    {
        // Only the width is named; the other fields of the settings keep their defaults.
        if (_store)
            _store->dispatch(UpdateLayoutSettingsAction({ .navPanelWidth = width }));
    }

private:
    // Guarded, because the saver is held by a shared pointer and may outlive the store; it then
    // does nothing.
    QPointer<AppStore> _store;
};

// The controls write settings through the store, and the parent given owns them.
WindowControls *makeControls(const ScreenContext &context, QObject *parent)
{
    return new WindowControls(dispatchingSettingsUpdater(context.store), Theme::instance(), parent);
}

} // namespace

ScreenFactory::ScreenFactory(ScreenContext context, QObject *parent)
    : QObject(parent)
    , _context(std::move(context))
{
    // Controls that came with the context are kept. Ones made here belong to the factory, so
    // connectors that got them must not outlive it.
    if (!_context.controls)
        _context.controls = makeControls(_context, this);
    // The media grids and collages open the viewer over the whole window.
    if (_context.root)
        setMediaViewerNavigator(_context.root);
}

// The table is built on the first call and shared by all factories. The functions capture nothing,
// so whatever depends on a window must come in through their arguments. A lookup takes the first
// row with the page's name, so names have to be unique.
const std::vector<ScreenFactory::Row> &ScreenFactory::rows()
{
    using C = ScreenContext;
    static const std::vector<Row> table {
        { QStringLiteral("RootConnector"), startScreen("Splash.qml"),
          [](const C &c, Navigator *, const Route &) -> ConnectorBase * {
              // Takes no navigator, unlike the other start pages that lead on to further ones.
              return new RootConnector(c.store, c.actions);
          } },
        { QStringLiteral("StartPageConnector"), startScreen("StartPage.qml"),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              return new StartPageConnector(c.store, c.actions, n);
          } },
        { QStringLiteral("RegistrationPage"), startScreen("RegistrationPage.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // Opened without its parameters, the page gets default ones rather than failing.
              return new RegistrationPageConnector(c.store, argumentOf<RegistrationPageParams>(r),
                                                   n);
          } },
        { QStringLiteral("ConfirmAgreementsPage"), startScreen("ConfirmAgreementsPage.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              return new ConfirmAgreementsConnector(c.store,
                                                    argumentOf<ConfirmAgreementsPageParams>(r), n);
          } },
        { QStringLiteral("Agreement"), startScreen("Agreement.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The text comes through the document loader of the context, so the page itself does
              // not know where documents are kept.
              return new DocumentConnector(c.store, argumentOf<AgreementParams>(r), c.documents, n);
          } },
        { QStringLiteral("RestorePage"), startScreen("RestorePage.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              return new RestorePageConnector(c.store, argumentOf<RestorePageParams>(r), n);
          } },
        { QStringLiteral("CheckAccessConnector"), startScreen("LockScreen.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The check comes as a smart pointer; release() gives up its ownership, which
              // create() or createPanel() then passes to the owner object.
              return accessCodeCheck(c.store, n, r.id, argumentOf<CheckAccessConnectorParams>(r))
                  .release();
          } },
        { QStringLiteral("CheckParentControlConnector"), startScreen("LockScreen.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // Shares the lock screen's QML file and parameter type with the access check; only
              // the code it checks differs.
              return parentControlCodeCheck(c.store, n, r.id,
                                            argumentOf<CheckAccessConnectorParams>(r))
                  .release();
          } },
        { QStringLiteral("ChangeAccessConnector"), startScreen("ChangeAccessCode.qml"),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              // This row and the next share page and connector; the lock code passed last decides
              // which of the two codes is changed.
              return new CodeChangeConnector(c.store, c.actions, n, accessLockCode());
          } },
        { QStringLiteral("ChangeParentControlConnector"), startScreen("ChangeAccessCode.qml"),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              return new CodeChangeConnector(c.store, c.actions, n, parentControlLockCode());
          } },
        // Its page lives with the window's module, which names it in the context.
        { QStringLiteral("SplitViewConnector"), QUrl(),
          [](const C &c, Navigator *, const Route &) -> ConnectorBase * {
              // With its empty address, source() falls through to the window's own pages. The
              // connector gets the nested navigator, which serves the right panel, and the shared
              // window controls.
              return new SplitViewConnector(
                  c.store, std::make_shared<DispatchingLayoutSaver>(c.store), c.controls, c.nested);
          } },
        { QStringLiteral("About"), startScreen("About.qml"),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              // Prefers the root navigator, so what it opens covers the whole window, and falls
              // back to its own one. data() is needed to give both branches the same pointer type.
              return new AboutConnector(c.store, c.root ? c.root.data() : n);
          } },
        { QStringLiteral("IdleScreenConnector"), startScreen("IdleScreen.qml"),
          [](const C &c, Navigator *, const Route &) -> ConnectorBase * {
              return new IdleScreenConnector(c.store);
          } },
        { QStringLiteral("ContactProfileConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Profile/ContactProfilePage.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The route id goes along with the navigator, so the connector can refer to its own
              // page among the open ones.
              return new ContactProfileConnector(
                  c.store, argumentOf<ProfileParams>(r), n, r.id,
                  ContactProfileConnector::programDependencies(c.store, c.root));
          } },
        { QStringLiteral("GroupProfileConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Profile/GroupProfile.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // Kept in a local, since the contact is needed a second time to build the
              // dependencies.
              const ProfileParams params = argumentOf<ProfileParams>(r);
              return new GroupProfileConnector(
                  c.store, params, n, r.id,
                  GroupProfileConnector::programDependencies(c.store, c.root, params.contact));
          } },
        { QStringLiteral("ChannelProfileConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Profile/ChannelProfile.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The argument is the channel itself, not ProfileParams as for people and groups,
              // and the dependencies get the page's own navigator instead of the root.
              return new ChannelProfileConnector(
                  c.store, argumentOf<ChannelState>(r), n, r.id,
                  ChannelProfileConnector::programDependencies(c.store, n));
          } },
        { QStringLiteral("UserProfileConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Profile/UserProfile.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The own profile takes no argument: what it shows comes from the store and its
              // dependencies.
              return new UserProfileConnector(c.store, n, r.id,
                                              UserProfileConnector::programDependencies(c.store));
          } },
        { QStringLiteral("ProfileEditor"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Profile/ProfileEditor.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // Like the own profile it needs no argument, but the route id is passed on.
              return new ProfileEditorConnector(
                  c.store, n, r.id, ProfileEditorConnector::programDependencies(c.store));
          } },
        { QStringLiteral("FAQ"), QUrl(QStringLiteral("qrc:/Vantrelux/Lists/Faq.qml")),
          [](const C &c, Navigator *, const Route &) -> ConnectorBase * {
              // Without a store, or with no language set, the language is an empty string. It is
              // read once here, so a page already open does not follow a later change through this
              // value.
              const QString language = c.store
                  ? c.store->state()
                        .settings.getValue<QString>(QStringLiteral("language"))
                        .value_or(QString())
                  : QString();
              return new FaqConnector(c.store, {}, language, optionalService<CallManager>());
          } },
        { QStringLiteral("ConversationConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Chat/Conversation.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // Not argumentOf: a route without a message must stay none, since a default
              // MessageState would look like a message to go to.
              std::optional<MessageState> message;
              if (const auto *at = std::any_cast<MessageState>(&r.argument))
                  message = *at;
              // Set again with each conversation, so its pictures open through this window's root
              // navigator.
              setMediaViewerNavigator(c.root);
              return new ConversationConnector(c.store, dispatchingConversationActions(c.store), n,
                                               message);
          } },
        // The searches.
        { QStringLiteral("GlobalSearchConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Search/GlobalSearch.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The inputs are filled with the program's own first; only the close callback can
              // then be replaced by the route.
              GlobalSearchInputs inputs = GlobalSearchConnector::programInputs(c.store, c.root);
              const GlobalSearchParams params = argumentOf<GlobalSearchParams>(r);
              // The parameters are a list whose first entry is the close callback; first() must
              // not be called on an empty list, hence the test.
              if (!params.isEmpty())
                  inputs.onClose = params.first();
              return new GlobalSearchConnector(c.store, std::move(inputs), n, r.id);
          } },
        { QStringLiteral("MessagesSearchConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Search/MessagesSearch.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The loader is passed in rather than made by the connector, so the search can run
              // on another source of messages.
              return new MessagesSearchConnector(c.store, argumentOf<MessagesSearchParams>(r), n,
                                                 r.id,
                                                 MessagesSearchConnector::programLoader(c.store));
          } },
        { QStringLiteral("ChannelsConnector"), channelScreen("Channels.qml"),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              // The braces carry the page's navigator, the root one and the document loader, in
              // that order.
              return new ChannelsConnector(c.store, storeChannelDispatcher(c.store),
                                           serviceFilterParams(), { n, c.root, c.documents });
          } },
        { QStringLiteral("ChannelFeedConnector"), channelScreen("ChannelFeed.qml"),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              // The channel pages share the same kind of dispatcher, so their actions all go
              // through the store.
              return new ChannelFeedConnector(c.store, storeChannelDispatcher(c.store), n);
          } },
        { QStringLiteral("CreatePostConnector"), channelScreen("PostEditor.qml"),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              // The image chooser is an optional service, so the editor must cope with its
              // absence.
              return new CreatePostConnector(c.store, storeChannelDispatcher(c.store),
                                             optionalService<ImageChooser>(), cachePostImage(), n);
          } },
        { QStringLiteral("Settings"), settingsScreen("SettingsPage.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // One page serves all groups of settings: the key selects the group, and the route's
              // refresh callback is told of changes.
              const SettingsParams params = argumentOf<SettingsParams>(r);
              return new SettingsListConnector(
                  c.store, dispatchingSettingsUpdater(c.store), n,
                  { .key = params.key, .onChanged = params.onRefresh });
          } },
        // The left panel's Settings tab: the right panel's navigator shows its pages.
        { QStringLiteral("SettingsTopLevelConnector"), settingsScreen("SettingsTopLevel.qml"),
          [](const C &c, Navigator *, const Route &) -> ConnectorBase * {
              // Its own navigator is ignored on purpose: pages opened from the tab must appear in
              // the right panel.
              return new SettingsTopLevelConnector(c.store, dispatchingSettingsUpdater(c.store),
                                                   c.nested);
          } },
        { QStringLiteral("BackupCreatorConnector"), settingsScreen("BackupCreator.qml"),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The route id lets the connector refer to its own page, and the parameters come
              // from the route or are default ones.
              return new BackupCreatorConnector(c.store, n, r.id,
                                                argumentOf<BackupCreatorParams>(r));
          } },
        { QStringLiteral("CallDialogConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Calls/CallDialog.qml")),
          [](const C &c, Navigator *n, const Route &) -> ConnectorBase * {
              // Calls run in an optional service; the dialog is built even when no call manager is
              // registered.
              return new CallDialogConnector(c.store, optionalService<CallManager>(), n);
          } },
        { QStringLiteral("CallMemberViewExpanded"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Calls/CallMemberViewExpanded.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The argument tells which member to show; the call manager is the same service the
              // call dialog uses.
              return new CallMemberViewExpandedConnector(c.store, optionalService<CallManager>(), n,
                                                         argumentOf<CallMemberViewParams>(r));
          } },
        // The media viewer over the whole window.
        { QStringLiteral("MediaViewerConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Media/MediaViewer.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // Uses the viewer's own reading of the argument instead of argumentOf; an argument
              // it cannot read gives empty parameters.
              return new MediaViewerConnector(
                  c.store,
                  MediaViewerParams::fromArgument(r.argument).value_or(MediaViewerParams {}), n,
                  r.id, MediaViewerConnector::programDependencies(c.store));
          } },
        // The telephone screens.
        { QStringLiteral("SipMainScreenConnector"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Telephony/MainScreen.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // Needs no argument; the telephone state is not taken from the route.
              return new SipMainScreenConnector(c.store, n, r.id);
          } },
        { QStringLiteral("CallHistory"),
          QUrl(QStringLiteral("qrc:/Vantrelux/Telephony/CallHistory.qml")),
          [](const C &c, Navigator *n, const Route &r) -> ConnectorBase * {
              // The argument is a callback itself; opened without one, the page gets an empty
              // callback, which must be tested before it is called.
              return new CallHistoryConnector(c.store, n, r.id, argumentOf<CallHistoryCallback>(r));
          } },
    };
    return table;
}

QUrl ScreenFactory::source(const QString &page) const
{
    // A row with an address wins over the window's pages. A page without a row, or with an empty
    // address there, is looked up in the context; an unknown name gives an empty URL.
    for (const Row &row : rows())
        if (row.page == page && !row.source.isEmpty())
            return row.source;
    return _context.windowPages.value(page);
}

ConnectorBase *ScreenFactory::create(QObject *navigatorObject, quint64 routeId,
                                     QObject *owner) const
{
    // The navigator comes in as a plain QObject; an object of another type, or null, makes no
    // connector.
    auto *navigator = qobject_cast<Navigator *>(navigatorObject);
    if (!navigator)
        return nullptr;
    // The route may be gone by the time the view asks for it, so a missing one gives null instead
    // of a connector without a route.
    const Route *route = navigator->find(routeId);
    if (!route)
        return nullptr;
    for (const Row &row : rows()) {
        if (row.page != route->page)
            continue;
        // The route is only borrowed for this call: a connector has to copy what it needs from it,
        // because the navigator may drop it later.
        ConnectorBase *made = row.make(_context, navigator, *route);
        // The new connector has no parent yet; from here on the owner deletes it.
        if (made)
            made->setParent(owner);
        return made;
    }
    return nullptr;
}

ConnectorBase *ScreenFactory::createPanel(const QString &page, QObject *owner) const
{
    for (const Row &row : rows()) {
        if (row.page != page)
            continue;
        // A panel is no page of a navigator: the empty route makes argumentOf give defaults, and
        // the nested navigator receives what the panel opens.
        ConnectorBase *made = row.make(_context, _context.nested, Route {});
        if (made)
            made->setParent(owner);
        return made;
    }
    return nullptr;
}

ConnectorBase *ScreenFactory::createChats(QObject *owner) const
{
    // Built outside the table, as it needs both the nested and the root navigator and the contact
    // list actions bound to the store. The call manager is optional here too.
    auto *made = new ChatsConnector(
        _context.store, connectContactListActions(ActionDispatch<AppStore>(_context.store)),
        _context.nested, _context.root, optionalService<CallManager>());
    made->setParent(owner);
    return made;
}

DocumentConnector::Loader localizedDocuments()
{
    // The lambda captures nothing and takes the path by value, so the coroutine holds all it needs
    // after the caller has gone on. The services are looked up at each load, so one made early
    // works once they are registered.
    return [](QString path) -> QCoro::Task<QString> {
        const auto context = optionalService<AppContextHolder>();
        const auto localization = optionalService<LocalizationManager>();
        // Thrown inside the coroutine, so the error reaches whoever awaits the text, not the code
        // that made the loader.
        if (!context || !localization)
            throw StateError(QStringLiteral("No context for the documents"));
        // Read at each load, so a document opened after a change of language comes in the new one.
        const l10n::Locale locale = localization->getCurrentLocale();
        QString text = co_await loadLocalizedTextFromFile(*context, locale, path);
        co_return text;
    };
}

} // namespace vx
