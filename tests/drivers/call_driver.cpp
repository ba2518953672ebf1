// One person of the end-to-end call tests and of the call benchmark: the program's own start-up
// (its services and window on the offscreen platform) with test media (audiotestsrc and
// videotestsrc, ICE on 127.0.0.1 only), a new account when the profile is fresh, then the
// commands of stdin, one a line:
//
//     call ID[,ID...] [video]   start a call to those accounts
//     accept | hangup | camera  take the ringing or restored call, end it, switch the camera
//     add ID                    add a member to the running call
//     status                    print the call as the call manager holds it
//     records CHAT              print the call records stored in that chat
//     quit
//
// It prints one JSON object a line: {"event": "ready", "serverId"} once the account is connected,
// {"event": "state", "callState"} at each change of the call state, and the answers of status
// and records. With --auto-accept a ringing call is taken at once, and the first decoded audio
// buffer and the first tone of another member are printed as {"event": "heard"|"tone",
// "atNs"} on the steady clock, which every process of the machine shares.
//
//     call_driver --gateway URL [--alias NAME] [--auto-accept]
#include "actions/startup/registration_actions.h"
#include "app/routes.h"
#include "db/dao/message_dao.h"
#include "modules/service_registry.h"
#include "program_driver.h"
#include "rtc/call_services.h"
#include "rtc/gst/gst_tracks.h"
#include "rtc/rtc_engine.h"
#include "system/logger.h"

#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QtQml/QQmlExtensionPlugin>

#include <unistd.h>

#include <chrono>

Q_IMPORT_QML_PLUGIN(Vantrelux_AppPlugin)

namespace vx {
namespace {

using Json = nlohmann::ordered_json;

void print(const Json &line)
{
    std::fputs((line.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<ServerMixingCallManager> callManager()
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.isReady<CallManager>())
        return nullptr;
    return std::dynamic_pointer_cast<ServerMixingCallManager>(registry.get<CallManager>());
}

// The received audio track of a member, where the engine has one.
std::shared_ptr<gst::RemoteTrack> remoteAudio(const ServerMixingCallManager &calls,
                                              const QString &member)
{
    const auto *engine = dynamic_cast<const RtcEngine *>(calls.engine());
    const StreamPtr stream = engine ? engine->remoteStream(member) : nullptr;
    if (!stream)
        return nullptr;
    for (const TrackPtr &track : stream->audioTracks()) {
        if (auto remote = std::dynamic_pointer_cast<gst::RemoteTrack>(track))
            return remote;
    }
    return nullptr;
}

Json status(const ServerMixingCallManager &calls)
{
    const CallManagerState &state = calls.state().value();
    const QHash<QString, RendererPtr> renderers = calls.renderers();
    Json members = Json::array();
    for (const auto &[contact, record] : state.members) {
        const AudioLevelStreamPtr levels = calls.audioLevelStream(contact.serverId);
        const RendererPtr renderer = renderers.value(contact.serverId);
        const std::shared_ptr<gst::RemoteTrack> audio = remoteAudio(calls, contact.serverId);
        members.push_back(Json { { "id", contact.serverId.toStdString() },
                                 { "status", enumText(record->status).toStdString() },
                                 { "hasVideoTrack", record->hasVideoTrack },
                                 { "level", levels ? levels->last() : 0.0 },
                                 { "audioBuffers", audio ? audio->frames() : 0 },
                                 { "videoFrames", renderer ? renderer->frameCount() : 0 } });
    }
    return Json { { "event", "status" },
                  { "callState", enumText(state.callState).toStdString() },
                  { "cameraType", enumText(state.cameraType).toStdString() },
                  { "members", members } };
}

QCoro::Task<> printRecords(QString chatId)
{
    Json records = Json::array();
    ColumnMap ofChat;
    ofChat.set(QStringLiteral("chatId"), chatId);
    const std::vector<MessageDO> messages = co_await MessageDAO().getList(ofChat);
    for (const MessageDO &message : messages) {
        if (message.type != MessageType::CALL)
            continue;
        const Json &metadata = message.decodedMetadata();
        records.push_back(Json { { "text", message.content.value_or(QString()).toStdString() },
                                 { "sender", message.sender.value_or(QString()).toStdString() },
                                 { "subtext", metadata.value("subtext", Json()) },
                                 { "isSuccessfull", metadata.value("isSuccessfull", false) } });
    }
    print(Json { { "event", "records" }, { "records", records } });
}

class Driver
{
public:
    explicit Driver(bool autoAccept)
        : _autoAccept(autoAccept)
    {
    }

    // Called every few milliseconds once the store is ready.
    void step(AppStore &store)
    {
        // The call log holds the whole signalling, for a failing test to show.
        if (!_verbose) {
            _verbose = true;
            Logger::setGlobalLevel(LogLevel::verbose);
        }
        const AppState &state = store.state();
        if (!_registering && state.user.serverId.isEmpty()
            && navigatorKey().currentRoute() == QLatin1String("/startupChoise")) {
            _registering = true;
            store.dispatch(RegisterAction({ .alias = _alias, .onFailure = [] {
                                               print(Json { { "error", "refused" } });
                                               QCoreApplication::exit(1);
                                           } }));
        }
        if (!_ready && !state.user.serverId.isEmpty()
            && state.common.connectionStatus == ConnectionStatus::CONNECTED) {
            _ready = true;
            print(Json { { "event", "ready" }, { "serverId", state.user.serverId.toStdString() } });
        }
        const std::shared_ptr<ServerMixingCallManager> calls = callManager();
        if (!calls)
            return;
        const CallState callState = calls->state().callState();
        if (callState != _callState) {
            _callState = callState;
            print(
                Json { { "event", "state" }, { "callState", enumText(callState).toStdString() } });
            if (callState == CallState::FREE) {
                _heard = false;
                _toned = false;
            }
        }
        if (_autoAccept && callState == CallState::INCOMING_CALL && !_accepted) {
            _accepted = true;
            calls->acceptCall();
        }
        if (callState == CallState::FREE)
            _accepted = false;
    }

    void watch()
    {
        const std::shared_ptr<ServerMixingCallManager> calls = callManager();
        if (_autoAccept && calls && calls->state().callState() != CallState::FREE)
            watchAudio(*calls);
    }

    void command(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString &verb = words.first();
        if (verb == QLatin1String("quit")) {
            QCoreApplication::exit(0);
            return;
        }
        const std::shared_ptr<ServerMixingCallManager> calls = callManager();
        if (!calls) {
            print(Json { { "error", "no call manager" } });
            return;
        }
        if (verb == QLatin1String("call") && words.size() >= 2) {
            QList<ContactState> contacts;
            for (const QString &id : words[1].split(QLatin1Char(','), Qt::SkipEmptyParts))
                contacts.append(ContactState::createTempContact(id));
            const CallType type
                = words.contains(QStringLiteral("video")) ? CallType::VIDEO : CallType::AUDIO;
            print(Json { { "event", "calling" }, { "atNs", steadyNs() } });
            calls->startOutgoingCall(contacts, type);
        } else if (verb == QLatin1String("accept")) {
            calls->acceptCall();
        } else if (verb == QLatin1String("hangup")) {
            calls->hangup();
        } else if (verb == QLatin1String("camera")) {
            calls->toggleCamera();
        } else if (verb == QLatin1String("add") && words.size() >= 2) {
            calls->addMembersToCall({ ContactState::createTempContact(words[1]) });
        } else if (verb == QLatin1String("status")) {
            print(status(*calls));
        } else if (verb == QLatin1String("records") && words.size() >= 2) {
            printRecords(words[1]);
        } else {
            print(Json { { "error", "unknown command" }, { "line", line.toStdString() } });
        }
    }

    QString _alias = QStringLiteral("Caller");

private:
    void watchAudio(const ServerMixingCallManager &calls)
    {
        for (const auto &[contact, record] : calls.state().value().members) {
            const std::shared_ptr<gst::RemoteTrack> audio = remoteAudio(calls, contact.serverId);
            if (!audio)
                continue;
            if (!_heard && audio->frames() > 0) {
                _heard = true;
                print(Json { { "event", "heard" }, { "atNs", steadyNs() } });
            }
            if (!_toned && audio->level() > 0.05) {
                _toned = true;
                print(Json { { "event", "tone" }, { "atNs", steadyNs() } });
            }
        }
    }

    bool _autoAccept = false;
    bool _verbose = false;
    bool _registering = false;
    bool _ready = false;
    bool _accepted = false;
    bool _heard = false;
    bool _toned = false;
    CallState _callState = CallState::FREE;
};

} // namespace
} // namespace vx

int main(int argc, char **argv)
{
    using namespace vx;
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("gateway"), {}, QStringLiteral("url")));
    parser.addOption(QCommandLineOption(QStringLiteral("alias"), {}, QStringLiteral("name"),
                                        QStringLiteral("Caller")));
    parser.addOption(QCommandLineOption(QStringLiteral("auto-accept")));
    parser.process(app);
    setProgramMediaOptions(
        GstMediaOptions { .testSources = true, .iceAddress = QStringLiteral("127.0.0.1") });

    Driver driver(parser.isSet(QStringLiteral("auto-accept")));
    driver._alias = parser.value(QStringLiteral("alias"));
    QString pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending += QString::fromUtf8(buffer, qsizetype(got));
        qsizetype end;
        while ((end = pending.indexOf(QLatin1Char('\n'))) >= 0) {
            const QString line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            driver.command(line);
        }
    });
    // The first audio of a call is looked for more often than the program driver's steps.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&driver] { driver.watch(); });
    watch.start(2);
    // A test ends the person by quit or by closing stdin; the limit only stops a lost one.
    return test::runProgramDriver(std::chrono::hours(1), [&](AppStore &store) {
        driver.step(store);
        return false;
    });
}
