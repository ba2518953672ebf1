/*
 * Tests the logic under the dialogs with no window: the life of a toast, the rows of a menu, the
 * size of a dialog box, the overlay and the service that opens dialogs as routes. Toasts run on a
 * fake clock moved by hand, so their limits are checked to the millisecond. A dialog is opened
 * above a page already on the navigator, and its task ends with a value when it is closed, or with
 * none when it is dismissed or popped. A recorder stands in for the hot keys and shows when they
 * are given up and taken back.
 */
#include "actions/lock/hot_keys.h"
#include "fake_clock.h"
#include "test_util.h"
#include "ui/dialogs/custom_overlay.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/invite_friend.h"
#include "ui/dialogs/menu_layout.h"
#include "ui/dialogs/toast_model.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {

namespace {

using namespace std::chrono_literals;

// The texts shown, oldest first.
QStringList shownTexts(const ToastModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row).data(ToastModel::TextRole).toString();
    return texts;
}

// The constructor attaches a layer, because a model without one drops its toasts. The clock is
// declared before the model, so it is in place when the model is made and outlives it. The tester
// follows the model's signals and aborts the run on the first inconsistent change.
class ToastModelTest : public ::testing::Test
{
protected:
    ToastModelTest() { model.attachLayer(); }

    test::FakeClock clock;
    ToastModel model { nullptr };
    QAbstractItemModelTester tester { &model,
                                      QAbstractItemModelTester::FailureReportingMode::Fatal };
};

TEST_F(ToastModelTest, TwoToastsASecondApartEachKeepTheirOwnTime)
{
    model.toast(QStringLiteral("first"));
    clock.advance(1000ms);
    model.toast(QStringLiteral("second"));
    // Both are shown, the newer drawn last (on top).
    EXPECT_EQ(shownTexts(model), QStringList({ "first", "second" }));

    // The first fades out 2.3 s after it appeared and is gone at 2.6 s.
    clock.advance(1300ms);
    // At 2.3 s ShownRole turns false for the first toast, which starts its fade; the row itself
    // stays until the fade is over.
    EXPECT_FALSE(model.index(0).data(ToastModel::ShownRole).toBool());
    EXPECT_TRUE(model.index(1).data(ToastModel::ShownRole).toBool());
    clock.advance(300ms);
    EXPECT_EQ(shownTexts(model), QStringList({ "second" }));
    // The second toast appeared at 1.0 s and is due to go at 3.6 s. The clock stands at 2.6 s, so
    // 999 ms still leave it and one more removes it.
    clock.advance(999ms);
    EXPECT_EQ(shownTexts(model), QStringList({ "second" }));
    clock.advance(1ms);
    EXPECT_TRUE(shownTexts(model).isEmpty());
}

TEST_F(ToastModelTest, GivenDurationStaysBetweenTheFades)
{
    model.toast(QStringLiteral("long"), 5000ms);
    // A fade-in of 300 ms comes before the 5000 given, so the fade-out starts at 5300 and the row
    // goes at 5600.
    clock.advance(5299ms);
    EXPECT_TRUE(model.index(0).data(ToastModel::ShownRole).toBool());
    clock.advance(1ms);
    EXPECT_FALSE(model.index(0).data(ToastModel::ShownRole).toBool());
    clock.advance(300ms);
    EXPECT_EQ(model.rowCount(), 0);
    // A duration of none from QML is the default one.
    model.show(QStringLiteral("default"), 0);
    // The default is 2000 ms between two fades of 300, so 2600 in all.
    clock.advance(2600ms);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ToastModelTest, WithoutALayerNothingIsShown)
{
    model.detachLayer();
    model.toast(QStringLiteral("lost"));
    EXPECT_EQ(model.rowCount(), 0);
    // A dropped toast must not leave a timer behind either.
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(MenuLayout, RowsDividersAndUnfoldTimes)
{
    struct Case
    {
        const char *name;
        std::vector<int> groups;
        std::vector<MenuRow> rows;
    };
    // An expected row holds the divider flag, the group, the entry's index in it (-1 for a
    // divider), the unfold step and its time at 200 ms a step. In these cases the step is group
    // plus index: the last entry of two groups of two has 1 + 1 = 2, so 400 ms. A divider carries
    // the number of the group below it and has no delay.
    const Case cases[] = {
        { "two groups of two",
          { 2, 2 },
          { { false, 0, 0, 0, 0ms },
            { false, 0, 1, 1, 200ms },
            { true, 1, -1, 0, 0ms },
            { false, 1, 0, 1, 200ms },
            { false, 1, 1, 2, 400ms } } },
        { "one group",
          { 3 },
          { { false, 0, 0, 0, 0ms }, { false, 0, 1, 1, 200ms }, { false, 0, 2, 2, 400ms } } },
        { "no groups", {}, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(menuRows(c.groups), c.rows) << c.name;
}

TEST(DialogBox, SizeFromWindowAndFactor)
{
    struct Case
    {
        const char *name;
        QSizeF view;
        double windowHeight;
        std::optional<double> heightFactor;
        std::optional<double> width;
        QSizeF box;
    };
    // The height limit is 90 % of the window, 720 of 800. A factor takes its share of that, 0.5
    // giving 360 although the view is only 200 high; without one the view's own height counts up
    // to the limit. The width is 460 unless one is given, and the view's 300 plays no part.
    const Case cases[] = {
        { "height factor", { 300, 200 }, 800, 0.5, std::nullopt, { 460, 360 } },
        { "tall view is cut", { 300, 2000 }, 800, std::nullopt, std::nullopt, { 460, 720 } },
        { "short view keeps its height",
          { 300, 200 },
          800,
          std::nullopt,
          std::nullopt,
          { 460, 200 } },
        { "given width", { 300, 200 }, 800, std::nullopt, 600.0, { 600, 200 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(dialogBoxSize(c.view, c.windowHeight, c.heightFactor, c.width), c.box) << c.name;
}

TEST(CustomOverlay, OneLayerAtATime)
{
    CustomOverlay overlay { nullptr };
    QSignalSpy changes(&overlay, &CustomOverlay::shownChanged);
    QQmlComponent first;
    QQmlComponent second;
    // Hiding an overlay that is not shown sends no signal.
    overlay.hide();
    EXPECT_EQ(changes.count(), 0);
    overlay.show(&first);
    overlay.show(&second);
    EXPECT_TRUE(overlay.shown());
    // The second show() was ignored: the first component stays until hide(), and no second signal
    // went out.
    EXPECT_EQ(overlay.content(), &first);
    EXPECT_EQ(changes.count(), 1);
    overlay.hide();
    EXPECT_FALSE(overlay.shown());
    EXPECT_EQ(overlay.content(), nullptr);
    overlay.hide();
    EXPECT_EQ(changes.count(), 2);
}

// Notes the order of the calls and registers nothing with the system.
class RecordingHotKeys : public HotKeys
{
public:
    void registerHotkeys() override { calls << QStringLiteral("register"); }
    void unregisterHotKeys() override { calls << QStringLiteral("unregister"); }
    QStringList calls;
};

class DialogServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Route page;
        page.name = QStringLiteral("/splitView");
        navigator.push(page);
        service.setNavigator(&navigator);
        service.setHotKeys(hotKeys);
    }
    // The dialog is already on the navigator when this returns, so the tests can read topId()
    // before they await the task.
    QCoro::Task<std::optional<QVariant>> open(bool dismissible)
    {
        DialogRequest request;
        request.source = QUrl(QStringLiteral("qrc:/test/Dialog.qml"));
        request.barrierDismissible = dismissible;
        return service.showVxDialog(std::move(request));
    }
    quint64 topId() const { return navigator.top()->id; }

    // Declared before the service, which is handed its address, so that it is destroyed after it.
    Navigator navigator;
    DialogService service { nullptr };
    std::shared_ptr<RecordingHotKeys> hotKeys = std::make_shared<RecordingHotKeys>();
};

TEST_F(DialogServiceTest, ClosedWithAValueGivesItAfterTheHotKeysAreBack)
{
    auto task = open(true);
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.top()->name, QStringLiteral("vxDialog"));
    EXPECT_TRUE(navigator.isDialogOpen());
    // The page below stays drawn under the dialog.
    EXPECT_EQ(navigator.firstShownRow(), 0);
    EXPECT_EQ(hotKeys->calls, QStringList({ "unregister" }));

    service.close(topId(), QStringLiteral("closeButton"));
    const std::optional<QVariant> result = test::await(std::move(task));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toString(), QStringLiteral("closeButton"));
    // When the caller has its value, the route is gone and the hot keys are registered again.
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(hotKeys->calls, QStringList({ "unregister", "register" }));
    EXPECT_EQ(service.openCount(), 0);
}

TEST_F(DialogServiceTest, DismissedOrPoppedGivesNone)
{
    auto tapped = open(true);
    service.dismiss(topId());
    EXPECT_FALSE(test::await(std::move(tapped)));

    auto popped = open(true);
    // The route is popped past the service, which still has to end the task, or its caller would
    // wait forever.
    navigator.pop();
    EXPECT_FALSE(test::await(std::move(popped)));
    EXPECT_EQ(hotKeys->calls, QStringList({ "unregister", "register", "unregister", "register" }));
}

TEST_F(DialogServiceTest, UndismissibleDialogIgnoresATapBesideIt)
{
    auto task = open(false);
    EXPECT_EQ(navigator.top()->name, QStringLiteral("vxUndissmissibleDialog"));
    EXPECT_FALSE(service.request(topId()).value(QStringLiteral("barrierDismissible")).toBool());
    // The ignored tap leaves the task waiting; close() with a value is what ends it.
    service.dismiss(topId());
    EXPECT_EQ(navigator.depth(), 2);
    service.close(topId(), 7);
    EXPECT_EQ(test::await(std::move(task))->toInt(), 7);
}

TEST_F(DialogServiceTest, TwoDialogsEndInAnyOrder)
{
    auto lower = open(true);
    // Kept now, because topId() names the upper dialog once that is open.
    const quint64 lowerId = topId();
    auto upper = open(true);
    // Takes a route from the middle of the stack; the page and the upper dialog remain, so the
    // depth is 2.
    service.close(lowerId, 1);
    EXPECT_EQ(test::await(std::move(lower))->toInt(), 1);
    EXPECT_EQ(navigator.depth(), 2);
    service.close(topId(), 2);
    EXPECT_EQ(test::await(std::move(upper))->toInt(), 2);
}

TEST(InviteFriend, FourLinesOnTheClipboardAndAToast)
{
    const QString text = inviteFriendText(QStringLiteral("Ann"), QStringLiteral("u-42"),
                                          QStringLiteral("https://vantrelux.com"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Communicate securely with Vantrelux!"));
    EXPECT_EQ(lines[1], QStringLiteral("Download for free: https://vantrelux.com"));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("u-42")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("Ann")));

    // The clock stands still, so the toast cannot run out before it is counted.
    test::FakeClock clock;
    ToastModel toasts { nullptr };
    toasts.attachLayer();
    inviteFriendHandler(QStringLiteral("Ann"), QStringLiteral("u-42"), &toasts);
    // Without a working clipboard the rest of the test is skipped, the check of the toast
    // included.
    if (QGuiApplication::clipboard()->text().isEmpty())
        GTEST_SKIP() << "no clipboard on this platform";
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("Username: Ann")));
    ASSERT_EQ(toasts.rowCount(), 1);
    EXPECT_EQ(toasts.index(0).data(ToastModel::TextRole).toString(),
              QStringLiteral("Copied to clipboard"));
}

} // namespace

} // namespace vx
