/*
 * Checks the route tables of the two navigators and the factories that turn a route name into a
 * page. The expected rows are written out by hand, and one helper walks a table beside its rows,
 * calling the factory with and without a push argument for each. A changed kind, page, argument
 * rule or position therefore has to be changed in both places. Separate tests cover names a
 * factory must refuse and the observer that follows named routes on the root navigator.
 */
#include "app/routes.h"
#include "test_util.h"
#include "utils/exception.h"

#include <gtest/gtest.h>

#include <any>
#include <iterator>
#include <optional>

namespace vx {

namespace {

// One expected row. The text members point at string literals, which live as long as the program,
// so rows can be copied into vectors freely.
struct RouteCase
{
    const char *name;
    PageKind kind;
    // Decides which checks a row gets: None must drop a pushed value, Required must throw without
    // one, Optional must accept both cases.
    RouteArgument argument;
    const char *page;
};

using K = PageKind;
using A = RouteArgument;

// Every route of both navigators, in matching order.
const RouteCase kRootRoutes[] = {
    // static routes
    { "/startupChoise", K::Standard, A::None, "StartPageConnector" },
    { "/start", K::Standard, A::None, "RootConnector" },
    { "/splitView", K::Standard, A::None, "SplitViewConnector" },
    { "/changeAccessCode", K::Standard, A::None, "ChangeAccessConnector" },
    { "/changeParentControlCode", K::Standard, A::None, "ChangeParentControlConnector" },
    // generated routes
    { "/mediaViewer", K::Standard, A::Required, "MediaViewerConnector" },
    { "/restore", K::NoAnimation, A::Required, "RestorePage" },
    { "/registration", K::NoAnimation, A::Required, "RegistrationPage" },
    { "/confirmAgreements", K::Standard, A::Required, "ConfirmAgreementsPage" },
    { "/agreement", K::Standard, A::Required, "Agreement" },
    { "/checkAccessCode", K::FullscreenDialog, A::Required, "CheckAccessConnector" },
    { "/checkParentControlCode", K::Standard, A::Required, "CheckParentControlConnector" },
    { "/sipMainScreen", K::Standard, A::None, "SipMainScreenConnector" },
    { "/callHistory", K::Standard, A::Required, "CallHistory" },
    { "/callDialog", K::Standard, A::None, "CallDialogConnector" },
    { "/callMemberViewExpanded", K::Standard, A::Required, "CallMemberViewExpanded" },
};

// "/conversation" is the one Optional row in either table. "/agreement" stands in both tables, so
// each factory has to build it.
const RouteCase kNestedRoutes[] = {
    { "/idleScreen", K::NoAnimation, A::None, "IdleScreenConnector" },
    { "/conversation", K::NoAnimation, A::Optional, "ConversationConnector" },
    { "/pinnedMessages", K::RightTransition, A::Required, "PinnedMessagesListConnector" },
    { "/settings", K::NoAnimation, A::Required, "Settings" },
    { "/createBackup", K::RightTransition, A::Required, "BackupCreatorConnector" },
    { "/editProfile", K::RightTransition, A::Required, "ProfileEditor" },
    { "/contactProfile", K::RightTransition, A::Required, "ContactProfileConnector" },
    { "/groupProfile", K::RightTransition, A::Required, "GroupProfileConnector" },
    { "/about", K::NoAnimation, A::None, "About" },
    { "/agreement", K::Standard, A::Required, "Agreement" },
    { "/messagesSearch", K::RightTransition, A::Required, "MessagesSearchConnector" },
    { "/channelList", K::NoAnimation, A::None, "ChannelsConnector" },
    { "/channelFeed", K::NoAnimation, A::None, "ChannelFeedConnector" },
    { "/channelProfile", K::RightTransition, A::Required, "ChannelProfileConnector" },
    { "/createPost", K::NoAnimation, A::None, "CreatePostConnector" },
    { "/userProfile", K::RightTransition, A::None, "UserProfileConnector" },
    { "/faq", K::NoAnimation, A::None, "FAQ" },
    { "/globalSearch", K::NoAnimation, A::Required, "GlobalSearchConnector" },
};

// The tables in order, and each route as its navigator's factory builds it: kind, page and what
// becomes of the push argument.
void expectRoutes(const char *navigator, const std::vector<RouteSpec> &table,
                  const std::vector<RouteCase> &expected,
                  std::optional<Route> (*factory)(const QString &, std::any))
{
    SCOPED_TRACE(navigator);
    // Fatal, because the loop indexes the table by the expected rows' positions; a shorter table
    // would be read past its end.
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RouteCase &c = expected[i];
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // Order counts as well as content: "/restore" must sit at index 6 of the root table, and
        // swapping it with a neighbour fails at both positions.
        EXPECT_EQ(table[i].name, name) << "position " << i;
        EXPECT_EQ(table[i].kind, c.kind);
        EXPECT_EQ(table[i].argument, c.argument);
        EXPECT_EQ(table[i].builds, QString::fromLatin1(c.page));

        // The factory takes the argument as std::any, so a plain int is enough to see whether the
        // value is passed on, whatever the page would really expect.
        const std::optional<Route> withArgument = factory(name, std::any(42));
        ASSERT_TRUE(withArgument);
        EXPECT_EQ(withArgument->name, name);
        EXPECT_EQ(withArgument->kind, c.kind);
        EXPECT_EQ(withArgument->page, QString::fromLatin1(c.page));
        if (c.argument == A::None) {
            EXPECT_FALSE(withArgument->argument.has_value()) << "the page takes no argument";
        } else {
            // Checked first and fatally, since any_cast on an empty std::any throws instead of
            // reporting a mismatch.
            ASSERT_TRUE(withArgument->argument.has_value());
            EXPECT_EQ(std::any_cast<int>(withArgument->argument), 42);
        }

        // The empty braces make a std::any without a value, which is how a push without an
        // argument looks to the factory.
        if (c.argument == A::Required) {
            EXPECT_THROW(factory(name, {}), ArgumentError);
        } else {
            const std::optional<Route> without = factory(name, {});
            ASSERT_TRUE(without);
            EXPECT_EQ(without->page, QString::fromLatin1(c.page));
            EXPECT_FALSE(without->argument.has_value());
        }
    }
}

} // namespace

TEST(Routes, EveryRouteHasItsKindArgumentRuleAndPage)
{
    // The iterator pairs copy the arrays into vectors, so a row added to an array is covered
    // without touching a count.
    expectRoutes("root", rootRoutes(), { std::begin(kRootRoutes), std::end(kRootRoutes) },
                 &onGenerateRoute);
    expectRoutes("right panel", nestedRoutes(),
                 { std::begin(kNestedRoutes), std::end(kNestedRoutes) }, &onGenerateNestedRoute);
}

TEST(Routes, FactoriesMatchNamesExactly)
{
    auto conversation = onGenerateNestedRoute(QStringLiteral("/conversation"), {});
    ASSERT_TRUE(conversation);
    EXPECT_FALSE(conversation->argument.has_value()) << "opens without jumping to a message";
    // An unknown name yields an empty optional, whereas a known name lacking its required argument
    // throws, as the last check here shows.
    EXPECT_FALSE(onGenerateRoute(QStringLiteral("/conversation"), {})) << "right panel only";
    // Differs from "/idleScreen" only in the case of one letter, so matching must be
    // case-sensitive.
    EXPECT_FALSE(onGenerateNestedRoute(QStringLiteral("/idlescreen"), {}));
    EXPECT_THROW(onGenerateNestedRoute(QStringLiteral("/contactProfile"), {}), ArgumentError);
}

TEST(Routes, RootNavigatorListsNamedRoutes)
{
    Navigator &root = navigatorKey();
    root.pushNamed(QStringLiteral("/start"));
    // The handle is kept because removal takes the route itself, not its name, and the observer
    // must return this same route.
    const auto call = root.pushNamed(QStringLiteral("/callDialog"));
    EXPECT_EQ(namedRoutesObserver().routeOf(QStringLiteral("/callDialog")), call);
    root.removeRoute(call);
    // The observer has to follow removals as well as pushes, or a lookup by name would still find
    // a route that is gone.
    EXPECT_FALSE(namedRoutesObserver().contains(QStringLiteral("/callDialog")));
}

} // namespace vx
