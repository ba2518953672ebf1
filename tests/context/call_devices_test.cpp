/*
 * Tests which microphone, camera and speaker a call picks, whether the platform's permissions let
 * the call start, and which ICE servers it is given. The device tests pass a hand-made list, or
 * the real one of the machine, to the selection functions and compare the ids that come back. The
 * permission tests fill the maps of a fake platform, run the coroutine to its end with
 * test::await, and then look at the requests and toasts collected on the way. The ICE test
 * replaces the current deployment configuration, which outlives the test, and therefore puts the
 * defaults back at its end.
 */
#include "app_context/app_context_holder.h"
#include "context/call_permissions.h"
#include "context/ice_servers.h"
#include "context/media_devices.h"
#include "l10n/text_lookup.h"
#include "system/deployment_config.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

#include <map>

namespace vx {
namespace {

using Kind = MediaDeviceKind;

// The list is a public member, so a test can plug in a device between two calls and see the answer
// change.
class FakeDevices : public MediaDeviceLister
{
public:
    QList<MediaDeviceInfo> listed;
    QList<MediaDeviceInfo> devices() const override { return listed; }
};

// The label is derived from the id, so "mic" is labelled "mic label"; the expectations compare ids
// only.
MediaDeviceInfo device(const char *id, Kind kind)
{
    return { QString::fromLatin1(id), kind, QString::fromLatin1(id) + QStringLiteral(" label"),
             false };
}

// A settings source backed by a map. The panel width and the web view address stay unset because
// the device selection is tested through settingValue() alone.
struct FakeSettings : ContextStateSource
{
    QVariantMap values;
    std::optional<double> navPanelWidth() const override { return std::nullopt; }
    std::optional<QString> channelsWebViewUrl() const override { return std::nullopt; }
    std::optional<QVariant> settingValue(const QString &key) const override
    {
        // QVariantMap::value() returns an invalid QVariant for an absent key. Without the
        // contains() check that would be wrapped as a present value, and a setting never made
        // could not be told from one with an unusable value.
        return values.contains(key) ? std::optional<QVariant>(values.value(key)) : std::nullopt;
    }
};

TEST(MediaDevices, MicrophoneNeedsAnAudioInput)
{
    FakeDevices devices;
    EXPECT_FALSE(isMicAvailable(devices)) << "a machine without devices";
    // An output and a camera make the list non-empty, so the check has to look at the kind and not
    // just at the length.
    devices.listed = { device("speaker", Kind::audiooutput), device("cam", Kind::videoinput) };
    EXPECT_FALSE(isMicAvailable(devices));
    devices.listed << device("mic", Kind::audioinput);
    EXPECT_TRUE(isMicAvailable(devices));
}

// The primary id wins if it is listed under the asked kind, then the secondary by the same test,
// and otherwise nothing is chosen. No other device is put in their place: with both ids gone the
// result is empty although mic-1 and mic-2 are listed.
TEST(MediaDevices, DeviceChoice)
{
    const QList<MediaDeviceInfo> listed { device("mic-1", Kind::audioinput),
                                          device("mic-2", Kind::audioinput),
                                          device("shared", Kind::audiooutput) };
    // Wraps an id as an optional, so that a table row can hold either a stored id or std::nullopt
    // for a setting that was never made.
    const auto id = [](const char *text) {
        return std::optional<QString>(QString::fromLatin1(text));
    };
    const struct
    {
        const char *name;
        Kind kind;
        std::optional<QString> primary;
        std::optional<QString> secondary;
        std::optional<QString> chosen;
    } cases[] = {
        { "primary listed", Kind::audioinput, id("mic-1"), id("mic-2"), id("mic-1") },
        { "primary gone", Kind::audioinput, id("gone"), id("mic-2"), id("mic-2") },
        { "both gone", Kind::audioinput, id("gone"), id("also gone"), std::nullopt },
        { "no settings", Kind::audioinput, std::nullopt, std::nullopt, std::nullopt },
        { "only secondary", Kind::audioinput, std::nullopt, id("mic-1"), id("mic-1") },
        // The id is listed, but as another kind.
        { "other kind", Kind::audioinput, id("shared"), std::nullopt, std::nullopt },
        { "other kind as secondary", Kind::audiooutput, id("mic-1"), id("shared"), id("shared") },
        { "no devices of the kind", Kind::videoinput, id("mic-1"), std::nullopt, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(selectAvailableDevice(listed, c.kind, c.primary, c.secondary), c.chosen)
            << c.name;
    // One id is tried three ways: under its own kind, under another kind, and against an empty
    // list. Only the first may succeed.
    EXPECT_TRUE(isDeviceAvailable(QStringLiteral("mic-2"), Kind::audioinput, listed));
    EXPECT_FALSE(isDeviceAvailable(QStringLiteral("mic-2"), Kind::audiooutput, listed));
    EXPECT_FALSE(isDeviceAvailable(QStringLiteral("mic-2"), Kind::audioinput, {}));
}

// Follows the ids from the stored settings through the context holder to the selection, where the
// test above passes them in directly.
TEST(MediaDevices, PreferredDevicesComeFromTheSettings)
{
    AppContextHolder context(Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                             QStringLiteral("vantrelux"), QStringLiteral("device"));
    FakeSettings settings;
    context.setStateSource(&settings);
    const QList<MediaDeviceInfo> listed { device("cam", Kind::videoinput),
                                          device("mic", Kind::audioinput),
                                          device("headset", Kind::audiooutput),
                                          device("speaker", Kind::audiooutput) };
    // The camera is listed, but without a setting it is not picked by default.
    EXPECT_EQ(selectAvailableVideoIn(context, listed), std::nullopt) << "nothing chosen yet";
    EXPECT_EQ(selectAvailableAudioIn(context, listed), std::nullopt);

    // The primary audio input is not in the list, so the secondary "mic" has to step in. Both
    // outputs are listed, so the primary "headset" has to win over "speaker".
    settings.values = {
        { QStringLiteral("_videoInput"), QStringLiteral("cam") },
        { QStringLiteral("_audioInputPrimary"), QStringLiteral("unplugged") },
        { QStringLiteral("_audioInputSecondary"), QStringLiteral("mic") },
        { QStringLiteral("_audioOutputPrimary"), QStringLiteral("headset") },
        { QStringLiteral("_audioOutputSecondary"), QStringLiteral("speaker") },
    };
    EXPECT_EQ(selectAvailableVideoIn(context, listed), QStringLiteral("cam"));
    EXPECT_EQ(selectAvailableAudioIn(context, listed), QStringLiteral("mic"));
    EXPECT_EQ(selectAvailableAudioOut(context, listed), QStringLiteral("headset"));

    // Settings are read by their own keys: the video input has no secondary one.
    settings.values[QStringLiteral("_videoInput")] = QStringLiteral("unplugged");
    // "cam" is listed, so it would come back if the selection looked at this key.
    settings.values[QStringLiteral("_videoInputSecondary")] = QStringLiteral("cam");
    EXPECT_EQ(selectAvailableVideoIn(context, listed), std::nullopt);
    // A setting that is not a text counts as missing.
    settings.values[QStringLiteral("_audioOutputPrimary")] = 7;
    // The primary output now holds the number 7, so the choice moves on to the secondary just as
    // if the primary had never been set.
    EXPECT_EQ(selectAvailableAudioOut(context, listed), QStringLiteral("speaker"));
    // The settings object is declared after the context and so is destroyed before it. Clearing
    // the source keeps the context from holding a pointer to a dead object.
    context.setStateSource(nullptr);
}

// Whatever this machine has (a headless one may have nothing), every listed id finds its device
// again: the ids the settings store are the ones the engine opens.
TEST(MediaDevices, ListedIdsFindTheirDevices)
{
    // On a machine without devices the loop below does not run at all; the size comparison and the
    // unknown ids are still checked.
    const QList<MediaDeviceInfo> listed = QtMediaDeviceLister().devices();
    for (const MediaDeviceInfo &info : listed) {
        // Each kind has its own lookup function, so an id is searched among the devices of the
        // kind it was listed with.
        switch (info.kind) {
        case Kind::audioinput:
            EXPECT_EQ(mediaDeviceId(audioInputById(info.deviceId)), info.deviceId);
            break;
        case Kind::audiooutput:
            EXPECT_EQ(mediaDeviceId(audioOutputById(info.deviceId)), info.deviceId);
            break;
        case Kind::videoinput:
            EXPECT_EQ(mediaDeviceId(cameraById(info.deviceId)), info.deviceId);
            break;
        }
    }
    // The loop only sees what was listed. Comparing the total with Qt's three lists shows a device
    // that the lister left out.
    EXPECT_EQ(listed.size(),
              QMediaDevices::audioInputs().size() + QMediaDevices::audioOutputs().size()
                  + QMediaDevices::videoInputs().size());
    // An unknown id gives a null device and not the system's default one, so a caller can notice
    // that the stored device is gone.
    EXPECT_TRUE(audioInputById(QStringLiteral("no such device")).isNull());
    EXPECT_TRUE(cameraById(QStringLiteral("no such device")).isNull());
}

// A platform that asks, with a status per permission and the answer a request gives.
class FakePermissions : public PermissionPlatform
{
public:
    bool asks = true;
    // What status() answers. A permission without an entry counts as denied, so an empty map is a
    // platform that has granted nothing.
    std::map<SystemPermission, PermissionStatus> current;
    // What request() answers. A permission without an entry keeps its status from `current`, as if
    // the user had changed nothing.
    std::map<SystemPermission, PermissionStatus> answers;
    // The permissions asked for, in order. status() does not add to it, which separates looking up
    // a status from asking the user.
    QList<SystemPermission> requested;

    bool asksPermissions() const override { return asks; }
    QCoro::Task<PermissionStatus> status(SystemPermission permission) override
    {
        co_return valueOf(current, permission);
    }
    // The answer is returned but not written back to `current`, so a later status() still gives
    // the old value until the test changes it.
    QCoro::Task<PermissionStatus> request(SystemPermission permission) override
    {
        requested << permission;
        const auto answer = answers.find(permission);
        co_return answer != answers.end() ? answer->second : valueOf(current, permission);
    }

private:
    static PermissionStatus valueOf(const std::map<SystemPermission, PermissionStatus> &statuses,
                                    SystemPermission permission)
    {
        const auto found = statuses.find(permission);
        return found != statuses.end() ? found->second : PermissionStatus::denied;
    }
};

class CallPermissions : public ::testing::Test
{
protected:
    // The toast texts are compared word for word, so no state of the text lookup may carry over
    // from another test.
    void SetUp() override { l10n::testing::reset(); }
    // The callback writes into this fixture and must not outlive it. It checks the duration
    // itself, so every toast shown through it has to last 3000 ms.
    PermissionToast toast()
    {
        return [this](const QString &text, std::chrono::milliseconds duration) {
            toasts << text;
            EXPECT_EQ(duration, std::chrono::milliseconds(3000));
        };
    }
    // Runs the coroutine to its end, so `requested` and `toasts` are complete when this returns.
    bool callAvailable(CallType type)
    {
        return test::await(isCallAvailable(type, platform, toast()));
    }
    FakePermissions platform;
    QStringList toasts;
};

TEST_F(CallPermissions, NothingIsAskedWhereThePlatformDoesNotAsk)
{
    platform.asks = false;
    // `current` is empty here, so every permission would count as denied. Each call type is
    // available all the same, because a platform that does not ask has nothing to refuse.
    for (CallType type : enumValues<CallType>())
        EXPECT_TRUE(callAvailable(type)) << enumName(type);
    EXPECT_TRUE(platform.requested.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(systemPermissionPlatform().asksPermissions()) << "Linux asks nothing";
    EXPECT_TRUE(test::await(
        isCallAvailable(CallType::VIDEO, systemPermissionPlatform(), PermissionToast())));
}

// `answers` stays empty, so a request repeats the status of the row. A video call with the
// microphone granted and the camera denied therefore asks for the camera, is denied again, and
// shows the toast that names the camera. The same camera status does not matter to an audio call
// or a screen share.
TEST_F(CallPermissions, CallsNeedTheMicrophoneAndVideoTheCamera)
{
    using P = SystemPermission;
    using St = PermissionStatus;
    const struct
    {
        const char *name;
        CallType type;
        St mic;
        St camera;
        bool available;
        // The one toast expected, or nullptr for none.
        const char *toast;
    } cases[] = {
        { "audio granted", CallType::AUDIO, St::granted, St::denied, true, nullptr },
        { "video without camera", CallType::VIDEO, St::granted, St::denied, false,
          "Allow access to camera in application settings" },
        { "video granted", CallType::VIDEO, St::granted, St::granted, true, nullptr },
        { "screen share needs no camera", CallType::SCREEN_SHARE, St::granted, St::denied, true,
          nullptr },
        { "no microphone", CallType::VIDEO, St::permanentlyDenied, St::granted, false,
          "Allow access to microphone in application settings" },
        // Other refusals say nothing.
        { "restricted microphone", CallType::AUDIO, St::restricted, St::granted, false, nullptr },
        { "limited camera", CallType::VIDEO, St::granted, St::limited, false, nullptr },
    };
    for (const auto &c : cases) {
        // Both permissions are set anew for each row, and the two logs are cleared, so no row sees
        // what an earlier one left.
        platform.current = { { P::microphone, c.mic }, { P::camera, c.camera } };
        platform.requested.clear();
        toasts.clear();
        EXPECT_EQ(callAvailable(c.type), c.available) << c.name;
        // Comparing the whole list also catches a second toast.
        EXPECT_EQ(toasts, c.toast ? QStringList { QString::fromLatin1(c.toast) } : QStringList())
            << c.name;
    }
}

TEST_F(CallPermissions, AStatusNotGrantedIsRequested)
{
    // The status says denied, but the user will grant the request. The answer to the request
    // decides, and not the status seen before it.
    platform.current = { { SystemPermission::microphone, PermissionStatus::denied } };
    platform.answers = { { SystemPermission::microphone, PermissionStatus::granted } };
    EXPECT_TRUE(
        test::await(isAvailableNativeAction(SystemPermission::microphone, platform, toast())));
    EXPECT_EQ(platform.requested, QList<SystemPermission> { SystemPermission::microphone });
    EXPECT_TRUE(toasts.isEmpty()) << "granted on request";

    // The fake still reports denied, so the next call asks again and makes one entry. The status
    // then becomes granted, the last call adds none, and the size stays 1.
    platform.requested.clear();
    EXPECT_TRUE(
        test::await(isAvailableNativeAction(SystemPermission::microphone, platform, toast())));
    platform.current[SystemPermission::microphone] = PermissionStatus::granted;
    EXPECT_TRUE(
        test::await(isAvailableNativeAction(SystemPermission::microphone, platform, toast())));
    EXPECT_EQ(platform.requested.size(), 1) << "a granted status is not asked again";
}

// The name is not simply that of the enumerator: the two storage permissions share one word, and
// bluetoothConnect becomes "bluetooth".
TEST_F(CallPermissions, ResourceNames)
{
    const struct
    {
        SystemPermission permission;
        const char *name;
    } cases[] = {
        { SystemPermission::storage, "storage" },
        { SystemPermission::manageExternalStorage, "storage" },
        { SystemPermission::photos, "photos" },
        { SystemPermission::camera, "camera" },
        { SystemPermission::microphone, "microphone" },
        { SystemPermission::contacts, "contacts" },
        { SystemPermission::bluetoothConnect, "bluetooth" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(permissionResourceName(c.permission), QString::fromLatin1(c.name))
            << enumName(c.permission);
}

TEST(IceServers, FromTheConfigurationOrTheDeployment)
{
    IceServers configured;
    configured.stun
        = { QStringLiteral("stun:a.example.org:3478"), QStringLiteral("stun:b.example.org:3478") };
    configured.turn = { { QStringLiteral("turn:t.example.org:443"), QStringLiteral("user"),
                          QStringLiteral("secret") } };
    // STUN servers come first and TURN servers after them, each in configured order: two and one
    // make three maps. A STUN map has only a url, while a TURN map also carries the user name and
    // the credential.
    const QList<IceServerMap> servers = retrieveIceServers(configured);
    ASSERT_EQ(servers.size(), 3);
    EXPECT_EQ(servers[0], (IceServerMap { { "url", "stun:a.example.org:3478" } }));
    EXPECT_EQ(servers[1], (IceServerMap { { "url", "stun:b.example.org:3478" } }));
    EXPECT_EQ(servers[2],
              (IceServerMap { { "url", "turn:t.example.org:443" },
                              { "username", "user" },
                              { "credential", "secret" } }));
    // A configuration that is present but empty is respected. Only std::nullopt, as below, falls
    // back to the deployment.
    EXPECT_TRUE(retrieveIceServers(IceServers {}).isEmpty()) << "two empty lists: no servers";

    DeploymentConfig deployment = DeploymentConfig::defaults();
    DeploymentConfig::setCurrent(deployment);
    EXPECT_EQ(retrieveIceServers(std::nullopt),
              (QList<IceServerMap> { { { "url", "stun:turn.vantrelux.com:8443" } },
                                     { { "url", "turn:turn.vantrelux.com:8443" },
                                       { "username", "vantrelux" },
                                       { "credential", "k7mq2zpx4wtn8vb" } } }));
    // An IPv6 address contains colons itself, so it has to be put in brackets before the port is
    // added: "::1" with port 3478 becomes "stun:[::1]:3478".
    deployment.iceHost = QStringLiteral("::1");
    deployment.iceStunPort = 3478;
    deployment.iceTurnPort = 5349;
    deployment.iceUsername = QStringLiteral("other");
    deployment.iceCredential = QStringLiteral("c");
    DeploymentConfig::setCurrent(deployment);
    EXPECT_EQ(
        retrieveIceServers(std::nullopt),
        (QList<IceServerMap> {
            { { "url", "stun:[::1]:3478" } },
            { { "url", "turn:[::1]:5349" }, { "username", "other" }, { "credential", "c" } } }));
    // The configuration is shared by the tests of the process; without this, later ones would run
    // with the host and ports set above.
    DeploymentConfig::setCurrent(DeploymentConfig::defaults());
}

} // namespace
} // namespace vx
