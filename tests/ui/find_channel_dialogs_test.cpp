/*
 * Tests the states behind two channel dialogs without any view: finding a channel by its id, and
 * confirming a deletion by typing a word. For the first, a fixture puts recorders in place of the
 * callbacks and the look-up, so a test types an id, presses, and reads back what happened and in
 * which order. For the second, the dialog's callbacks write into one list, where the closing is
 * noted as well.
 */
#include "ui/connectors/find_channel_dialogs.h"

#include "l10n/s.h"
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

ChannelRef channel(const QString &id)
{
    ChannelState c;
    c.id = id;
    c.alias = QStringLiteral("Channel ") + id;
    return ChannelRef(c);
}

// The service knows every id but "missing".
QCoro::Task<std::optional<ChannelState>> lookUp(QString id)
{
    // The id is taken by value, so the coroutine frame holds its own copy. There is no co_await
    // here: the answer is ready as soon as the task runs.
    if (id == QLatin1String("missing"))
        co_return std::nullopt;
    co_return *channel(id);
}

// The find dialog over a recording of its callbacks and look-ups.
struct FindFixture
{
    explicit FindFixture(FindChannelDialogState::Mode mode)
    {
        ChannelsActions actions;
        for (const char *name : { "updateChannelAvatar", "addTemporaryChannel", "selectChannel",
                                  "subscribeChannel" }) {
            const QString member = QLatin1String(name);
            // Writes for example selectChannel(news), so one list shows both the channel and the
            // order across the callbacks.
            auto record = [this, member](ChannelState c) {
                calls << member + QLatin1Char('(') + c.id + QLatin1Char(')');
            };
            if (member == QLatin1String("updateChannelAvatar"))
                actions.updateChannelAvatar = record;
            else if (member == QLatin1String("addTemporaryChannel"))
                actions.addTemporaryChannel = record;
            else if (member == QLatin1String("selectChannel"))
                actions.selectChannel = record;
            else
                actions.subscribeChannel = record;
        }
        ChannelListState channels;
        channels.my = { channel("own-1"), channel("own-2") };
        channels.subscriptions = { channel("joined") };
        auto loader = [this](QString id) {
            requested << id;
            return lookUp(id);
        };
        dialog = std::make_unique<FindChannelDialogState>(mode, actions, channels, loader,
                                                          [this](QString text) { toasts << text; });
        closed = std::make_unique<QSignalSpy>(dialog.get(), &DialogState::closeRequested);
    }
    // Types, presses and lets queued events run, so that work posted by the dialog is done before
    // the caller looks.
    void find(const QString &typed)
    {
        dialog->setText(typed);
        dialog->press();
        QCoreApplication::processEvents();
    }

    // Declared before the dialog so that they outlive it: its callbacks hold this and write here.
    // For the same reason a fixture has to stay where it was built.
    QStringList calls, requested, toasts;
    std::unique_ptr<FindChannelDialogState> dialog;
    std::unique_ptr<QSignalSpy> closed;
};

TEST(FindChannelDialogTest, ABlankIdShowsNoButtonAndAnIdGoesOutTrimmed)
{
    FindFixture f(FindChannelDialogState::Mode::View);
    EXPECT_EQ(f.dialog->buttonLabel(), S::goToChannel());
    for (const QString &blank : { QString(), QStringLiteral("   ") }) {
        f.dialog->setText(blank);
        EXPECT_FALSE(f.dialog->isValid());
        // Processing is true for blank text too, though nothing is being looked up; a press in
        // this state asks for nothing.
        EXPECT_TRUE(f.dialog->processing());
        f.dialog->press();
    }
    EXPECT_TRUE(f.requested.isEmpty());

    // Not found: the toast, and the dialog is usable again.
    f.find(QStringLiteral(" missing "));
    EXPECT_EQ(f.requested, QStringList { "missing" });
    EXPECT_EQ(f.toasts, QStringList { S::channelNotFound() });
    EXPECT_FALSE(f.dialog->processing());
    EXPECT_EQ(f.closed->count(), 0);

    // Found: its feed opens and the dialog closes.
    f.find(QStringLiteral("news "));
    // The failed try before added nothing here, so the list holds exactly the steps of the
    // successful one, with addTemporaryChannel ahead of selectChannel.
    EXPECT_EQ(f.calls,
              QStringList({ "updateChannelAvatar(news)", "addTemporaryChannel(news)",
                            "selectChannel(news)" }));
    EXPECT_EQ(f.closed->count(), 1);
    ASSERT_TRUE(f.dialog->channel());
    // Editing the id forgets the channel found.
    f.dialog->setText(QStringLiteral("news2"));
    EXPECT_FALSE(f.dialog->channel());
}

TEST(FindChannelDialogTest, JoiningRefusesOwnAndJoinedChannelsWithoutALookUp)
{
    struct Case
    {
        QString id;
        std::optional<QString> toast;
    };
    const Case cases[] = {
        { QStringLiteral("own-1"), S::yourChannelMessage() },
        // Not only the first own channel counts.
        { QStringLiteral(" own-2 "), S::yourChannelMessage() },
        { QStringLiteral("joined"), S::joinChannelMessage() },
        { QStringLiteral("other"), std::nullopt },
    };
    for (const Case &c : cases) {
        FindFixture f(FindChannelDialogState::Mode::Subscribe);
        EXPECT_EQ(f.dialog->buttonLabel(), S::subscribe());
        f.find(c.id);
        if (c.toast) {
            EXPECT_EQ(f.toasts, QStringList { *c.toast }) << c.id.toStdString();
            // The refusal comes from the channel lists given at construction, so the loader is not
            // asked. The row with spaces around own-2 shows that the id is trimmed before it is
            // compared.
            EXPECT_TRUE(f.requested.isEmpty());
            EXPECT_TRUE(f.calls.isEmpty());
            EXPECT_EQ(f.closed->count(), 0);
        } else {
            EXPECT_EQ(f.calls,
                      QStringList({ "updateChannelAvatar(other)", "addTemporaryChannel(other)",
                                    "subscribeChannel(other)" }));
            EXPECT_EQ(f.closed->count(), 1);
        }
    }
}

TEST(DeleteChannelConfirmationTest, OnlyTheExactWordConfirmsThenRemoveOrCancel)
{
    QStringList calls;
    // Both dialogs write into the same calls list, which therefore has to outlive them and is
    // cleared between the two halves.
    const auto make = [&calls] {
        return std::make_unique<DeleteChannelConfirmationDialogState>(
            DeleteChannelConfirmationDialog { .alias = QStringLiteral("Feed"),
                                              .onConfirm = [&calls] { calls << "confirm"; },
                                              .onCancel =
                                                  [&calls] {
                                                      calls << "cancel";
                                                  } });
    };
    auto dialog = make();
    EXPECT_EQ(dialog->word(), QStringLiteral("YES"));
    EXPECT_EQ(dialog->maxLength(), 3);
    // The alias is a part of its own between the text before and after it; here the text after is
    // empty.
    EXPECT_EQ(dialog->titleParts(),
              QStringList({ "You are about to delete the channel: ", "Feed", "" }));
    EXPECT_EQ(dialog->guideParts()[1], QStringLiteral("YES"));
    struct Case
    {
        QString typed;
        QString kept;
        bool confirmed;
    };
    // The text is cut to maxLength before it is compared, so YESS becomes YES and confirms. Case
    // counts. The last row leaves YES in the dialog, which the remove calls below rely on.
    const Case cases[] = {
        { "yes", "yes", false },
        { "YE", "YE", false },
        { "YESS", "YES", true },
        { "YES", "YES", true },
    };
    for (const Case &c : cases) {
        dialog->setText(c.typed);
        EXPECT_EQ(dialog->text(), c.kept);
        EXPECT_EQ(dialog->confirmed(), c.confirmed) << c.typed.toStdString();
    }
    QSignalSpy finished(dialog.get(), &DeleteChannelConfirmationDialogState::finished);
    dialog->remove();
    // A second call does nothing: there is one confirm and one finished(true).
    dialog->remove();
    EXPECT_EQ(calls, QStringList { "confirm" });
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toBool(), true);

    // Cancel closes first, then calls the deletion off.
    calls.clear();
    dialog = make();
    QSignalSpy cancelled(dialog.get(), &DeleteChannelConfirmationDialogState::finished);
    // Noting the signal in the same list as the callback makes their order visible: closed, then
    // cancel.
    QObject::connect(dialog.get(), &DeleteChannelConfirmationDialogState::finished,
                     [&calls](bool) { calls << "closed"; });
    dialog->remove(); // not confirmed: nothing
    dialog->cancel();
    EXPECT_EQ(calls, QStringList({ "closed", "cancel" }));
    EXPECT_EQ(cancelled.first().first().toBool(), false);
}

} // namespace
} // namespace vx
