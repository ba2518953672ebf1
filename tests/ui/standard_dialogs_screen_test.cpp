/*
 * Opens the program's standard dialogs through the dialog service and operates them with clicks
 * and keys, down to the results their callers get. A dialog is pushed as a route above a start
 * page; the test then gives that route's id to a frame in the window, which shows it. Closing pops
 * the route, ends the awaited task and switches the hot keys back on, partly only after the event
 * loop has run. The service is a singleton, so each test lends it a navigator and a hot key
 * counter and takes them back at the end.
 */
#include "actions/lock/hot_keys.h"
#include "element_samples.h"
#include "l10n/s.h"
#include "qml_window_test.h"
#include "system/deployment_config.h"
#include "test_util.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/dialogs/shell_notices.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

// Counts the calls only. An open dialog has to switch the keys off once, and its closing has to
// switch them on once.
class CountingHotKeys : public HotKeys
{
public:
    void registerHotkeys() override { ++registered; }
    void unregisterHotKeys() override { ++unregistered; }
    int registered = 0;
    int unregistered = 0;
};

// The dialogs in the window's dialog route, opened the way the program opens them.
class StandardDialogsTest : public test::QmlWindowTest
{
protected:
    void SetUp() override
    {
        QmlWindowTest::SetUp();
        Route page;
        page.name = QStringLiteral("/start");
        // The page below the dialogs: depth 1 means that no dialog is open, depth 2 that one is.
        navigator.push(page);
        // The service gets a bare pointer to the fixture's navigator, so it has to be taken back
        // in TearDown before the navigator is destroyed.
        dialogs->setNavigator(&navigator);
        dialogs->setHotKeys(hotKeys);
        // The frame shows the route whose id the window carries; showTop sets that id once a
        // dialog is open.
        load("property var routeId\n DialogFrame { anchors.fill: parent; routeId: root.routeId }");
    }
    void TearDown() override
    {
        dialogs->setNavigator(nullptr);
        dialogs->setHotKeys(nullptr);
        QmlWindowTest::TearDown();
    }
    // Shows the dialog on top of the navigator in the frame.
    void showTop()
    {
        // Exactly one dialog above the start page, otherwise the top route would not be the one
        // the test means.
        ASSERT_EQ(navigator.depth(), 2);
        window->setProperty("routeId", navigator.top()->id);
        // One frame lays the dialog out before anything in it is clicked.
        window->grabWindow();
    }
    // Sends one key click per character to the window, which passes it to the item with the focus.
    // Only Latin-1 characters can be typed this way.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
    }

    Navigator navigator;
    DialogService *dialogs = DialogService::instance();
    std::shared_ptr<CountingHotKeys> hotKeys = std::make_shared<CountingHotKeys>();
};

using test::QmlWindowTest;

// What the dialog handed over with a report. The reasons add up, while the two callbacks are those
// of the latest report.
struct Report
{
    QStringList reasons;
    std::function<void()> success;
    std::function<void()> failure;
};

} // namespace

TEST_F(StandardDialogsTest, ReportDialogSendsOnceAndClosesOnSuccess)
{
    // Declared before the dialog is opened, because the send handler writes into it by reference.
    Report sent;
    ShellNotices notices(nullptr, dialogs);
    notices.showReportContactDialog(
        [&sent](QString reason, std::function<void()> success, std::function<void()> failure) {
            sent.reasons << reason;
            sent.success = std::move(success);
            sent.failure = std::move(failure);
        });
    showTop();
    ASSERT_TRUE(item("reportContactDialog"));
    EXPECT_EQ(hotKeys->unregistered, 1) << "Escape reaches the dialog";
    EXPECT_EQ(item("dialogBox")->width(), 460);
    EXPECT_FALSE(item("reportButton")) << "only Cancel with an empty reason";
    ASSERT_TRUE(item("dialogCancel"));
    // Typed keys reach the input only in an active window, so the test waits for the activation.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_FALSE(item("reportButton")) << "a blank reason";
    // Takes the space away again, so that the count below starts from an empty field.
    QTest::keyClick(window.get(), Qt::Key_Backspace);

    // Sixty letters are typed and fifty stay: the input drops the rest at once and not only when
    // the report is sent.
    type(QString(60, QLatin1Char('a')));
    auto *input = item("dialogInput");
    EXPECT_EQ(input->property("text").toString().size(), 50) << "cut while typing";
    ASSERT_TRUE(item("reportButton"));
    grab(QStringLiteral("report_dialog_light.png"));

    click(item("reportButton"));
    EXPECT_EQ(sent.reasons.size(), 1);
    EXPECT_TRUE(item("reportButton")
                    ->findChild<QQuickItem *>(QStringLiteral("buttonProgress"))
                    ->isVisible())
        << "the busy look while it is sent";
    // Changes the reason while the first report is under way; neither this nor another click may
    // start a second one.
    type(QStringLiteral("b"));
    click(item("reportButton"));
    EXPECT_EQ(sent.reasons.size(), 1) << "no second report while the first is sent";

    // A failure leaves the dialog open and frees the button, so the next click sends again and
    // replaces both callbacks.
    sent.failure();
    EXPECT_TRUE(item("reportContactDialog")) << "open, the reason in place";
    click(item("reportButton"));
    ASSERT_EQ(sent.reasons.size(), 2);
    // Belongs to the second report, since the handler overwrote the callback of the first.
    sent.success();
    // The closing ends in the event loop, so the hot keys come back a little after the success
    // callback has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKeys->registered == 1; }));
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(StandardDialogsTest, ConfirmationTextsAndCancel)
{
    // The subtitle and the button's text are empty: the first is left out, the second falls back
    // to the default label.
    ConfirmationDialogState state(QStringLiteral("Delete the chat?"), QString(), QString(), 3,
                                  nullptr);
    // The request is given the state's address, so the state lives in the test's scope until the
    // task has ended.
    auto task = dialogs->showVxDialog(confirmationRequest(&state));
    showTop();
    // The label is a child of the button, found by its object name; the button itself must be
    // there, as the lookup is not checked for null.
    const auto label = [&](const char *button) {
        return item(button)
            ->findChild<QQuickItem *>(QStringLiteral("buttonLabel"))
            ->property("text")
            .toString();
    };
    EXPECT_EQ(label("confirmButton"), QStringLiteral("REMOVE"));
    EXPECT_EQ(label("dialogCancel"), QStringLiteral("CANCEL"));
    EXPECT_FALSE(item("confirmationSubTitle")) << "no subtitle, only the title line";
    click(item("dialogCancel"));
    const std::optional<QVariant> result = test::await(std::move(task));
    // The task ends with a value, and that value is a null variant. A confirmation gives true
    // instead, as the test of the confirm button shows.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isNull()) << "Cancel: no confirmation";
    EXPECT_EQ(navigator.depth(), 1);
}

// Cancel first closes the dialog, then runs the caller's extra callback.
TEST_F(QmlWindowTest, CancelClosesBeforeItsCallback)
{
    // Both steps append to one list, so the list shows their order and not just that both
    // happened.
    load(R"(
        property var order: []
        function cancelWithExtra() { dialog.cancel(() => root.order = root.order.concat(["extra"])) }
        VxDialog { id: dialog; onDone: root.order = root.order.concat(["closed"]) }
    )");
    QMetaObject::invokeMethod(window.get(), "cancelWithExtra");
    EXPECT_EQ(rootValue("order").toStringList(),
              (QStringList { QStringLiteral("closed"), QStringLiteral("extra") }));
}

TEST_F(StandardDialogsTest, ConfirmStaysOpenUntilTheCallerIsDone)
{
    std::function<void()> done;
    // The handler only keeps the completion, as a caller with work still under way would. Until it
    // is called, the dialog has to wait.
    ConfirmationDialogState state(
        QStringLiteral("Leave the group?"), QStringLiteral("You will not get its messages."),
        QStringLiteral("Leave"), 10, [&](std::function<void()> completion) { done = completion; });
    auto task = dialogs->showVxDialog(confirmationRequest(&state));
    showTop();
    EXPECT_TRUE(item("confirmationSubTitle"));
    click(item("confirmButton"));
    ASSERT_TRUE(done);
    // Confirming alone does not pop the route.
    EXPECT_EQ(navigator.depth(), 2);
    // Now the dialog closes, and its task ends with true.
    done();
    EXPECT_TRUE(test::await(std::move(task))->toBool());
}

TEST_F(StandardDialogsTest, FeatureNoticeOpensTheUpdateFeedAndStaysOpen)
{
    // Collects the https addresses that are opened, so the click on the update button can be
    // checked by its target.
    auto opened = std::make_unique<test::OpenedUrls>(QStringLiteral("https"));
    ShellUpdateDialogs updates(dialogs);
    auto task = updates.showNotAvailableFeatureDialog();
    showTop();
    ASSERT_TRUE(item("notAvailableFeatureDialog"));
    EXPECT_FALSE(item("gotItButton")) << "its own buttons replace Got it";
    const QList<QQuickItem *> texts = visible("noticeText");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->property("text").toString(), S::featureNotAvailableSubTitle());
    click(item("updateButton"));
    // The address comes from the deployment's configuration; the test compares with the same
    // source and not with a fixed text.
    EXPECT_EQ(opened->urls, QList<QUrl> { DeploymentConfig::current().updateFeed });
    EXPECT_EQ(navigator.depth(), 2) << "the dialog stays open";
    // Opening the feed did not close the dialog, so it is cancelled here. The second notice needs
    // depth 1 again, because showTop expects exactly one dialog.
    click(item("dialogCancel"));
    test::await(std::move(task));
    EXPECT_EQ(navigator.depth(), 1);
    opened.reset();

    // The function notice: its texts and Got it.
    auto notice = updates.showNotAvailableFunctionDialog();
    showTop();
    ASSERT_TRUE(item("notAvailableFunctionDialog"));
    EXPECT_EQ(visible("noticeTitle")[0]->property("text").toString(),
              S::functionNotAvailableTitle());
    click(item("gotItButton"));
    test::await(std::move(notice));
    EXPECT_EQ(navigator.depth(), 1);
}

// The choice list of a select-link button: the hot keys are off while it is open; a row calls
// back with its index and closes the list.
TEST_F(StandardDialogsTest, SelectLinkButtonOpensItsChoices)
{
    // Drops the window loaded by SetUp, since this test loads another one with the buttons in it.
    window.reset();
    load(R"(
        property var routeId
        property var chosen: []
        SelectLinkButton {
            objectName: "select"; text: "Mine"; items: ["All", "Mine", "Subscribed"]
            selectHandler: index => root.chosen = root.chosen.concat([index])
        }
        SelectLinkButton { objectName: "inert"; y: 40; text: "Mine"; items: ["All"] }
        DialogFrame {
            anchors.fill: parent; routeId: root.routeId; visible: root.routeId !== undefined
        }
    )");
    // This button has choices but no handler; the click must leave the navigator alone.
    click(item("inert"));
    EXPECT_EQ(navigator.depth(), 1) << "without a handler it opens nothing";
    click(item("select"));
    showTop();
    EXPECT_EQ(hotKeys->unregistered, 1);
    EXPECT_EQ(item("dialogBox")->width(), 368);
    // Three rows of 40 and 32 more around them, 152 in all.
    EXPECT_EQ(item("selectLinkDialog")->height(), 3 * 40 + 32);
    const QList<QQuickItem *> rows = visible("choiceRow");
    ASSERT_EQ(rows.size(), 3);
    // The row of the button's current text, "Mine" at index 1, is filled; the first row stays
    // fully transparent.
    EXPECT_EQ(rows[1]->property("color").value<QColor>(),
              Theme::instance()->colorScheme().inverseSurface());
    EXPECT_EQ(rows[0]->property("color").value<QColor>().alpha(), 0);
    click(rows[2]);
    // The third row is index 2, counted from zero.
    EXPECT_EQ(rootValue("chosen").toList(), QVariantList { 2 });
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKeys->registered == 1; }))
        << "on again once it has closed";
    EXPECT_EQ(navigator.depth(), 1);
}

} // namespace vx
