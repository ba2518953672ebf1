#include "app/routes.h"

#include "utils/exception.h"

namespace vx {

namespace {

using K = PageKind;
using A = RouteArgument;

std::optional<Route> generate(const std::vector<RouteSpec> &table, const QString &name,
                              std::any argument)
{
    for (const RouteSpec &spec : table) {
        if (spec.name != name)
            continue;
        if (spec.argument == A::Required && !argument.has_value())
            throw ArgumentError(QStringLiteral("Route ") + name
                                + QStringLiteral(" needs an argument"));
        Route route;
        route.name = spec.name;
        route.kind = spec.kind;
        route.page = spec.builds;
        if (spec.argument != A::None)
            route.argument = std::move(argument);
        return route;
    }
    return std::nullopt;
}

} // namespace

const std::vector<RouteSpec> &rootRoutes()
{
    static const std::vector<RouteSpec> table {
        // static routes
        { QStringLiteral("/startupChoise"), K::Standard, A::None,
          QStringLiteral("StartPageConnector") },
        { QStringLiteral("/start"), K::Standard, A::None, QStringLiteral("RootConnector") },
        { QStringLiteral("/splitView"), K::Standard, A::None,
          QStringLiteral("SplitViewConnector") },
        { QStringLiteral("/changeAccessCode"), K::Standard, A::None,
          QStringLiteral("ChangeAccessConnector") },
        { QStringLiteral("/changeParentControlCode"), K::Standard, A::None,
          QStringLiteral("ChangeParentControlConnector") },
        // generated routes
        { QStringLiteral("/mediaViewer"), K::Standard, A::Required,
          QStringLiteral("MediaViewerConnector") },
        { QStringLiteral("/restore"), K::NoAnimation, A::Required, QStringLiteral("RestorePage") },
        { QStringLiteral("/registration"), K::NoAnimation, A::Required,
          QStringLiteral("RegistrationPage") },
        { QStringLiteral("/confirmAgreements"), K::Standard, A::Required,
          QStringLiteral("ConfirmAgreementsPage") },
        { QStringLiteral("/agreement"), K::Standard, A::Required, QStringLiteral("Agreement") },
        { QStringLiteral("/checkAccessCode"), K::FullscreenDialog, A::Required,
          QStringLiteral("CheckAccessConnector") },
        { QStringLiteral("/checkParentControlCode"), K::Standard, A::Required,
          QStringLiteral("CheckParentControlConnector") },
        { QStringLiteral("/sipMainScreen"), K::Standard, A::None,
          QStringLiteral("SipMainScreenConnector") },
        { QStringLiteral("/callHistory"), K::Standard, A::Required, QStringLiteral("CallHistory") },
        { QStringLiteral("/callDialog"), K::Standard, A::None,
          QStringLiteral("CallDialogConnector") },
        { QStringLiteral("/callMemberViewExpanded"), K::Standard, A::Required,
          QStringLiteral("CallMemberViewExpanded") },
    };
    return table;
}

const std::vector<RouteSpec> &nestedRoutes()
{
    static const std::vector<RouteSpec> table {
        { QStringLiteral("/idleScreen"), K::NoAnimation, A::None,
          QStringLiteral("IdleScreenConnector") },
        { QStringLiteral("/conversation"), K::NoAnimation, A::Optional,
          QStringLiteral("ConversationConnector") },
        { QStringLiteral("/pinnedMessages"), K::RightTransition, A::Required,
          QStringLiteral("PinnedMessagesListConnector") },
        { QStringLiteral("/settings"), K::NoAnimation, A::Required, QStringLiteral("Settings") },
        { QStringLiteral("/createBackup"), K::RightTransition, A::Required,
          QStringLiteral("BackupCreatorConnector") },
        { QStringLiteral("/editProfile"), K::RightTransition, A::Required,
          QStringLiteral("ProfileEditor") },
        { QStringLiteral("/contactProfile"), K::RightTransition, A::Required,
          QStringLiteral("ContactProfileConnector") },
        { QStringLiteral("/groupProfile"), K::RightTransition, A::Required,
          QStringLiteral("GroupProfileConnector") },
        { QStringLiteral("/about"), K::NoAnimation, A::None, QStringLiteral("About") },
        { QStringLiteral("/agreement"), K::Standard, A::Required, QStringLiteral("Agreement") },
        { QStringLiteral("/messagesSearch"), K::RightTransition, A::Required,
          QStringLiteral("MessagesSearchConnector") },
        { QStringLiteral("/channelList"), K::NoAnimation, A::None,
          QStringLiteral("ChannelsConnector") },
        { QStringLiteral("/channelFeed"), K::NoAnimation, A::None,
          QStringLiteral("ChannelFeedConnector") },
        { QStringLiteral("/channelProfile"), K::RightTransition, A::Required,
          QStringLiteral("ChannelProfileConnector") },
        { QStringLiteral("/createPost"), K::NoAnimation, A::None,
          QStringLiteral("CreatePostConnector") },
        { QStringLiteral("/userProfile"), K::RightTransition, A::None,
          QStringLiteral("UserProfileConnector") },
        { QStringLiteral("/faq"), K::NoAnimation, A::None, QStringLiteral("FAQ") },
        { QStringLiteral("/globalSearch"), K::NoAnimation, A::Required,
          QStringLiteral("GlobalSearchConnector") },
    };
    return table;
}

std::optional<Route> onGenerateRoute(const QString &name, std::any argument)
{
    return generate(rootRoutes(), name, std::move(argument));
}

std::optional<Route> onGenerateNestedRoute(const QString &name, std::any argument)
{
    return generate(nestedRoutes(), name, std::move(argument));
}

Navigator &navigatorKey()
{
    static Navigator *navigator = [] {
        auto *n = new Navigator;
        n->setRouteFactory(&onGenerateRoute);
        n->addObserver(&namedRoutesObserver());
        return n;
    }();
    return *navigator;
}

Navigator &nestedNavigatorKey()
{
    static Navigator *navigator = [] {
        auto *n = new Navigator;
        n->setRouteFactory(&onGenerateNestedRoute);
        return n;
    }();
    return *navigator;
}

NamedRoutesNavigatorObserver &namedRoutesObserver()
{
    static NamedRoutesNavigatorObserver observer;
    return observer;
}

} // namespace vx
