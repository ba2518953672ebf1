/*
 * Drives dialogs, menus, the overlay, toasts and list scrolling in a real window with made-up
 * clicks, keys and wheel events. A test loads a QML snippet into the fixture's window, finds items
 * by object name and reads the outcome from the items or from root properties that the snippet's
 * handlers change. Menus and toasts move and fade, so such states are waited for instead of read
 * at once. The dialog service, the theme, the overlay and the toast model are shared instances, so
 * what a test changes in them must not stay behind for the next.
 */
#include "qml_window_test.h"
#include "test_util.h"
#include "ui/dialogs/custom_overlay.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/toast_model.h"
#include "ui/elements/scroll_accelerator.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

using test::QmlWindowTest;

// busy and withBack let a test change the frame while it is shown, mains counts the calls of the
// main handler, and result keeps the value the frame gave to onDone. An empty function as
// backHandler is enough to bring up the back link; null takes it away.
const QByteArray kDialog = R"(
    property bool busy: false
    property bool withBack: true
    property int mains: 0
    property var result
    DialogContainer {
        anchors.centerIn: parent
        width: 460
        title: "Add a contact"
        processing: root.busy
        mainHandler: () => root.mains++
        backHandler: root.withBack ? () => {} : null
        onDone: r => root.result = r
        Text { text: "content"; height: 40 }
    }
)";

} // namespace

// A screen whose QML does not load, or whose root is not what the test shows, fails the test with
// QML's errors instead of leaving it a null window.
TEST_F(QmlWindowTest, AComponentThatDoesNotLoadThrowsItsErrors)
{
    QQmlComponent broken(&engine);
    // setData() does not throw: the unknown property becomes an error kept in the component, and
    // createRoot() turns it into the exception.
    broken.setData("import QtQuick\nWindow { noSuchProperty: 1 }\n",
                   QUrl(QStringLiteral("qrc:/test/Broken.qml")));
    // Caught by hand instead of with EXPECT_THROW because the message matters too: it has to name
    // the property that QML did not know.
    try {
        test::createRoot<QQuickWindow>(broken);
        ADD_FAILURE() << "a broken component made a window";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("noSuchProperty"), std::string::npos)
            << error.what();
    }
    QQmlComponent item(&engine);
    // This component loads without an error, but its root is an Item and no window, so here it is
    // the type that makes createRoot() throw.
    item.setData("import QtQuick\nItem {}\n", QUrl(QStringLiteral("qrc:/test/Item.qml")));
    EXPECT_THROW(test::createRoot<QQuickWindow>(item), std::runtime_error);
    QQmlComponent window(&engine);
    window.setData("import QtQuick\nWindow { width: 10; height: 10 }\n",
                   QUrl(QStringLiteral("qrc:/test/Window.qml")));
    // The window made belongs to the test and is destroyed at its end.
    std::unique_ptr<QQuickWindow> made(test::createRoot<QQuickWindow>(window));
    EXPECT_EQ(made->width(), 10);
}

TEST_F(QmlWindowTest, DialogFrameLabelsProcessingAndCloseCross)
{
    load(kDialog);
    // Without labels the frame shows "Next" and "Back" in capitals.
    EXPECT_EQ(item("dialogMainLabel")->property("text").toString(), QStringLiteral("NEXT"));
    EXPECT_EQ(item("dialogBackLabel")->property("text").toString(), QStringLiteral("BACK"));
    EXPECT_EQ(item("dialogTitle")->property("text").toString(), QStringLiteral("Add a contact"));
    // The snippet sets no subtitle, so there is no item for one, not even an empty text.
    EXPECT_FALSE(item("dialogSubtitle"));
    grab(QStringLiteral("dialog_container_light.png"));

    click(item("dialogMainArea"));
    EXPECT_EQ(rootValue("mains").toInt(), 1);

    // The caller's processing flag: indicator instead of the label, no back link, no clicks.
    window->setProperty("busy", true);
    EXPECT_TRUE(item("dialogMainProgress"));
    EXPECT_FALSE(item("dialogMainLabel"));
    EXPECT_FALSE(item("dialogBack"));
    // The button itself stays while the frame is busy, so it can still be pressed; the count
    // staying at 1 shows that the press is ignored.
    QQuickItem *button = item("dialogMainButton");
    click(button);
    EXPECT_EQ(rootValue("mains").toInt(), 1);

    // busy goes off first, since it hides the back link too. After that only the null handler can
    // be the reason for the missing link.
    window->setProperty("busy", false);
    window->setProperty("withBack", false);
    EXPECT_FALSE(item("dialogBack"));

    // The cross reaches onDone with the string closeButton, which the snippet stores in result.
    click(item("dialogClose"));
    EXPECT_EQ(rootValue("result").toString(), QStringLiteral("closeButton"));
}

// By keys: Tab reaches the close cross, the main button and the back link in turn; Enter presses
// the focused one, or the main button while none has the focus.
TEST_F(QmlWindowTest, DialogFrameByKeys)
{
    load(kDialog);
    // Key events need an active window with a focused item, so the test stops here if the platform
    // does not activate the window.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The focus can sit on an inner item without a name, so this climbs the parents to the nearest
    // named one. An empty string means that no named item holds the focus.
    const auto focusedName = [this] {
        for (QQuickItem *at = window->activeFocusItem(); at; at = at->parentItem())
            if (!at->objectName().isEmpty())
                return at->objectName();
        return QString();
    };
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window.get(), Qt::Key_Tab);
        order << focusedName();
    }
    EXPECT_EQ(order,
              (QStringList { QStringLiteral("dialogCross"), QStringLiteral("dialogMainButton"),
                             QStringLiteral("dialogBack") }));
    // Three Tabs have left the focus on the back link. One step back reaches the main button,
    // which Return presses; one more reaches the cross, which Space presses.
    QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(rootValue("mains").toInt(), 1);
    QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(rootValue("result").toString(), QStringLiteral("closeButton"));
}

TEST_F(QmlWindowTest, DialogRouteShowsItsViewAndEndsWithItsResult)
{
    // The navigator lives only in this test while the service is shared, so the service is given
    // nullptr at the end; otherwise it would keep a dangling pointer.
    Navigator navigator;
    Route page;
    page.name = QStringLiteral("/start");
    // With this page at the bottom the depth is 1 without a dialog and 2 with one open.
    navigator.push(page);
    DialogService *dialogs = DialogService::instance();
    dialogs->setNavigator(&navigator);
    // Opens a dialog and returns the task that ends with its result. The route is on the stack
    // when the call returns, so its id can be read from navigator.top() straight away.
    const auto open = [&](bool dismissible) {
        DialogRequest request;
        request.source = QUrl(QStringLiteral("qrc:/Vantrelux/Dialogs/NoticeDialog.qml"));
        request.properties
            = { { QStringLiteral("titles"), QStringList { QStringLiteral("Not here") } },
                { QStringLiteral("subTitles"), QStringList { QStringLiteral("Try later") } } };
        request.barrierDismissible = dismissible;
        return dialogs->showVxDialog(std::move(request));
    };
    // The frame shows the dialog of the route whose id it is given. routeId is undefined at first,
    // so each dialog to be seen needs its id set after it is opened.
    load("property var routeId\n DialogFrame { anchors.fill: parent; routeId: root.routeId }");

    auto task = open(true);
    window->setProperty("routeId", navigator.top()->id);
    ASSERT_TRUE(item("noticeDialog"));
    EXPECT_EQ(item("noticeText")->property("text").toString(), QStringLiteral("Try later"));
    EXPECT_EQ(item("dialogBox")->width(), 460);
    grab(QStringLiteral("notice_dialog_light.png"));
    // Another dialog opening and closing leaves this one's view as it is (what was typed stays).
    QQuickItem *shown = item("noticeDialog");
    // The second dialog lies on top, but the frame still has the first one's id. Comparing item
    // pointers afterwards shows that the view is the same object and was not built anew.
    auto other = open(false);
    dialogs->close(navigator.top()->id, 0);
    test::await(std::move(other));
    EXPECT_EQ(item("noticeDialog"), shown);
    click(item("gotItButton"));
    std::optional<QVariant> result = test::await(std::move(task));
    // An optional with a value means that the dialog was closed with a result; an empty one means
    // that it was dismissed.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->toBool());
    EXPECT_EQ(navigator.depth(), 1);

    // A tap beside an undismissible dialog leaves it; beside a dismissible one it ends it.
    auto kept = open(false);
    // This dialog has a new route id, so the frame has to be told before the tap can concern it.
    window->setProperty("routeId", navigator.top()->id);
    // The box is 460 wide in a window of 600, so a point 5 pixels from the corner falls beside it.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(navigator.depth(), 2);
    // close() ends the dialog that the tap could not, and its value 3 comes back through the task.
    dialogs->close(navigator.top()->id, 3);
    EXPECT_EQ(test::await(std::move(kept))->toInt(), 3);

    auto tapped = open(true);
    window->setProperty("routeId", navigator.top()->id);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(test::await(std::move(tapped)));
    dialogs->setNavigator(nullptr);
}

namespace {

// Two menus in one window: the upper opens on a secondary press, the lower, from y 200 on, on a
// primary press, with its entries built by a function. The handlers write a word each into calls
// through note(), so the order of the words is the order of the callbacks. note() assigns a new
// array from concat(), because a var property signals a change on assignment and not when its
// array is altered in place.
const QByteArray kMenu = R"(
    property var calls: []
    property bool allow: true
    property alias secondary: secondary
    property alias primary: primary
    function note(what) { calls = calls.concat([what]) }
    // A shortcut of the window on the menu key, as a page under the menu's may have.
    Shortcut {
        sequences: ["Menu"]
        onActivated: root.note("shortcut")
    }
    ContextMenu {
        id: secondary
        objectName: "secondaryMenu"
        x: 0; y: 0; width: 200; height: 100
        animated: true
        beforeOpen: () => root.allow
        closeCallback: () => root.note("close")
        primaryPressCallback: () => root.note("primary")
        entryGroups: [[{ title: "Copy", icon: "copy_20", onTap: () => root.note("copy") },
                       { title: "Reply", onTap: () => root.note("reply"),
                         onLongTap: () => root.note("reply long") }],
                      [{ title: "Pin", key: "pin", onTap: () => root.note("pin") },
                       { title: "Delete", icon: "trash_20", onTap: () => root.note("delete") }]]
        Rectangle { width: 200; height: 100; color: "grey" }
    }
    ContextMenu {
        id: primary
        objectName: "primaryMenu"
        x: 0; y: 200; width: 200; height: 100
        openOnPrimaryPress: true
        entryBuilder: () => [[{ title: "Built", onTap: () => root.note("built") }]]
        Rectangle { width: 200; height: 100; color: "grey" }
    }
)";

} // namespace

TEST_F(QmlWindowTest, ContextMenuOpensOnItsButtonOnly)
{
    load(kMenu);
    auto *secondary = window->property("secondary").value<QQuickItem *>();
    auto *primary = window->property("primary").value<QQuickItem *>();
    // The wrapper is the item to press; the object in its menu property is the one whose visible
    // flag tells whether the menu is open.
    auto *secondaryMenu = secondary->property("menu").value<QObject *>();
    auto *primaryMenu = primary->property("menu").value<QObject *>();

    // A primary press on a menu of secondary presses only calls the primary-press callback.
    click(secondary, Qt::LeftButton);
    EXPECT_FALSE(secondaryMenu->property("visible").toBool());
    EXPECT_EQ(rootValue("calls").toStringList(), QStringList({ "primary" }));
    // A secondary press on a menu of primary presses does nothing.
    click(primary, Qt::RightButton);
    EXPECT_FALSE(primaryMenu->property("visible").toBool());

    click(primary, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return primaryMenu->property("visible").toBool(); }));
    // The other menu has four entries, so a single title also shows that its rows are not counted
    // while it is closed.
    ASSERT_EQ(visible("menuRowTitle").size(), 1);
    EXPECT_EQ(visible("menuRowTitle")[0]->property("text").toString(), QStringLiteral("Built"));
    click(visible("menuRow")[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !primaryMenu->property("visible").toBool(); }));
    // The first word is left from the press on the other menu. This menu has no closeCallback, so
    // its closing adds no word.
    EXPECT_EQ(rootValue("calls").toStringList(), QStringList({ "primary", "built" }));
}

TEST_F(QmlWindowTest, ContextMenuRowsAndChoices)
{
    load(kMenu);
    auto *secondary = window->property("secondary").value<QQuickItem *>();
    auto *menu = secondary->property("menu").value<QObject *>();

    // A before-open test that says no keeps the menu closed and calls nothing.
    window->setProperty("allow", false);
    click(secondary, Qt::RightButton);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_TRUE(rootValue("calls").toStringList().isEmpty());

    window->setProperty("allow", true);
    click(secondary, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    // A keyed entry's row is named after its key; the others share one name.
    EXPECT_EQ(visible("menuRow").size(), 3);
    EXPECT_EQ(visible("menuRow_pin").size(), 1);
    // Two groups have one line between them, which is also a row of the model and shifts the
    // indexes after it.
    EXPECT_EQ(visible("menuDivider").size(), 1);
    QList<qint64> unfold;
    for (const QVariant &row : menu->property("rows").toList())
        unfold << row.toMap().value(QStringLiteral("unfoldMs")).toLongLong();
    // The rows are Copy, Reply, the divider, Pin and Delete. The second group starts one step
    // later than the first, so Pin has 200 ms and not 0.
    EXPECT_EQ(unfold, QList<qint64>({ 0, 200, 0, 200, 400 }));
    // The longest unfold time is 400 ms, so 450 ms wait it out before the picture is taken.
    QTest::qWait(450);
    grab(QStringLiteral("context_menu_light.png"));

    // A long press on an entry without its own long-press action runs its tap action; the close
    // callback runs for the choice and again when the menu has closed.
    const QVariantList rows = menu->property("rows").toList();
    // choose() is called directly, its second argument standing for a long press, which spares the
    // test holding a button down. Index 3 is Pin, as the divider has index 2, and Pin has no
    // onLongTap.
    QMetaObject::invokeMethod(secondary, "choose", Q_ARG(QVariant, rows[3]), Q_ARG(QVariant, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rootValue("calls").toStringList().size() == 3; }));
    EXPECT_EQ(rootValue("calls").toStringList(), QStringList({ "pin", "close", "close" }));
    window->setProperty("calls", QVariantList());
    // Index 1 is Reply, whose own onLongTap runs in place of onTap. Only the first word is
    // compared, since the close callback may add its own behind it.
    QMetaObject::invokeMethod(secondary, "choose", Q_ARG(QVariant, rows[1]), Q_ARG(QVariant, true));
    EXPECT_EQ(rootValue("calls").toStringList().first(), QStringLiteral("reply long"));

    // The named row takes a click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
    // Emptied once more, after the menu has gone, so that the first word comes from the click on
    // the row.
    window->setProperty("calls", QVariantList());
    click(secondary, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    // Lets the rows finish unfolding, so that the click goes to a row in its final place.
    QTest::qWait(450);
    click(visible("menuRow_pin")[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rootValue("calls").toStringList().isEmpty(); }));
    EXPECT_EQ(rootValue("calls").toStringList().first(), QStringLiteral("pin"));
}

TEST_F(QmlWindowTest, AContextMenuRunsByKeyboard)
{
    load(kMenu);
    auto *secondary = window->property("secondary").value<QQuickItem *>();
    auto *menu = secondary->property("menu").value<QObject *>();
    // Gives the title of the marked row, or the number of marks when there is not exactly one, so
    // that a failed comparison says what was on screen. A title belongs to the mark when its
    // grandparent is the mark's parent; the lookup therefore depends on how the row's items are
    // nested.
    const auto current = [&] {
        const QList<QQuickItem *> marks = visible("menuRowCurrent");
        if (marks.size() != 1)
            return QString::number(marks.size()) + QStringLiteral(" marks");
        const QList<QQuickItem *> titles = visible("menuRowTitle");
        for (QQuickItem *title : titles)
            if (title->parentItem()->parentItem() == marks.first()->parentItem())
                return title->property("text").toString();
        return QString();
    };

    // Without the switch no key opens it: the window's shortcut takes the menu key.
    secondary->forceActiveFocus();
    // The wrapper has the focus here and again after keyboardOpens is set, so the switch is the
    // only difference between the two presses.
    QTest::keyClick(window.get(), Qt::Key_Menu);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_EQ(rootValue("calls").toStringList(), QStringList { QStringLiteral("shortcut") });
    window->setProperty("calls", QVariantList());

    // With it the focused wrapper takes the key before the shortcut.
    secondary->setProperty("keyboardOpens", true);
    QTest::keyClick(window.get(), Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    // An empty list shows that the shortcut did not run in addition to the menu.
    EXPECT_TRUE(rootValue("calls").toStringList().isEmpty());
    // Opened by a key, the menu marks its first row at once, so that Return or the arrows have a
    // starting point.
    EXPECT_EQ(current(), QStringLiteral("Copy"));
    // Down passes the line between the groups; Up goes round the top.
    QTest::keyClick(window.get(), Qt::Key_Down);
    // From Copy two steps lead over Reply to Pin; if the divider counted as a stop, the mark would
    // not be on Pin yet.
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("Pin"));
    // Two steps lead back over Reply to Copy, and the third goes from the first row round to the
    // last.
    QTest::keyClick(window.get(), Qt::Key_Up);
    QTest::keyClick(window.get(), Qt::Key_Up);
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_EQ(current(), QStringLiteral("Delete"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
    // The action runs ahead of the close callback, so its word is the first one.
    EXPECT_EQ(rootValue("calls").toStringList().first(), QStringLiteral("delete"));
    // The focus is back on the wrapper: Shift+F10 opens it again, Escape closes it unchosen.
    EXPECT_TRUE(secondary->hasActiveFocus());
    window->setProperty("calls", QVariantList());
    QTest::keyClick(window.get(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
    // Escape runs the close callback once and no action. The callback can come after the menu has
    // turned invisible, hence a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return rootValue("calls").toStringList() == QStringList { QStringLiteral("close") };
    }));

    // A pointer's menu marks no row.
    click(secondary, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    EXPECT_TRUE(visible("menuRowCurrent").isEmpty());
}

TEST_F(QmlWindowTest, OverlayLayerGoesOnAClick)
{
    // preview is a Component, so loading it makes no rectangle; the item appears only when the
    // overlay is shown with it.
    load(R"(
        property Component preview: Rectangle { objectName: "preview"; width: 100; height: 100 }
        OverlayLayer {}
    )");
    CustomOverlay *overlay = CustomOverlay::instance();
    overlay->show(window->property("preview").value<QQmlComponent *>());
    ASSERT_TRUE(item("preview"));
    // The layer has no size in the snippet, yet it spans the window's full width of 600.
    EXPECT_EQ(item("overlayLayer")->width(), 600);
    grab(QStringLiteral("overlay_light.png"));
    click(item("overlayShade"));
    // The click hides the shared overlay itself and not just its picture, so the next test finds
    // it free.
    EXPECT_FALSE(overlay->shown());
    EXPECT_FALSE(item("preview"));
}

TEST_F(QmlWindowTest, ToastLayerShowsTheToastsOfTheWindow)
{
    load("ToastLayer {}");
    ToastModel *toasts = ToastModel::instance();
    // Loading the layer is what makes it known to the model, and a model without a layer drops its
    // toasts.
    EXPECT_TRUE(toasts->hasLayer());
    toasts->toast(QStringLiteral("Copied to clipboard"));
    QQuickItem *toast = item("toast");
    ASSERT_TRUE(toast);
    EXPECT_EQ(item("toastText")->property("text").toString(),
              QStringLiteral("Copied to clipboard"));
    // Centred, with 80 % of the free height above it.
    EXPECT_NEAR(toast->x() + toast->width() / 2, 300, 1);
    // With a toast 40 high, for example, y is (500 - 40) * 0.8 = 368, which leaves 92 below it.
    EXPECT_NEAR(toast->y(), (500 - toast->height()) * 0.8, 1);
    // The picture waits for the fade-in to end, or it would show a half transparent toast.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast->opacity() == 1.0; }));
    grab(QStringLiteral("toast_light.png"));
    // A dark theme's toast keeps its edge by a light frame.
    Theme::instance()->setThemeIndex(1);
    window->setColor(Theme::instance()->scaffoldBackground());
    // The pixel read is in the middle of the toast's top edge, where the frame lies. The window is
    // grabbed again on each try, because the new colours show only after a repaint.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return window->grabWindow().pixelColor(int(toast->x() + toast->width() / 2),
                                               int(toast->y()))
            == Theme::instance()->toastFrame();
    }));
    grab(QStringLiteral("toast_dark.png"));
    Theme::instance()->start(0);
    // Destroying the window destroys the layer in it, and the model must notice, or later toasts
    // would be queued for nobody.
    window.reset();
    EXPECT_FALSE(toasts->hasLayer());
}

namespace {

// The content is 5000 high in a window of 500, so contentY runs from 0 to 4500, and a step from
// 4490 can move 10 at most. StopAtBounds keeps the list from overshooting its ends, which would
// upset the distances measured.
const QByteArray kList = R"(
    property alias list: list
    property alias accelerator: accelerator
    ListView {
        id: list
        anchors.fill: parent
        model: 100
        boundsBehavior: Flickable.StopAtBounds
        delegate: Rectangle { width: 600; height: 50; color: index % 2 ? "white" : "grey" }
    }
    ScrollAccelerator { id: accelerator; flickable: list }
)";

} // namespace

TEST_F(QmlWindowTest, ScrollAccelerationAddsToMouseWheelStepsOnly)
{
    load(kList);
    auto *list = window->property("list").value<QQuickItem *>();
    auto *accelerator = window->property("accelerator").value<ScrollAccelerator *>();
    // No setting reachable here: off.
    EXPECT_FALSE(accelerator->accelerate());

    ulong timestamp = 1000;
    // Sends one wheel event with the list placed at from, and returns the distance moved, positive
    // towards the end. A mouse step has no pixel delta and no scroll phase; a trackpad step has
    // both. Since contentY is set each time, no run builds on the one before.
    const auto scrolled = [&](bool accelerate, bool trackpad, double from, int delta) {
        accelerator->setAccelerate(accelerate);
        list->setProperty("contentY", from);
        const QPointF at(300, 250);
        // Both kinds of event name the same pointing device, so only the deltas and the phase can
        // tell a trackpad from a mouse here.
        QWheelEvent event(at, window->mapToGlobal(at.toPoint()),
                          trackpad ? QPoint(0, delta / 4) : QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier,
                          trackpad ? Qt::ScrollUpdate : Qt::NoScrollPhase, false,
                          Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
        // The list measures the speed of the wheel between events: a second apart.
        timestamp += 1000;
        event.setTimestamp(timestamp);
        QCoreApplication::sendEvent(window.get(), &event);
        // The list may glide to its new place, so the distance counts only when it has stopped.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->property("moving").toBool(); }, 3000));
        return list->property("contentY").toDouble() - from;
    };
    // How far one step goes without acceleration is up to Qt, so it is measured first and the
    // other distances are compared with it.
    const double plain = scrolled(false, false, 1000, -120);
    ASSERT_GT(plain, 0);
    // A delta of 120 is one notch of a common wheel, negative towards the end of the list.
    // Acceleration adds 40 pixels in the direction of travel, so the sign changes with it in the
    // next check.
    EXPECT_DOUBLE_EQ(scrolled(true, false, 1000, -120), plain + 40);
    EXPECT_DOUBLE_EQ(scrolled(true, false, 1000, 120), -plain - 40);
    // Never past the end of the list (100 rows of 50 in 500).
    EXPECT_DOUBLE_EQ(scrolled(true, false, 4490, -120), 10);
    // A trackpad scrolls as it is.
    const double trackpad = scrolled(false, true, 1000, -120);
    // The trackpad is compared with its own plain distance, as it sends a pixel delta of -30
    // beside the angle of -120.
    EXPECT_DOUBLE_EQ(scrolled(true, true, 1000, -120), trackpad);
    EXPECT_TRUE(accelerator->notAMouse());
}

} // namespace vx
