/*
 * Runs the states behind the report and confirmation dialogs, and the opening of the update page,
 * with no QML. The tests give a dialog a callback that stores the completions it is handed, so the
 * test plays the slow caller and decides when the work succeeds or fails. What a user would notice
 * is read from processing() and from closeRequested, counted by a signal spy. The update test
 * swaps the shared deployment settings and has to put them back.
 */
#include "element_samples.h"
#include "l10n/s.h"
#include "system/deployment_config.h"
#include "ui/dialogs/dialog_states.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace vx {

namespace {

// What the sender of a report was handed.
struct Sent
{
    QStringList reasons;
    std::function<void()> success;
    std::function<void()> failure;
};

// The callback refers to the Sent it was given, so that object has to outlive the dialog. Reasons
// add up and so count the reports; the two completions are those of the latest report.
ReportContactCallback recordInto(Sent &sent)
{
    return [&sent](QString reason, std::function<void()> success, std::function<void()> failure) {
        sent.reasons << reason;
        sent.success = std::move(success);
        sent.failure = std::move(failure);
    };
}

} // namespace

TEST(DialogStates, ReasonIsCutTo50CharactersAndMustNotBeBlank)
{
    Sent sent;
    ReportContactDialogState dialog(recordInto(sent));
    EXPECT_FALSE(dialog.reportShown());
    dialog.setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.reportShown()) << "a reason of spaces only";
    dialog.setText(QStringLiteral("  a"));
    EXPECT_TRUE(dialog.reportShown());
    dialog.setText(QString());
    EXPECT_FALSE(dialog.reportShown());

    dialog.setText(QString(60, QLatin1Char('x')));
    EXPECT_EQ(dialog.text().size(), 50);
    // Characters, not UTF-16 units: an emoji (two units) counts once and is never split.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString many;
    for (int i = 0; i < 60; ++i)
        many += emoji;
    // Sixty emoji are 120 UTF-16 units; the 50 characters kept are 100 units, hence left(100).
    dialog.setText(many);
    EXPECT_EQ(dialog.text(), many.left(100));
    // The e and its combining accent are two units but one character, so a limit of 2 keeps them
    // and one y.
    EXPECT_EQ(cutToLength(QStringLiteral("e\u0301") + QString(60, QLatin1Char('y')), 2),
              QStringLiteral("e\u0301y"))
        << "a letter with its accent is one character";
}

// Report hands over the reason as typed; while it is being sent Report takes no press, also
// when the reason is edited meanwhile.
TEST(DialogStates, ReportIsSentOnceUntilItFails)
{
    Sent sent;
    // Held by pointer so that the test can destroy the dialog before its completions run.
    auto dialog = std::make_unique<ReportContactDialogState>(recordInto(sent));
    QSignalSpy closed(dialog.get(), &DialogState::closeRequested);
    dialog->report();
    EXPECT_TRUE(sent.reasons.isEmpty()) << "no reason, no report";

    dialog->setText(QStringLiteral(" spam "));
    dialog->report();
    EXPECT_EQ(sent.reasons, QStringList { QStringLiteral(" spam ") }) << "not trimmed";
    EXPECT_TRUE(dialog->processing());
    dialog->report();
    // An edit must not end the processing state, or the next press would send a second report.
    dialog->setText(QStringLiteral(" spam!"));
    dialog->report();
    EXPECT_EQ(sent.reasons.size(), 1) << "no second report while the first is sent";
    EXPECT_TRUE(dialog->processing());

    // A failure leaves the dialog open and ready to send again; only the success of the second
    // report asks to close.
    sent.failure();
    EXPECT_FALSE(dialog->processing());
    EXPECT_EQ(dialog->text(), QStringLiteral(" spam!")) << "the reason stays in place";
    EXPECT_EQ(closed.size(), 0);
    dialog->report();
    EXPECT_EQ(sent.reasons.size(), 2);
    sent.success();
    EXPECT_EQ(closed.size(), 1);

    // The dialog dismissed before the sender answers: its callbacks do nothing.
    const auto success = sent.success;
    const auto failure = sent.failure;
    dialog.reset();
    success();
    failure();
}

TEST(DialogStates, ConfirmationClosesWhenTheCallerIsDone)
{
    std::function<void()> done;
    int calls = 0;
    // The label is given empty, so confirmLabel() falls back to S::removeButton().
    ConfirmationDialogState dialog(QStringLiteral("Delete?"), QString(), QString(), 3,
                                   [&](std::function<void()> completion) {
                                       ++calls;
                                       done = std::move(completion);
                                   });
    EXPECT_EQ(dialog.confirmLabel(), S::removeButton());
    QSignalSpy closed(&dialog, &DialogState::closeRequested);
    dialog.confirm();
    EXPECT_TRUE(dialog.processing());
    EXPECT_EQ(closed.size(), 0) << "open until the caller calls back";
    dialog.confirm();
    EXPECT_EQ(calls, 1) << "a second press while it works does nothing";
    done();
    EXPECT_EQ(closed.size(), 1);

    ConfirmationDialogState named(QStringLiteral("Leave?"), QStringLiteral("For good"),
                                  QStringLiteral("Leave"), 10, nullptr);
    EXPECT_EQ(named.confirmLabel(), QStringLiteral("Leave"));
}

// "Update now" opens the update feed of the deployment (no store listing on Linux).
TEST(DialogStates, UpdatePageIsTheUpdateFeed)
{
    // The address opened is read back from this catcher, so it has to be in place before open()
    // runs.
    test::OpenedUrls catcher(QStringLiteral("https"));
    const DeploymentConfig before = DeploymentConfig::current();
    DeploymentConfig config = before;
    config.updateFeed = QUrl(QStringLiteral("https://updates.example.org/desktop/"));
    DeploymentConfig::setCurrent(config);
    EXPECT_TRUE(UpdatePage::open());
    EXPECT_EQ(catcher.urls, QList<QUrl> { config.updateFeed });
    // Without this, later tests in the same process would see the example feed.
    DeploymentConfig::setCurrent(before);
}

} // namespace vx
