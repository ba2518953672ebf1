/*
 * Drives the SIP user agent through registration, outgoing calls and requests from the other side,
 * with a scripted peer as its transport and a clock that the tests move by hand. What the agent
 * sends is read from the peer, answers go back through the peer's reply(), and the agent's signals
 * are recorded in lists that the tests compare. Tests that place a call register first. Placing or
 * answering a call is followed by a pass of the event loop where the test needs the queued work
 * done, and time limits are crossed by advancing the clock.
 */
#include "fake_clock.h"
#include "scripted_peer.h"
#include "sip/sip_user_agent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace vx;
using namespace vx::sip;
using namespace vx::sip::test;
using namespace std::chrono_literals;

namespace {

// With qop="auth" the digest also covers a cnonce chosen by the client, which is why the
// registration test has to read it back from the request.
const QString kChallenge
    = QStringLiteral(R"(Digest realm="sip.example", nonce="n1", qop="auth", algorithm=MD5)");

class SipUserAgentTest : public ::testing::Test
{
protected:
    // The agent owns the transport that the factory returns; the fixture keeps only a raw pointer
    // to it, which is valid as long as the agent keeps that transport. The local peer hides the
    // member, hence this->peer.
    SipUserAgentTest()
        : agent([this](const QUrl &) {
            auto peer = std::make_unique<ScriptedPeer>();
            this->peer = peer.get();
            return peer;
        })
    {
        QObject::connect(&agent, &SipUserAgent::registrationStateChanged,
                         [this](SipRegistrationState s) { registrations.append(s); });
        QObject::connect(&agent, &SipUserAgent::callStateChanged,
                         [this](const SipCallPtr &, const SipCallStateEvent &e) {
                             // The list keeps just the order of states; cause and status code are
                             // available for the latest event only, through lastEvent.
                             events.append(e.state);
                             lastEvent = e;
                         });
    }

    void start()
    {
        agent.start({ QUrl(QStringLiteral("wss://sip.example")),
                      QStringLiteral("sip:alice@sip.example"), QStringLiteral("alice"),
                      QStringLiteral("hashed"), QStringLiteral("test agent"), 600s });
    }

    // Registers without a challenge. A failing ASSERT leaves this helper but not the test that
    // called it, so the test's later checks would still run.
    void registerAgent()
    {
        start();
        peer->reply(*peer->last("REGISTER"), 200, "OK", { { "Expires", "600" } });
        ASSERT_EQ(agent.registrationState(), SipRegistrationState::Registered);
    }

    // Leaves the call at Progress, with the INVITE still open, so a test can answer, refuse or
    // cancel it. The event loop runs before the INVITE is looked up, so that work queued by call()
    // is done. EXPECT is used because ASSERT needs a function returning void.
    SipCallPtr ringingCall()
    {
        auto call = agent.call(QStringLiteral("15551234567"), std::make_unique<FakeMedia>(media));
        QCoreApplication::processEvents();
        const auto invite = peer->last("INVITE");
        EXPECT_TRUE(invite.has_value());
        peer->reply(*invite, 100, "Trying");
        peer->reply(*invite, 180, "Ringing");
        return call;
    }

    // Leaves the call confirmed. The Contact given here becomes the target of later requests in
    // the dialog, and the last pass of the event loop lets the media's handling of the answer
    // finish before the test goes on.
    SipCallPtr answeredCall()
    {
        auto call = ringingCall();
        peer->reply(*peer->last("INVITE"), 200, "OK",
                    { { "Contact", "<sip:callee@peer.invalid;transport=ws>" } }, "v=0\r\n");
        QCoreApplication::processEvents();
        return call;
    }

    // Declared ahead of the agent, so it exists before the agent is built and is destroyed after
    // it. The same order keeps the initialiser of peer from running after the factory could have
    // set it.
    vx::test::FakeClock clock;
    ScriptedPeer *peer = nullptr;
    SipUserAgent agent;
    // Shared with each FakeMedia handed to a call, so the test can still read keys, answer or
    // closed when the call has let go of the media itself.
    std::shared_ptr<FakeMedia::Record> media = std::make_shared<FakeMedia::Record>();
    QList<SipRegistrationState> registrations;
    QList<SipCallState> events;
    SipCallStateEvent lastEvent;
};

} // namespace

TEST_F(SipUserAgentTest, RegistersWithTheDigestAnswerAndRefreshesHalfway)
{
    start();
    const auto first = peer->last("REGISTER");
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->header("Authorization").isEmpty());
    EXPECT_EQ(first->requestUri(), QStringLiteral("sip:sip.example"));
    EXPECT_TRUE(first->topVia().contains(QStringLiteral("WSS")));
    peer->reply(*first, 401, "Unauthorized", { { "WWW-Authenticate", kChallenge } });

    const auto second = peer->last("REGISTER");
    ASSERT_EQ(peer->count("REGISTER"), 2);
    // The retry is a new transaction of the same registration: the CSeq goes up by one and the
    // branch changes, while the Call-ID stays.
    EXPECT_EQ(second->cseq(), first->cseq() + 1);
    EXPECT_EQ(second->callId(), first->callId());
    EXPECT_NE(second->viaBranch(), first->viaBranch());
    // The registrar's own check of the answer.
    const QString auth = second->header("Authorization");
    ASSERT_FALSE(auth.isEmpty());
    // The first section takes what follows cnonce=", the second cuts at the closing quote: from
    // cnonce="ab12", nc=1 it leaves ab12. The leading c keeps the server's own nonce from
    // matching.
    const QString cnonce = auth.section(QStringLiteral("cnonce=\""), 1).section(u'"', 0, 0);
    const QString expected
        = digestResponse(*parseChallenge(kChallenge),
                         { "alice", "hashed", "REGISTER", "sip:sip.example", cnonce, 1 });
    EXPECT_TRUE(auth.contains(QStringLiteral("response=\"%1\"").arg(expected)))
        << auth.toStdString();
    // A challenge that can still be answered is no outcome, so nothing has been reported yet.
    EXPECT_TRUE(registrations.isEmpty());

    // The refresh follows the lifetime granted in this answer: half of 120 seconds is 60, so
    // nothing is sent at 59 and the third REGISTER goes out at 60.
    peer->reply(*second, 200, "OK", { { "Expires", "120" } });
    EXPECT_EQ(registrations, QList { SipRegistrationState::Registered });
    clock.advance(59s);
    EXPECT_EQ(peer->count("REGISTER"), 2);
    clock.advance(1s);
    EXPECT_EQ(peer->count("REGISTER"), 3);
}

TEST_F(SipUserAgentTest, GivesUpWhenTheCredentialsAreRefusedTwice)
{
    start();
    peer->reply(*peer->last("REGISTER"), 401, "Unauthorized",
                { { "WWW-Authenticate", kChallenge } });
    // The same challenge again, without stale, means that the credentials themselves were refused.
    // Answering it once more would repeat the exchange without end.
    peer->reply(*peer->last("REGISTER"), 401, "Unauthorized",
                { { "WWW-Authenticate", kChallenge } });
    EXPECT_EQ(peer->count("REGISTER"), 2);
    EXPECT_EQ(registrations, QList { SipRegistrationState::Failed });
}

TEST_F(SipUserAgentTest, AnswersAStaleNonceOnceMore)
{
    start();
    peer->reply(*peer->last("REGISTER"), 401, "Unauthorized",
                { { "WWW-Authenticate", kChallenge } });
    // stale=true says that only the nonce was too old, so the same credentials are worth a third
    // REGISTER. Without that mark the agent gives up, as in the test above.
    peer->reply(*peer->last("REGISTER"), 401, "Unauthorized",
                { { "WWW-Authenticate", kChallenge + QStringLiteral(", stale=true") } });
    ASSERT_EQ(peer->count("REGISTER"), 3);
    peer->reply(*peer->last("REGISTER"), 200, "OK");
    EXPECT_EQ(registrations, QList { SipRegistrationState::Registered });
}

TEST_F(SipUserAgentTest, FailsARegistrationWhoseAnswerIsLostAndIgnoresItLater)
{
    start();
    // Copied before time passes, because the late answer at the end has to match this very
    // request.
    const auto request = *peer->last("REGISTER");
    // Stopping one millisecond short pins the limit: the registration is still open there and
    // fails exactly when the timeout is reached.
    clock.advance(SipUserAgent::kTransactionTimeout - 1ms);
    EXPECT_TRUE(registrations.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(registrations, QList { SipRegistrationState::Failed });
    // A late answer belongs to no transaction any more.
    peer->reply(request, 200, "OK");
    EXPECT_EQ(registrations, QList { SipRegistrationState::Failed });
}

TEST_F(SipUserAgentTest, RefusesOtherFinalAnswersToTheRegistration)
{
    start();
    // A 403 brings no challenge to answer, so one refusal settles the registration.
    peer->reply(*peer->last("REGISTER"), 403, "Forbidden");
    EXPECT_EQ(registrations, QList { SipRegistrationState::Failed });
}

TEST_F(SipUserAgentTest, CallsAnswersAcknowledgesAndAbsorbsRepeats)
{
    registerAgent();
    auto call = ringingCall();
    // A copy, since last() would name a different request once the agent has sent more.
    const auto invite = *peer->last("INVITE");
    EXPECT_EQ(invite.requestUri(), QStringLiteral("sip:15551234567@sip.example"));
    EXPECT_TRUE(invite.body().contains("m=audio"));
    // A repeated 180 rings once.
    peer->reply(invite, 180, "Ringing");
    EXPECT_EQ(
        events,
        (QList { SipCallState::CallInitiation, SipCallState::Connecting, SipCallState::Progress }));
    // Ringing longer than a transaction's wait is no failure.
    clock.advance(SipUserAgent::kTransactionTimeout * 2);
    // The provisional answers are what lift the limit: in FailsAnInviteWithoutAnswer, where none
    // arrives, a single timeout ends the call.
    EXPECT_FALSE(call->isEnded());

    peer->reply(invite, 200, "OK", { { "Contact", "<sip:callee@peer.invalid;transport=ws>" } },
                "v=0\r\n");
    QCoreApplication::processEvents();
    // Skips the three states already compared above.
    EXPECT_EQ(events.mid(3), (QList { SipCallState::Accepted, SipCallState::Confirmed }));
    EXPECT_EQ(media->answer, QStringLiteral("v=0\r\n"));
    const auto ack = *peer->last("ACK");
    // The ACK goes to the Contact from the 200, not to the number dialled. It keeps the INVITE's
    // CSeq number but has a branch of its own, because the ACK of a 2xx answer is a separate
    // transaction.
    EXPECT_EQ(ack.requestUri(), QStringLiteral("sip:callee@peer.invalid;transport=ws"));
    EXPECT_EQ(ack.cseq(), invite.cseq());
    EXPECT_EQ(ack.toTag(), QStringLiteral("peer"));
    EXPECT_NE(ack.viaBranch(), invite.viaBranch());

    // The 200 again (our ACK was lost): the same ACK again, no new events.
    peer->reply(invite, 200, "OK", { { "Contact", "<sip:callee@peer.invalid;transport=ws>" } },
                "v=0\r\n");
    // A full timeout between the repeats shows that the agent can still acknowledge after the
    // INVITE's transaction time is over. The first 200 and its two repeats make three ACKs, while
    // the events stay at 3 + 2 = 5.
    clock.advance(SipUserAgent::kTransactionTimeout);
    peer->reply(invite, 200, "OK", { { "Contact", "<sip:callee@peer.invalid;transport=ws>" } },
                "v=0\r\n");
    EXPECT_EQ(peer->count("ACK"), 3);
    EXPECT_EQ(peer->last("ACK")->viaBranch(), ack.viaBranch());
    EXPECT_EQ(events.size(), 5);
}

TEST_F(SipUserAgentTest, SendsKeysHoldsResumesMutesAndHangsUp)
{
    registerAgent();
    auto call = answeredCall();
    // The x is no keypad key and is left out; the rest goes to the media.
    call->sendDtmf(QStringLiteral("1#x"));
    EXPECT_EQ(media->keys, QStringLiteral("1#"));

    call->hold();
    // Holding sends a new INVITE inside the dialog, so it carries the peer's tag and goes to the
    // peer's Contact, and a=sendonly in its body asks the peer to stop sending.
    const auto hold = *peer->last("INVITE");
    EXPECT_TRUE(hold.body().contains("a=sendonly"));
    EXPECT_EQ(hold.toTag(), QStringLiteral("peer"));
    EXPECT_EQ(hold.requestUri(), QStringLiteral("sip:callee@peer.invalid;transport=ws"));
    // A second hold while the first is open sends nothing.
    call->hold();
    // The INVITE that opened the call and the one for the hold.
    EXPECT_EQ(peer->count("INVITE"), 2);
    peer->reply(hold, 200, "OK", {}, "v=0\r\n");
    EXPECT_EQ(events.last(), SipCallState::Hold);
    call->unhold();
    const auto resume = *peer->last("INVITE");
    EXPECT_TRUE(resume.body().contains("a=sendrecv"));
    // Within a dialog the CSeq must rise with each new request, or the peer would take it for an
    // old one.
    EXPECT_GT(resume.cseq(), hold.cseq());
    peer->reply(resume, 200, "OK", {}, "v=0\r\n");
    EXPECT_EQ(events.last(), SipCallState::Unhold);

    // Muting works on the media and is reported at once; no answer from the peer is involved.
    call->mute();
    EXPECT_TRUE(media->muted);
    EXPECT_EQ(events.last(), SipCallState::Muted);
    call->unmute();
    EXPECT_FALSE(media->muted);
    EXPECT_EQ(events.last(), SipCallState::Unmuted);

    // On a confirmed call this sends a BYE. The media is closed and Ended is reported without
    // waiting for the peer's answer to it, which this test never gives.
    call->hangup(603);
    const auto bye = peer->last("BYE");
    ASSERT_TRUE(bye.has_value());
    EXPECT_EQ(bye->toTag(), QStringLiteral("peer"));
    EXPECT_EQ(events.last(), SipCallState::Ended);
    EXPECT_TRUE(media->closed);
    // Hanging up again sends nothing more.
    call->hangup(603);
    EXPECT_EQ(peer->count("BYE"), 1);
}

TEST_F(SipUserAgentTest, RelaysKeysInInfoWhenTheMediaCannotCarryThem)
{
    registerAgent();
    // The first flag would make the media fail to start; the second, false here, makes it unable
    // to send keys, so the agent has to fall back to INFO.
    auto call = agent.call(QStringLiteral("15551234567"),
                           std::make_unique<FakeMedia>(media, false, false));
    QCoreApplication::processEvents();
    peer->reply(*peer->last("INVITE"), 200, "OK", { { "Contact", "<sip:callee@peer.invalid>" } },
                "v=0\r\n");
    QCoreApplication::processEvents();
    call->sendDtmf(QStringLiteral("1#"));
    // One INFO per key: "1#" makes two, and the last one carries the #.
    ASSERT_EQ(peer->count("INFO"), 2);
    const auto info = *peer->last("INFO");
    EXPECT_EQ(info.body(), QByteArray("Signal=#\r\nDuration=100\r\n"));
    EXPECT_EQ(info.contentType(), QStringLiteral("application/dtmf-relay"));
    EXPECT_EQ(info.toTag(), QStringLiteral("peer"));
    EXPECT_TRUE(media->keys.isEmpty());
}

TEST_F(SipUserAgentTest, FailsABusyCallAndAcknowledgesTheRefusal)
{
    registerAgent();
    auto call = ringingCall();
    const auto invite = *peer->last("INVITE");
    peer->reply(invite, 486, "Busy Here");
    EXPECT_EQ(events.last(), SipCallState::Failed);
    EXPECT_EQ(lastEvent.cause, QStringLiteral("Busy"));
    EXPECT_EQ(lastEvent.statusCode, 486);
    const auto ack = *peer->last("ACK");
    // Unlike the ACK of a 200, the ACK of a refusal belongs to the INVITE's own transaction and so
    // reuses its branch. The To tag comes from the refusal.
    EXPECT_EQ(ack.viaBranch(), invite.viaBranch());
    EXPECT_EQ(ack.toTag(), QStringLiteral("peer"));
    // The refusal again: acknowledged again, no second failure.
    peer->reply(invite, 486, "Busy Here");
    EXPECT_EQ(peer->count("ACK"), 2);
    EXPECT_EQ(events.count(SipCallState::Failed), 1);
}

TEST_F(SipUserAgentTest, CancelsWhileRinging)
{
    registerAgent();
    auto call = ringingCall();
    const auto invite = *peer->last("INVITE");
    call->hangup(603);
    const auto cancel = peer->last("CANCEL");
    ASSERT_TRUE(cancel.has_value());
    // The peer finds the INVITE to cancel by these values, so the branch, CSeq number and request
    // URI must equal those of the INVITE. The To header is repeated as the INVITE had it, without
    // the tag that answers bring.
    EXPECT_EQ(cancel->viaBranch(), invite.viaBranch());
    EXPECT_EQ(cancel->cseq(), invite.cseq());
    EXPECT_EQ(cancel->requestUri(), invite.requestUri());
    EXPECT_TRUE(cancel->toTag().isEmpty());
    peer->reply(*cancel, 200, "OK");
    // The CANCEL and the INVITE are each answered: the 200 belongs to the first, the 487 ends the
    // second. Only the 487 needs an ACK, and it counts as the end of a cancelled call, not as a
    // failure.
    peer->reply(invite, 487, "Request Terminated");
    EXPECT_EQ(events.last(), SipCallState::Ended);
    EXPECT_EQ(lastEvent.cause, QStringLiteral("Canceled"));
    EXPECT_EQ(peer->count("ACK"), 1);
}

TEST_F(SipUserAgentTest, WaitsForAProvisionalAnswerBeforeCancelling)
{
    registerAgent();
    auto call = agent.call(QStringLiteral("15551234567"), std::make_unique<FakeMedia>(media));
    QCoreApplication::processEvents();
    const auto invite = *peer->last("INVITE");
    call->hangup(603);
    // SIP does not allow a CANCEL before a provisional answer has arrived, so the hang-up is
    // remembered and sent when the 180 comes. That 180 is no longer reported as progress.
    EXPECT_EQ(peer->count("CANCEL"), 0);
    peer->reply(invite, 180, "Ringing");
    EXPECT_EQ(peer->count("CANCEL"), 1);
    EXPECT_FALSE(events.contains(SipCallState::Progress));
}

TEST_F(SipUserAgentTest, HangsUpACallAnsweredWhileItWasCancelled)
{
    registerAgent();
    auto call = ringingCall();
    const auto invite = *peer->last("INVITE");
    call->hangup(603);
    // The 200 crossed the CANCEL, so the peer now has an established call. It must be acknowledged
    // and then ended with a BYE, or the peer would stay connected to nobody.
    peer->reply(invite, 200, "OK", { { "Contact", "<sip:callee@peer.invalid>" } }, "v=0\r\n");
    EXPECT_EQ(peer->count("ACK"), 1);
    EXPECT_EQ(peer->count("BYE"), 1);
    EXPECT_FALSE(events.contains(SipCallState::Confirmed));
    EXPECT_EQ(events.last(), SipCallState::Ended);
}

TEST_F(SipUserAgentTest, AuthenticatesTheInviteOnce)
{
    registerAgent();
    // The returned pointer is dropped, so the call depends on the agent to keep it alive.
    agent.call(QStringLiteral("15551234567"), std::make_unique<FakeMedia>(media));
    QCoreApplication::processEvents();
    const auto first = *peer->last("INVITE");
    const QString challenge = kChallenge;
    peer->reply(first, 407, "Proxy Authentication Required",
                { { "Proxy-Authenticate", challenge } });
    ASSERT_EQ(peer->count("INVITE"), 2);
    const auto second = *peer->last("INVITE");
    // As with REGISTER, the authenticated request takes the next CSeq. A proxy's 407 is answered
    // in Proxy-Authorization instead of Authorization.
    EXPECT_EQ(second.cseq(), first.cseq() + 1);
    EXPECT_FALSE(second.header("Proxy-Authorization").isEmpty());
    // A second challenge after credentials were sent counts as refusal, so no third INVITE
    // follows.
    peer->reply(second, 407, "Proxy Authentication Required",
                { { "Proxy-Authenticate", challenge } });
    EXPECT_EQ(peer->count("INVITE"), 2);
    EXPECT_EQ(events.last(), SipCallState::Failed);
}

TEST_F(SipUserAgentTest, FailsAnInviteWithoutAnswer)
{
    registerAgent();
    agent.call(QStringLiteral("15551234567"), std::make_unique<FakeMedia>(media));
    QCoreApplication::processEvents();
    clock.advance(SipUserAgent::kTransactionTimeout);
    EXPECT_EQ(events.last(), SipCallState::Failed);
    // No answer came from the peer; the agent supplies the 408 itself.
    EXPECT_EQ(lastEvent.statusCode, 408);
}

TEST_F(SipUserAgentTest, FailsACallWhoseMediaCannotStart)
{
    registerAgent();
    // The true flag makes the media fail to start. The call must fail before an INVITE is sent, so
    // that the other side does not ring for a call without sound.
    agent.call(QStringLiteral("15551234567"), std::make_unique<FakeMedia>(media, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(peer->count("INVITE"), 0);
    EXPECT_EQ(events.last(), SipCallState::Failed);
}

TEST_F(SipUserAgentTest, AnswersTheOtherSidesRequests)
{
    registerAgent();
    auto call = answeredCall();
    // Counting everything sent, not one method, shows that the INVITE gets exactly one message in
    // reply.
    const int before = peer->sent.size();
    const QByteArray incoming = "INVITE sip:x@abc.invalid SIP/2.0\r\n"
                                "Via: SIP/2.0/WSS peer.invalid;branch=z9hG4bKin1\r\n"
                                "From: <sip:bob@sip.example>;tag=b1\r\n"
                                "To: <sip:alice@sip.example>\r\n"
                                "Call-ID: other-call\r\n"
                                "CSeq: 1 INVITE\r\n"
                                "Content-Length: 0\r\n\r\n";
    peer->inject(incoming);
    ASSERT_EQ(peer->sent.size(), before + 1);
    EXPECT_EQ(peer->sent.last().status(), 486);

    // The peer is the sender here, so the tags change sides: From carries the peer's tag and To
    // carries the agent's, taken from the From header of its ACK. Together with the Call-ID they
    // name the dialog.
    const QString bye = QStringLiteral("BYE sip:x@abc.invalid SIP/2.0\r\n"
                                       "Via: SIP/2.0/WSS peer.invalid;branch=z9hG4bKbye1\r\n"
                                       "From: <sip:15551234567@sip.example>;tag=peer\r\n"
                                       "To: <sip:alice@sip.example>;tag=%1\r\n"
                                       "Call-ID: %2\r\n"
                                       "CSeq: 2 BYE\r\n"
                                       "Content-Length: 0\r\n\r\n")
                            .arg(peer->last("ACK")->fromTag(), call->callId());
    peer->inject(bye.toUtf8());
    EXPECT_EQ(peer->sent.last().status(), 200);
    EXPECT_EQ(events.last(), SipCallState::Ended);
    EXPECT_EQ(lastEvent.cause, QStringLiteral("BYE"));
    // The BYE again: the same answer, no second end.
    peer->inject(bye.toUtf8());
    // The same branch marks a repeat of the same transaction, so it gets the earlier answer again.
    // With the new branch below it is a new request, and as the dialog is gone by then, the answer
    // is 481.
    EXPECT_EQ(peer->sent.last().status(), 200);
    EXPECT_EQ(events.count(SipCallState::Ended), 1);
    // A BYE of no dialog.
    peer->inject(QByteArray(bye.toUtf8()).replace("z9hG4bKbye1", "z9hG4bKbye2"));
    EXPECT_EQ(peer->sent.last().status(), 481);
    // Garbage is dropped.
    const int count = peer->sent.size();
    peer->inject("SIP/2.0 nonsense");
    EXPECT_EQ(peer->sent.size(), count);
}

TEST_F(SipUserAgentTest, EndsCallsAndRegistrationWhenTheConnectionDrops)
{
    registerAgent();
    answeredCall();
    // Losing the connection reaches both levels: the open call fails and so does the registration.
    peer->drop();
    EXPECT_EQ(events.last(), SipCallState::Failed);
    EXPECT_EQ(registrations.last(), SipRegistrationState::Failed);
}

TEST_F(SipUserAgentTest, UnregistersWhenStopped)
{
    registerAgent();
    // Keeps hold of this transport even if the factory should set peer again. Reading it after
    // stop() relies on the agent not having destroyed it by then.
    auto *transport = peer;
    auto call = answeredCall();
    agent.stop();
    EXPECT_EQ(transport->count("BYE"), 1);
    const auto last = transport->last("REGISTER");
    // Expires 0 asks the registrar to drop the binding. The agent reports Unregistered without an
    // answer to it, and from then on call() returns null.
    EXPECT_EQ(last->header("Expires"), QStringLiteral("0"));
    EXPECT_EQ(registrations.last(), SipRegistrationState::Unregistered);
    EXPECT_EQ(agent.call(QStringLiteral("1"), std::make_unique<FakeMedia>(media)), nullptr);
}
