// Calls between programs on one machine: call drivers (the program's start-up with test media,
// each in a HOME of its own) against the test gateway and its stand-in media server, relayed
// only through a coturn on loopback. Each side measures the other's test tone with the level
// element of its received audio.
#include "call_person.h"
#include "relay_config.h"
#include "test_gateway.h"
#include "turn_relay.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

constexpr int kWaitMs = 45000;
// The test tone arrives clearly above this; silence stays below it.
constexpr double kTone = 0.05;

class CallEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway::MediaServer::available()) << "webrtcbin or the inter elements missing";
        ASSERT_TRUE(relay.start()) << relay.error().toStdString();
        gateway.listen();
        Json config = relayOnlyConfig(relay);
        // Small video keeps three programs' encoders light.
        config["rtc"]["videoConstraints"] = Json {
            { "width", 320 }, { "height", 240 }, { "frameRate", 15 }, { "facingMode", "user" }
        };
        gateway.model().service().setConfig(config);
    }

    std::unique_ptr<CallPerson> person(const QString &name)
    {
        auto made = std::make_unique<CallPerson>(name, gateway.url());
        EXPECT_TRUE(made->start()) << made->diagnostics();
        return made;
    }

    // Waits until `who` is in `state`.
    static bool inState(CallPerson &who, const char *state)
    {
        return who
            .waitForStatus(
                [&](const Json &s) { return s.value("callState", std::string()) == state; },
                kWaitMs)
            .has_value();
    }
    // Waits until `who` hears the test tone of every one of `members`.
    static bool hears(CallPerson &who, const QList<CallPerson *> &members)
    {
        return who
            .waitForStatus(
                [&](const Json &s) {
                    for (CallPerson *other : members) {
                        const std::optional<Json> m = CallPerson::member(s, other->serverId);
                        if (!m || m->value("level", 0.0) <= kTone)
                            return false;
                    }
                    return true;
                },
                kWaitMs)
            .has_value();
    }
    // Fresh audio of `member` keeps arriving at `who`: its decoded buffers grow.
    static bool keepsHearing(CallPerson &who, CallPerson &member)
    {
        const auto buffers = [&](const Json &s) {
            const std::optional<Json> m = CallPerson::member(s, member.serverId);
            return m ? m->value("audioBuffers", qint64(0)) : qint64(0);
        };
        const std::optional<Json> before = who.status();
        if (!before)
            return false;
        const qint64 start = buffers(*before);
        return who.waitForStatus([&](const Json &s) { return buffers(s) > start + 20; }, kWaitMs)
            .has_value();
    }
    static std::optional<Json> memberOf(CallPerson &who, CallPerson &member)
    {
        const std::optional<Json> s = who.status();
        return s ? CallPerson::member(*s, member.serverId) : std::nullopt;
    }

    TurnRelay relay;
    gateway::TestGateway gateway;
};

// VX_MEDIA_SERVER_TRACE=1 shows what the media server does, VX_KEEP_CALL_HOMES=1 keeps the
// call logs of the people.
TEST_F(CallEndToEndTest, APersonCallCarriesVoiceAndVideoAndEndsInBothChats)
{
    auto a = person(QStringLiteral("A"));
    auto b = person(QStringLiteral("B"));
    ASSERT_FALSE(HasFailure());
    a->send(QStringLiteral("call ") + b->serverId + QStringLiteral(" video"));
    ASSERT_TRUE(inState(*b, "INCOMING_CALL")) << b->diagnostics();
    b->send(QStringLiteral("accept"));
    ASSERT_TRUE(inState(*a, "CALL_IN_PROGRESS")) << a->diagnostics();
    ASSERT_TRUE(inState(*b, "CALL_IN_PROGRESS")) << b->diagnostics();

    // Each hears the other's tone; the video of each reaches the other.
    EXPECT_TRUE(hears(*a, { b.get() })) << a->diagnostics();
    EXPECT_TRUE(hears(*b, { a.get() })) << b->diagnostics();
    const auto seesVideoOf = [](CallPerson &who, CallPerson &member, qint64 more) {
        const std::optional<Json> start = memberOf(who, member);
        const qint64 from = start ? start->value("videoFrames", qint64(0)) : 0;
        return who
            .waitForStatus(
                [&](const Json &s) {
                    const std::optional<Json> m = CallPerson::member(s, member.serverId);
                    return m && m->value("hasVideoTrack", false)
                        && m->value("videoFrames", qint64(0)) > from + more;
                },
                kWaitMs)
            .has_value();
    };
    EXPECT_TRUE(seesVideoOf(*b, *a, 10)) << b->diagnostics();
    EXPECT_TRUE(seesVideoOf(*a, *b, 10)) << a->diagnostics();

    // A's camera off: B loses A's video tile; on again: A's frames come back.
    a->send(QStringLiteral("camera"));
    EXPECT_TRUE(b->waitForStatus(
        [&](const Json &s) {
            const std::optional<Json> m = CallPerson::member(s, a->serverId);
            return m && !m->value("hasVideoTrack", true);
        },
        kWaitMs))
        << b->diagnostics() << a->diagnostics();
    EXPECT_EQ(a->status().value_or(Json::object()).value("cameraType", std::string()), "NONE");
    a->send(QStringLiteral("camera"));
    EXPECT_TRUE(seesVideoOf(*b, *a, 10)) << b->diagnostics() << a->diagnostics();
    EXPECT_TRUE(keepsHearing(*b, *a)) << b->diagnostics();

    QTest::qWait(1200);
    a->send(QStringLiteral("hangup"));
    ASSERT_TRUE(inState(*a, "FREE")) << a->diagnostics();
    ASSERT_TRUE(inState(*b, "FREE")) << b->diagnostics();

    // Both chats hold the call, with its duration.
    const std::optional<Json> outgoing = a->records(b->serverId);
    const std::optional<Json> incoming = b->records(a->serverId);
    ASSERT_TRUE(outgoing && incoming);
    ASSERT_EQ(outgoing->at("records").size(), 1u) << outgoing->dump();
    ASSERT_EQ(incoming->at("records").size(), 1u) << incoming->dump();
    const Json &mine = outgoing->at("records")[0];
    const Json &theirs = incoming->at("records")[0];
    EXPECT_EQ(mine.value("text", std::string()), "Outgoing video call");
    EXPECT_EQ(theirs.value("text", std::string()), "Incoming video call");
    EXPECT_EQ(theirs.value("sender", std::string()), a->serverId.toStdString());
    for (const Json *record : { &mine, &theirs }) {
        EXPECT_TRUE(record->value("isSuccessfull", false)) << record->dump();
        EXPECT_TRUE(QString::fromStdString(record->value("subtext", std::string()))
                        .endsWith(QStringLiteral("sec.")))
            << record->dump();
    }
    EXPECT_EQ(gateway.media().peerCount(), 0);
}

TEST_F(CallEndToEndTest, AThirdMemberAddedMidCallHearsAndIsHeard)
{
    auto a = person(QStringLiteral("A"));
    auto b = person(QStringLiteral("B"));
    auto c = person(QStringLiteral("C"));
    ASSERT_FALSE(HasFailure());
    a->send(QStringLiteral("call ") + b->serverId);
    ASSERT_TRUE(inState(*b, "INCOMING_CALL")) << b->diagnostics();
    b->send(QStringLiteral("accept"));
    ASSERT_TRUE(hears(*a, { b.get() })) << a->diagnostics();

    a->send(QStringLiteral("add ") + c->serverId);
    ASSERT_TRUE(inState(*c, "INCOMING_CALL")) << c->diagnostics();
    c->send(QStringLiteral("accept"));
    EXPECT_TRUE(hears(*c, { a.get(), b.get() })) << c->diagnostics();
    EXPECT_TRUE(hears(*a, { b.get(), c.get() })) << a->diagnostics();
    EXPECT_TRUE(hears(*b, { a.get(), c.get() })) << b->diagnostics();

    a->send(QStringLiteral("hangup"));
    EXPECT_TRUE(inState(*a, "FREE")) << a->diagnostics();
    // The two others go on talking.
    EXPECT_TRUE(keepsHearing(*b, *c)) << b->diagnostics();
    b->send(QStringLiteral("hangup"));
    EXPECT_TRUE(inState(*c, "FREE")) << c->diagnostics();
}

TEST_F(CallEndToEndTest, AProgramKilledDuringACallRestoresItWhenStartedAgain)
{
    auto a = person(QStringLiteral("A"));
    auto b = person(QStringLiteral("B"));
    ASSERT_FALSE(HasFailure());
    a->send(QStringLiteral("call ") + b->serverId);
    ASSERT_TRUE(inState(*b, "INCOMING_CALL")) << b->diagnostics();
    b->send(QStringLiteral("accept"));
    ASSERT_TRUE(hears(*a, { b.get() })) << a->diagnostics();
    ASSERT_TRUE(hears(*b, { a.get() })) << b->diagnostics();

    b->kill();
    ASSERT_TRUE(b->start()) << b->diagnostics();
    // Right after its start the program offers the call the server still holds for its device.
    ASSERT_TRUE(inState(*b, "RESTORED")) << b->diagnostics();
    b->send(QStringLiteral("accept"));
    ASSERT_TRUE(inState(*b, "CALL_IN_PROGRESS")) << b->diagnostics();
    EXPECT_TRUE(hears(*b, { a.get() })) << b->diagnostics();
    EXPECT_TRUE(keepsHearing(*a, *b)) << a->diagnostics();
    EXPECT_EQ(a->status().value_or(Json::object()).value("callState", std::string()),
              "CALL_IN_PROGRESS");

    b->send(QStringLiteral("hangup"));
    EXPECT_TRUE(inState(*a, "FREE")) << a->diagnostics();
}

} // namespace
} // namespace vx::test
