/*
 * Checks what Escape and the search key do to two navigators, the overlay, an open conversation
 * and a search context, with no real main view. The fixture lends its own service, navigators and
 * search context to WindowHotKeys; the tests change them, then either call the process methods
 * directly or send key events through the service's event filter, and look at the routes and
 * counters afterwards. The overlay and the escape-handled flag are reached statically and outlive
 * a fixture, so they have to be reset between cases and after each test.
 */
#include "app/hot_keys.h"
#include "app_context/app_context_holder.h"
#include "ui/dialogs/custom_overlay.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QWindow>

#include <gtest/gtest.h>

namespace vx {

namespace {

Route named(const QString &name, PageKind kind = PageKind::Standard)
{
    Route route;
    route.name = name;
    route.kind = kind;
    return route;
}

class HotKeysTest : public ::testing::Test
{
protected:
    HotKeysTest()
        : hotKeys({ .service = &service,
                    .root = &root,
                    .nested = &nested,
                    .closeConversation = [this] { ++closedConversations; },
                    .searchContext =
                        [this] {
                            // Gives out an address, so fields a test fills in after hotKeys was
                            // built are still the ones it reads.
                            return &search;
                        } })
    {
        service.setWindow(&window);
    }
    void TearDown() override
    {
        CustomOverlay::instance()->hide();
        WindowHotKeys::setEscapeHandled(false);
    }
    // Pushes in list order, so the last route given ends up on top.
    void stack(Navigator &navigator, std::initializer_list<Route> routes)
    {
        for (const Route &route : routes)
            navigator.push(route);
    }
    QStringList names(const Navigator &navigator) const
    {
        QStringList list;
        for (const Route &route : navigator.routes())
            list << route.name;
        return list;
    }
    // Sends a key to the window; true when a hot key took it.
    bool key(QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The filter is called directly rather than through the event loop, so the key's effects
        // can be checked as soon as this returns.
        QKeyEvent event(type, code, modifiers);
        return service.eventFilter(&window, &event);
    }

    QWindow window;
    InWindowHotKeyService service;
    Navigator root;
    Navigator nested;
    SearchContext search;
    // The callback only counts. A conversation closed by Escape therefore still stands in the
    // nested navigator, and this number is the sign that it was asked to close.
    int closedConversations = 0;
    // Declared last on purpose: it holds pointers to the members above, so it must be built after
    // them and destroyed before them.
    WindowHotKeys hotKeys;
};

} // namespace

TEST_F(HotKeysTest, EscapeClosesTheTopmostThing)
{
    // One state before Escape and the state expected after it. The initializer_list members do not
    // own their routes; these live as long as the cases table, so a Case must not outlive it.
    struct Case
    {
        const char *name;
        std::initializer_list<Route> root;
        std::initializer_list<Route> nested;
        bool overlay;
        bool handled;
        QStringList rootAfter;
        QStringList nestedAfter;
        int closed;
        bool overlayAfter;
    };
    // Several rows hold more than one thing Escape could close, which fixes the precedence. With a
    // dialog and the overlay both up nothing changes; with the overlay alone it goes, but /profile
    // stays, and only the row without an overlay pops /profile down to /idle.
    const Case cases[] = {
        { "a dialog is open: nothing",
          { named("/splitView"), named("vxDialog", PageKind::Dialog) },
          { named("/idle"), named("/profile") },
          true,
          false,
          { "/splitView", "vxDialog" },
          { "/idle", "/profile" },
          0,
          true },
        { "the overlay goes first, alone",
          { named("/splitView") },
          { named("/idle"), named("/profile") },
          true,
          false,
          { "/splitView" },
          { "/idle", "/profile" },
          0,
          false },
        { "the open conversation closes",
          { named("/splitView") },
          { named("/idle"), named("/conversation") },
          false,
          false,
          { "/splitView" },
          { "/idle", "/conversation" },
          1,
          false },
        { "a conversation that handled Escape itself stays",
          { named("/splitView") },
          { named("/idle"), named("/conversation") },
          false,
          true,
          { "/splitView" },
          { "/idle", "/conversation" },
          0,
          false },
        { "another right page is popped",
          { named("/splitView") },
          { named("/idle"), named("/profile") },
          false,
          false,
          { "/splitView" },
          { "/idle" },
          0,
          false },
        { "outside the split view the root pops",
          { named("/start"), named("/registration") },
          {},
          false,
          false,
          { "/start" },
          {},
          0,
          false },
        { "the last route stays",
          { named("/start") },
          {},
          false,
          false,
          { "/start" },
          {},
          0,
          false },
    };
    // Without an engine or content it is still enough, since only the overlay's shown state is
    // checked.
    QQmlComponent layer;
    for (const Case &c : cases) {
        Navigator *navigators[] = { &root, &nested };
        for (Navigator *navigator : navigators) {
            // Both navigators are emptied completely, because routes left from the case before
            // would lie under the new ones and change the expected lists.
            while (navigator->depth() > 0)
                navigator->removeRoute(navigator->top()->id);
        }
        stack(root, c.root);
        stack(nested, c.nested);
        if (c.overlay)
            CustomOverlay::instance()->show(&layer);
        WindowHotKeys::setEscapeHandled(c.handled);
        closedConversations = 0;

        hotKeys.processEscGlobal();
        EXPECT_EQ(names(root), c.rootAfter) << c.name;
        EXPECT_EQ(names(nested), c.nestedAfter) << c.name;
        EXPECT_EQ(closedConversations, c.closed) << c.name;
        EXPECT_EQ(CustomOverlay::instance()->shown(), c.overlayAfter) << c.name;
        // Expected even in the row that set the flag: it excuses the conversation from one Escape,
        // not from the next.
        EXPECT_FALSE(WindowHotKeys::escapeHandled()) << c.name;
        // The dialog row leaves the overlay up, which would otherwise spoil the rows after it that
        // expect none.
        CustomOverlay::instance()->hide();
    }
}

TEST_F(HotKeysTest, SearchFocusesTheSettingsFieldElseOpensTheListSearch)
{
    QObject listField;
    int opened = 0;
    search.listSearchFocusNode = &listField;
    search.openListSearch = [&] {
        ++opened;
    };

    // The list search is ready, yet nothing opens while /start is on top; the same call counts
    // once /splitView is pushed.
    root.push(named("/start"));
    hotKeys.processSearchGlobal();
    EXPECT_EQ(opened, 0);

    root.push(named("/splitView"));
    hotKeys.processSearchGlobal();
    EXPECT_EQ(opened, 1);

    // A settings search field takes the focus instead (a plain object has no focus to take).
    QObject settingsField;
    // Both fields are set now, so a count still at 1 shows that the settings field wins over the
    // list search.
    search.settingsSearchFocusNode = &settingsField;
    hotKeys.processSearchGlobal();
    EXPECT_EQ(opened, 1);
}

TEST_F(HotKeysTest, KeysOfTheWindowAndTheirRegistration)
{
    root.push(named("/start"));
    root.push(named("/registration"));
    // Off until the main view opens.
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier));
    // The test has not called registerHotkeys so far: pushing the split view alone brings both
    // keys.
    root.push(named("/splitView"));
    ASSERT_EQ(service.registered().size(), 2u);
    const QString firstEscape = hotKeys.escapeIdentifier();

    // Escape acts on its release and leaves the key to the focused item too.
    nested.push(named("/idle"));
    // Needs /idle beneath it, so that Escape has a page to pop: depth 2 stays after the press and
    // becomes 1 after the release.
    nested.push(named("/profile"));
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_Escape));
    EXPECT_EQ(nested.depth(), 2);
    EXPECT_FALSE(key(QEvent::KeyRelease, Qt::Key_Escape));
    EXPECT_EQ(nested.depth(), 1);

    int opened = 0;
    QObject listField;
    search.listSearchFocusNode = &listField;
    search.openListSearch = [&] {
        ++opened;
    };
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier));
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_F));
    EXPECT_EQ(opened, 1);

    // An Escape pressed while the key was off (a dialog took it) does nothing on its release.
    nested.push(named("/profile"));
    hotKeys.unregisterHotKeys();
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_Escape));
    hotKeys.registerHotkeys();
    EXPECT_FALSE(key(QEvent::KeyRelease, Qt::Key_Escape));
    EXPECT_EQ(nested.depth(), 2);
    nested.pop();

    // Removing takes Escape only; registering again makes new keys, one answer per press.
    hotKeys.unregisterHotKeys();
    // Must be an ASSERT, as the next line reads element 0.
    ASSERT_EQ(service.registered().size(), 1u);
    EXPECT_EQ(service.registered()[0].identifier, hotKeys.searchIdentifier());
    hotKeys.registerHotkeys();
    hotKeys.registerHotkeys();
    // Two calls in a row still leave two keys. Had the earlier ones stayed, Ctrl+F could answer
    // twice and raise the counter from 1 to 3 instead of 2.
    EXPECT_EQ(service.registered().size(), 2u);
    EXPECT_NE(hotKeys.escapeIdentifier(), firstEscape);
    key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(opened, 2);
}

} // namespace vx
