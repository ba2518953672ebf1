/*
 * Drives a Navigator through pushes, pops, removals and replacements and compares several views of
 * one stack: the route list, the model role that marks the top row, and the observer that keeps
 * one route id per name. The fixture sets the route factory and the observer before it pushes
 * "/a", so that first route can be built and is listed. Tests therefore start with one route, and
 * an item model tester checks the model's signals as the stack changes.
 */
#include "router/named_routes_observer.h"
#include "router/navigator.h"
#include "utils/exception.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Builds the route for a name, or gives nullopt for a name outside the table, which pushNamed
// turns into an ArgumentError. The argument is passed through untouched.
std::optional<Route> testRoutes(const QString &name, std::any argument)
{
    static const QHash<QString, PageKind> kinds {
        { QStringLiteral("/a"), PageKind::Standard },
        { QStringLiteral("/b"), PageKind::NoAnimation },
        { QStringLiteral("/callDialog"), PageKind::Standard },
        { QStringLiteral("vxDialog"), PageKind::Dialog },
        { QStringLiteral("menu"), PageKind::Popup },
        { QStringLiteral("/idleScreen"), PageKind::NoAnimation },
        { QString(), PageKind::Standard }
    };
    // Checked first because QHash::value would give a default kind for an unknown name instead of
    // failing.
    if (!kinds.contains(name))
        return std::nullopt;
    Route route;
    route.name = name;
    route.kind = kinds.value(name);
    route.argument = std::move(argument);
    return route;
}

class NavigatorTest : public ::testing::Test
{
protected:
    // In Fatal mode a broken model rule ends the whole test program at the faulty signal, not just
    // the running test.
    NavigatorTest()
        : tester(&navigator, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        navigator.setRouteFactory(&testRoutes);
        navigator.addObserver(&named);
        navigator.pushNamed(QStringLiteral("/a"));
    }
    // Declared before the tester, which is built on its address. Members are destroyed in reverse
    // order, so the navigator also outlives the tester and the observer.
    Navigator navigator;
    QAbstractItemModelTester tester;
    NamedRoutesNavigatorObserver named;

    // The names from the bottom of the stack to its top.
    QStringList names() const
    {
        QStringList result;
        for (const Route &r : navigator.routes())
            result << r.name;
        return result;
    }
};

TEST_F(NavigatorTest, PushAndPopKeepTheStackAndTheNamedRoutes)
{
    const auto b = navigator.pushNamed(QStringLiteral("/b"), 42);
    EXPECT_EQ(names(), (QStringList { QStringLiteral("/a"), QStringLiteral("/b") }));
    EXPECT_TRUE(navigator.isCurrent(QStringLiteral("/b")));
    // any_cast needs the exact type that was pushed; anything but an int would throw here.
    EXPECT_EQ(std::any_cast<int>(navigator.top()->argument), 42);
    EXPECT_EQ(named.routeOf(QStringLiteral("/b")), b);
    EXPECT_TRUE(navigator.pop());
    EXPECT_FALSE(named.contains(QStringLiteral("/b")));
    EXPECT_FALSE(navigator.pop()) << "the last route stays";
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, SameNameTwiceThenPopForgetsTheName)
{
    navigator.pushNamed(QStringLiteral("/callDialog"));
    navigator.pushNamed(QStringLiteral("/callDialog"));
    navigator.pop();
    // One route per name: the remaining call screen is no longer listed.
    EXPECT_FALSE(named.contains(QStringLiteral("/callDialog")));
    EXPECT_TRUE(navigator.isCurrent(QStringLiteral("/callDialog")));
}

TEST_F(NavigatorTest, UnnamedRoutesAreNotListed)
{
    navigator.pushNamed(QString());
    // The one entry is "/a" from the fixture.
    EXPECT_EQ(named.routes().size(), 1);
}

TEST_F(NavigatorTest, RemoveAnywhereInTheStack)
{
    const auto call = navigator.pushNamed(QStringLiteral("/callDialog"));
    navigator.pushNamed(QStringLiteral("/b"));
    EXPECT_TRUE(navigator.removeRoute(call));
    EXPECT_EQ(names(), (QStringList { QStringLiteral("/a"), QStringLiteral("/b") }));
    EXPECT_FALSE(named.contains(QStringLiteral("/callDialog")));
    // The id left the stack with the first removal, so a second attempt reports false and changes
    // nothing.
    EXPECT_FALSE(navigator.removeRoute(call));
}

TEST_F(NavigatorTest, RemovingAnOlderRouteOfANameKeepsTheNewerEntry)
{
    const auto older = navigator.pushNamed(QStringLiteral("/callDialog"));
    const auto newer = navigator.pushNamed(QStringLiteral("/callDialog"));
    // The name already points to the newer route, so removing the older one must not drop the
    // entry. The observer has to compare ids, not just names.
    navigator.removeRoute(older);
    EXPECT_EQ(named.routeOf(QStringLiteral("/callDialog")), newer);
}

TEST_F(NavigatorTest, ReplaceSwapsTheNamedEntries)
{
    const auto b = navigator.pushNamed(QStringLiteral("/b"));
    const auto call = navigator.replaceNamed(b, QStringLiteral("/callDialog"));
    EXPECT_FALSE(named.contains(QStringLiteral("/b")));
    EXPECT_EQ(named.routeOf(QStringLiteral("/callDialog")), call);
    // The new route takes the place of the old one, so the depth stays at 2.
    EXPECT_EQ(navigator.depth(), 2);
}

TEST_F(NavigatorTest, PushNamedAndRemoveAllLeavesOneRoute)
{
    navigator.pushNamed(QStringLiteral("/b"));
    navigator.pushNamedAndRemoveAll(QStringLiteral("/idleScreen"));
    EXPECT_EQ(names(), (QStringList { QStringLiteral("/idleScreen") }));
}

// Routes are taken off the top until one with the given name is found, then the new route is
// pushed. With "/a", "/idleScreen", "/b" and "menu" on the stack, the last two go and a new "/b"
// lands on the idle screen.
TEST_F(NavigatorTest, PushNamedAndRemoveUntilKeepsTheNamedRouteAndWhatIsBelowIt)
{
    struct Case
    {
        const char *name;
        QStringList before; // pushed over "/a"
        QStringList after;
    } const cases[] = {
        { "routes above the idle screen go",
          { "/idleScreen", "/b", "menu" },
          { "/a", "/idleScreen", "/b" } },
        { "the topmost of two idle screens stays",
          { "/idleScreen", "/b", "/idleScreen", "/a" },
          { "/a", "/idleScreen", "/b", "/idleScreen", "/b" } },
        { "directly above it", { "/idleScreen" }, { "/a", "/idleScreen", "/b" } },
        { "without one every route goes", { "/b", "menu" }, { "/b" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one navigator, so the stack is brought back to a single "/a" first.
        navigator.pushNamedAndRemoveAll(QStringLiteral("/a"));
        for (const QString &name : c.before)
            navigator.pushNamed(name);
        const quint64 id = navigator.pushNamedAndRemoveUntil(QStringLiteral("/b"), std::any(7),
                                                             QStringLiteral("/idleScreen"));
        EXPECT_EQ(names(), c.after);
        ASSERT_EQ(navigator.top()->id, id);
        EXPECT_EQ(std::any_cast<int>(navigator.top()->argument), 7);
    }
}

// currentRoute gives a page's name but "popup" for both dialogs and menus; isDialogOpen tells
// those two apart.
TEST_F(NavigatorTest, TopRouteQueries)
{
    struct Case
    {
        const char *push;
        const char *currentRoute;
        bool dialogOpen;
    };
    const Case cases[] = {
        { "/b", "/b", false },
        { "vxDialog", "popup", true },
        { "menu", "popup", false },
    };
    for (const Case &c : cases) {
        navigator.pushNamed(QString::fromLatin1(c.push));
        EXPECT_EQ(navigator.currentRoute(), QString::fromLatin1(c.currentRoute)) << c.push;
        EXPECT_EQ(navigator.isDialogOpen(), c.dialogOpen) << c.push;
        // Takes the route off again so that the next case starts over "/a".
        navigator.pop();
    }
}

TEST_F(NavigatorTest, UnknownNameFailsWithoutChangingTheStack)
{
    // The name has to be resolved before the stack is touched, or a failed push would leave a
    // trace.
    EXPECT_THROW(navigator.pushNamed(QStringLiteral("/nowhere")), ArgumentError);
    EXPECT_EQ(names(), (QStringList { QStringLiteral("/a") }));
}

TEST_F(NavigatorTest, ModelMarksOnlyTheTopRow)
{
    navigator.pushNamed(QStringLiteral("/b"));
    EXPECT_FALSE(navigator.data(navigator.index(0), Navigator::IsTopRole).toBool());
    EXPECT_TRUE(navigator.data(navigator.index(1), Navigator::IsTopRole).toBool());
    navigator.pop();
    EXPECT_TRUE(navigator.data(navigator.index(0), Navigator::IsTopRole).toBool());
}

TEST_F(NavigatorTest, ViewsToldOfATopChangeReadTheNewTop)
{
    // A view reads the role when told of the change, so the change must be made by then.
    std::vector<std::pair<int, bool>> seen;
    // Sender and receiver share a thread, so the lambda runs inside pushNamed and pop, at the
    // moment the signal is sent.
    QObject::connect(&navigator, &QAbstractItemModel::dataChanged, &navigator,
                     [&](const QModelIndex &topLeft, const QModelIndex &, const QList<int> &roles) {
                         if (roles.contains(Navigator::IsTopRole))
                             seen.emplace_back(topLeft.row(),
                                               topLeft.data(Navigator::IsTopRole).toBool());
                     });
    navigator.pushNamed(QStringLiteral("/b"));
    navigator.pop();
    // Row 0 is "/a" both times: the push takes the top mark from it and the pop gives it back.
    const std::vector<std::pair<int, bool>> expected { { 0, false }, { 0, true } };
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace vx
