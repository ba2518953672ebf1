/*
 * Checks the SIP message type in both directions: raw bytes are parsed into a request whose fields
 * are read back, a response is built from that request and sent through the same parser, and
 * damaged input is fed in to see that it is refused. All three tests start from one INVITE, and
 * those that alter it work on a copy. The parse result may be empty, so it is tested before its
 * fields are used.
 */
#include "sip/sip_message.h"

#include <gtest/gtest.h>

using namespace vx::sip;

namespace {

// The body "v=0\n" is four bytes, matching Content-Length. The broken cases further down replace
// exact substrings of this text, so rewording CSeq, Call-ID or Via here would make a replacement
// do nothing and leave that case valid.
const QByteArray kInvite = "INVITE sip:15551234567@sip.example SIP/2.0\r\n"
                           "Via: SIP/2.0/WSS abc.invalid;branch=z9hG4bK776asdhds\r\n"
                           "Max-Forwards: 70\r\n"
                           "To: <sip:15551234567@sip.example>\r\n"
                           "From: <sip:alice@sip.example>;tag=1928301774\r\n"
                           "Call-ID: a84b4c76e66710\r\n"
                           "CSeq: 314159 INVITE\r\n"
                           "Contact: <sip:abc@abc.invalid;transport=ws>\r\n"
                           "Content-Type: application/sdp\r\n"
                           "Content-Length: 4\r\n"
                           "\r\n"
                           "v=0\n";

} // namespace

TEST(SipMessage, ReadsARequestThroughTheGrammar)
{
    const auto invite = SipMessage::parse(kInvite);
    ASSERT_TRUE(invite.has_value());
    EXPECT_TRUE(invite->isRequest());
    EXPECT_EQ(invite->method(), QStringLiteral("INVITE"));
    EXPECT_EQ(invite->requestUri(), QStringLiteral("sip:15551234567@sip.example"));
    EXPECT_EQ(invite->callId(), QStringLiteral("a84b4c76e66710"));
    EXPECT_EQ(invite->cseq(), 314159u);
    EXPECT_EQ(invite->cseqMethod(), QStringLiteral("INVITE"));
    EXPECT_EQ(invite->fromTag(), QStringLiteral("1928301774"));
    // The To tag is added by the answering side, so an INVITE that opens a dialog has none.
    EXPECT_TRUE(invite->toTag().isEmpty());
    EXPECT_EQ(invite->viaBranch(), QStringLiteral("z9hG4bK776asdhds"));
    EXPECT_EQ(invite->contactUri(), QStringLiteral("sip:abc@abc.invalid;transport=ws"));
    EXPECT_EQ(invite->body(), QByteArray("v=0\n"));
    EXPECT_EQ(invite->contentType(), QStringLiteral("application/sdp"));
}

TEST(SipMessage, AnswersARequestWithItsTransactionHeaders)
{
    const auto invite = SipMessage::parse(kInvite);
    ASSERT_TRUE(invite.has_value());
    // The status, reason, To tag and extra headers come from the arguments; Via, From, Call-ID and
    // CSeq must come from the INVITE, or the caller could not match the answer to its request.
    const auto ringing
        = SipMessage::response(*invite, 180, QStringLiteral("Ringing"), QStringLiteral("xyz"),
                               { { QStringLiteral("Expires"), "30" } });
    ASSERT_TRUE(ringing.has_value());
    // Written and read again: what goes on the wire is what oSIP reads.
    const auto read = SipMessage::parse(ringing->toBytes());
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->isRequest());
    EXPECT_EQ(read->status(), 180);
    EXPECT_EQ(read->reason(), QStringLiteral("Ringing"));
    EXPECT_EQ(read->toTag(), QStringLiteral("xyz"));
    EXPECT_EQ(read->fromTag(), invite->fromTag());
    EXPECT_EQ(read->viaBranch(), invite->viaBranch());
    EXPECT_EQ(read->callId(), invite->callId());
    EXPECT_EQ(read->cseq(), invite->cseq());
    EXPECT_EQ(read->header(QStringLiteral("Expires")), QStringLiteral("30"));
}

TEST(SipMessage, RefusesBrokenAndMutatedMessagesWithoutHarm)
{
    const QByteArray broken[] = {
        "",
        "hello",
        "INVITE sip:x SIP/2.0\r\n\r\n",
        // No CSeq number.
        QByteArray(kInvite).replace("CSeq: 314159 INVITE", "CSeq: INVITE"),
        QByteArray(kInvite).replace("Call-ID: a84b4c76e66710\r\n", ""),
        QByteArray(kInvite).replace("Via: ", "Xia: "),
    };
    for (const auto &bytes : broken) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        EXPECT_FALSE(SipMessage::parse(bytes).has_value());
    }
    // Mutations of a real message: each either reads whole or is refused.
    quint32 seed = 7;
    for (int i = 0; i < 3000; ++i) {
        QByteArray mutated = kInvite;
        // One to four changes are stacked on each copy, depending on i.
        for (int k = 0; k < 1 + i % 4; ++k) {
            // A fixed seed and unsigned wrap-around give the same mutations on every run, so a
            // failure can be repeated. The first step turns 7 into 3429651764; shifted right by 16
            // that is 52332, which divides by 3, so case 0 runs and writes the byte 85, 'U'.
            seed = seed * 1103515245u + 12345u;
            const int at = int(seed % quint32(mutated.size()));
            switch ((seed >> 16) % 3) {
            case 0:
                mutated[at] = char(seed >> 8);
                break;
            case 1:
                mutated.remove(at, 1 + int(seed >> 24) % 8);
                break;
            default:
                mutated.insert(at, mutated.mid(at, int(seed >> 20) % 16));
                break;
            }
            // An empty array would make the next seed % size divide by zero.
            if (mutated.isEmpty())
                mutated = "x";
        }
        // Either outcome is accepted; what counts is that parsing, and then writing and reading an
        // accepted message, does not crash.
        const auto read = SipMessage::parse(mutated);
        if (read) {
            (void)read->toBytes();
            (void)read->callId();
            (void)read->viaBranch();
        }
    }
}
