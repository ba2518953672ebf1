#include "app/routes.h"
#include "utils/exception.h"

#include <gtest/gtest.h>

namespace vx {

TEST(Routes, EveryRouteHasItsKindAndArgumentRule)
{
    struct Case
    {
        bool nested;
        const char *name;
        PageKind kind;
        RouteArgument argument;
    };
    const Case cases[] = {
        { false, "/start", PageKind::Standard, RouteArgument::None },
        { false, "/startupChoise", PageKind::Standard, RouteArgument::None },
        { false, "/restore", PageKind::NoAnimation, RouteArgument::Required },
        { false, "/checkAccessCode", PageKind::FullscreenDialog, RouteArgument::Required },
        { false, "/callDialog", PageKind::Standard, RouteArgument::None },
        { true, "/idleScreen", PageKind::NoAnimation, RouteArgument::None },
        { true, "/conversation", PageKind::NoAnimation, RouteArgument::Optional },
        { true, "/contactProfile", PageKind::RightTransition, RouteArgument::Required },
        { true, "/settings", PageKind::NoAnimation, RouteArgument::Required },
        { true, "/agreement", PageKind::Standard, RouteArgument::Required },
        { true, "/userProfile", PageKind::RightTransition, RouteArgument::None },
    };
    for (const Case &c : cases) {
        const auto &table = c.nested ? nestedRoutes() : rootRoutes();
        auto it = std::find_if(table.begin(), table.end(),
                               [&](const RouteSpec &s) { return s.name == QLatin1String(c.name); });
        ASSERT_NE(it, table.end()) << c.name;
        EXPECT_EQ(it->kind, c.kind) << c.name;
        EXPECT_EQ(it->argument, c.argument) << c.name;
    }
    EXPECT_EQ(rootRoutes().size(), 16u);
    EXPECT_EQ(nestedRoutes().size(), 18u);
}

TEST(Routes, FactoriesMatchNamesExactly)
{
    auto conversation = onGenerateNestedRoute(QStringLiteral("/conversation"), {});
    ASSERT_TRUE(conversation);
    EXPECT_FALSE(conversation->argument.has_value()) << "opens without jumping to a message";
    EXPECT_FALSE(onGenerateRoute(QStringLiteral("/conversation"), {})) << "right panel only";
    EXPECT_FALSE(onGenerateNestedRoute(QStringLiteral("/idlescreen"), {}));
    EXPECT_THROW(onGenerateNestedRoute(QStringLiteral("/contactProfile"), {}), ArgumentError);
}

TEST(Routes, RootNavigatorListsNamedRoutes)
{
    Navigator &root = navigatorKey();
    root.pushNamed(QStringLiteral("/start"));
    const auto call = root.pushNamed(QStringLiteral("/callDialog"));
    EXPECT_EQ(namedRoutesObserver().routeOf(QStringLiteral("/callDialog")), call);
    root.removeRoute(call);
    EXPECT_FALSE(namedRoutesObserver().contains(QStringLiteral("/callDialog")));
}

} // namespace vx
