#pragma once

#include "api_fixture.h"

#include "actions/messages/message_resend_queue.h"
#include "db/db_provider.h"
#include "redux/store.h"
#include "rtc/sound_engine.h"
#include "system/logger_factory.h"

#include <QList>

#include <memory>
#include <optional>

namespace vx::test {

// The person chats of the fixture's conversations.
inline const QString kPerson = QStringLiteral("person-2");
inline const QString kOtherPerson = QStringLiteral("person-3");

// Remembers the alerts it was asked to play.
class FakeSoundEngine : public SoundEngine
{
public:
    void playAlert(AudioAsset asset) override { played.append(asset); }
    void playLoopedAlert(AudioAsset asset) override { played.append(asset); }
    void stopAlert() override { }
    void playDisconnectSound() override { played.append(AudioAsset::DISCONNECTED); }
    void playFailedSound() override { played.append(AudioAsset::FAILED); }
    QCoro::Task<double> allocPlayer(QString, QString) override { co_return 0.0; }
    void play(QString, QString, double, CancelHandler, ResumeHandler, FinishedHandler) override { }
    void pause(std::optional<QString>) override { }
    void resume(QString, double) override { }
    void stop(QString) override { }
    void setPlaybackPosition(QString, double) override { }
    void setPlaybackSpeed(double) override { }
    double playbackRate() const override { return 1.0; }
    double getPosition(const QString &) const override { return 0.0; }
    double currentPosition() const override { return 0.0; }
    double getCachedDuration(const QString &) const override { return 0.0; }
    bool isCurrentlyPlaying(const QString &) const override { return false; }
    void subscribe(ResumeHandler, CancelHandler, FinishedHandler) override { }
    QCoro::Task<bool> startRecord(QString) override { co_return false; }
    QCoro::Task<bool> stopRecord(QString) override { co_return false; }

    QList<AudioAsset> played;
};

// The client stack an action runs on: the fixture's authorized client against the test gateway,
// a real database under the test's HOME, the store with the own account, the resend queue (it
// runs while the store says CONNECTED) and a fake sound engine, all registered.
class ActionTest : public ApiTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the action to its end (bounded real time; the fake clock does not move).
    template<ActionType A> void run(A action)
    {
        Pending<void> done(store->dispatchFuture(std::move(action)));
        ASSERT_TRUE(done.wait()) << "the action did not end";
    }
    // Moves the fake clock and lets what it woke run.
    void advance(std::chrono::milliseconds by);
    void setConnected(bool connected);

    // A contact row and its state in the store: a person or group with that pair key.
    ContactState addContact(const QString &serverId, ContactType type, const QString &key);
    // Every stored message, oldest first.
    std::vector<MessageDO> storedMessages();
    // The STATE log so far.
    QString stateLog() const;
    // Once the store's entry of `changed` changes, marks `marked` unread (ToggleContactMarkAction,
    // in `marking`): another writer that lands while an action has read a row and not yet
    // written it.
    void markUnreadWhenChanged(const QString &changed, const QString &marked);

    std::optional<Pending<void>> marking;

    std::shared_ptr<LoggerFactory> loggers;
    std::shared_ptr<DBProvider> database;
    std::shared_ptr<AppStore> store;
    std::shared_ptr<MessageResendQueue> resendQueue;
    std::shared_ptr<FakeSoundEngine> sounds;

private:
    void registerServices();
};

} // namespace vx::test
