/*
 * Tests the functions that add DTMF telephone events to an SDP offer, read the chosen event format
 * from an answer, and map keys to event codes and back. Small builders put session descriptions
 * together from sections, so each table row differs from its neighbours in a single point. The
 * last test feeds randomly damaged text through both the reading and the adding function and
 * checks properties that must hold for whatever comes out.
 */
#include "rtc/media/telephone_events.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

using namespace vx;

namespace {

// Sections as webrtcbin writes them: the media line, then the format attributes, then the rest.
QString sdpOf(const QStringList &sections)
{
    QString text = QStringLiteral("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n");
    for (const QString &section : sections)
        text += section;
    return text;
}

// Builds an Opus audio section. Port 9 is the usual placeholder in an ICE offer, and port 0 marks
// the section as rejected.
QString audio(const QString &formats, const QString &direction,
              const QString &port = QStringLiteral("9"))
{
    QString text = QStringLiteral("m=audio %1 UDP/TLS/RTP/SAVPF %2\r\n").arg(port, formats);
    text += QStringLiteral("a=%1\r\na=rtpmap:96 OPUS/48000/2\r\na=fmtp:96 sprop-stereo=0\r\n"
                           "a=mid:audio0\r\n")
                .arg(direction);
    return text;
}

// Occupies payload type 101, the number the events would otherwise get, so the audio section has
// to move on to the next free ones.
const QString kVideo101 = QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 101\r\na=sendrecv\r\n"
                                         "a=rtpmap:101 VP8/90000\r\na=mid:video1\r\n");

} // namespace

TEST(TelephoneEvents, AreAddedToAudioSectionsThatSendOnFreePayloadTypes)
{
    // Each place marker occurs twice and arg replaces both, so 101 and 102 fill a map line and a
    // format line each. The range 0-15 covers the sixteen keys from 0 to D.
    const QString events = QStringLiteral("a=rtpmap:%1 telephone-event/48000\r\na=fmtp:%1 0-15\r\n"
                                          "a=rtpmap:%2 telephone-event/8000\r\na=fmtp:%2 0-15\r\n");
    // Anchor for the expected text: the new lines follow the last format attribute and come before
    // a=mid.
    const QString fmtp = QStringLiteral("a=fmtp:96 sprop-stereo=0\r\n");
    struct Case
    {
        const char *name;
        QString offer;
        QString expected;
    };
    const QString sendrecv = audio("96", "sendrecv");
    // One event format is added per clock, 48000 first. With only type 96 taken they become 101
    // and 102; with 101 used by the video section they become 102 and 103. The copies by
    // QString(sendrecv) are needed because replace changes the string it is called on.
    const Case cases[] = {
        { "one sending section", sdpOf({ sendrecv }),
          sdpOf({ QString(sendrecv)
                      .replace("SAVPF 96", "SAVPF 96 101 102")
                      .replace(fmtp, fmtp + events.arg(101).arg(102)) }) },
        { "a type another section uses is passed over", sdpOf({ sendrecv, kVideo101 }),
          sdpOf({ QString(sendrecv)
                      .replace("SAVPF 96", "SAVPF 96 102 103")
                      .replace(fmtp, fmtp + events.arg(102).arg(103)),
                  kVideo101 }) },
        { "a section that only receives keeps its formats", sdpOf({ audio("96", "recvonly") }),
          sdpOf({ audio("96", "recvonly") }) },
        { "a rejected section keeps its formats", sdpOf({ audio("96", "sendrecv", "0") }),
          sdpOf({ audio("96", "sendrecv", "0") }) },
        { "a section that names telephone events already",
          sdpOf({ QString(sendrecv)
                      .replace("SAVPF 96", "SAVPF 96 110")
                      .replace(fmtp, fmtp + "a=rtpmap:110 telephone-event/8000\r\n") }),
          sdpOf({ QString(sendrecv)
                      .replace("SAVPF 96", "SAVPF 96 110")
                      .replace(fmtp, fmtp + "a=rtpmap:110 telephone-event/8000\r\n") }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withTelephoneEvents(c.offer).toStdString(), c.expected.toStdString());
    }
    // What was added is what an answer taking it is read as.
    const QString offer = withTelephoneEvents(sdpOf({ sendrecv }));
    // Both clocks are listed and the 48000 one comes first, so 101 is read.
    EXPECT_EQ(telephoneEventOf(offer, 0), (TelephoneEventFormat { 101, 48000 }));
}

TEST(TelephoneEvents, AnAnswerGivesTheFirstFormatItListsOfTheOfferedClocks)
{
    const auto answer = [](const QString &formats, const QString &maps,
                           const QString &direction = QStringLiteral("sendrecv")) {
        return sdpOf({ QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF %1\r\na=%2\r\n"
                                      "a=rtpmap:96 OPUS/48000/2\r\n%3")
                           .arg(formats, direction, maps) });
    };
    // The second name is in capitals because encoding names are compared without regard to case.
    const QString both = QStringLiteral("a=rtpmap:101 telephone-event/48000\r\n"
                                        "a=rtpmap:102 TELEPHONE-EVENT/8000\r\n");
    struct Case
    {
        const char *name;
        QString sdp;
        int mline;
        std::optional<TelephoneEventFormat> expected;
    };
    // The direction is the answerer's: one that only sends takes no events, while one that only
    // receives does. The order of the formats on the media line counts, not that of the maps, so
    // "96 102 101" gives 102 at 8000.
    const Case cases[] = {
        { "the order of the media line decides", answer("96 102 101", both), 0,
          TelephoneEventFormat { 102, 8000 } },
        { "the audio's clock", answer("96 101", both), 0, TelephoneEventFormat { 101, 48000 } },
        { "a map without its format on the media line", answer("96", both), 0, std::nullopt },
        { "a clock that was not offered",
          answer("96 103", "a=rtpmap:103 telephone-event/16000\r\n"), 0, std::nullopt },
        { "an answer that does not receive", answer("96 101", both, "sendonly"), 0, std::nullopt },
        { "an answer that receives only", answer("96 101", both, "recvonly"), 0,
          TelephoneEventFormat { 101, 48000 } },
        { "no such section", answer("96 101", both), 1, std::nullopt },
        { "no events", answer("96", QString()), 0, std::nullopt },
        { "a video section", sdpOf({ kVideo101 }), 0, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(telephoneEventOf(c.sdp, c.mline), c.expected);
    }
}

TEST(TelephoneEvents, KeysHaveTheCodesOfTheEventTable)
{
    // Digits stand for themselves, then * is 10, # is 11 and A to D are 12 to 15. Lower-case
    // letters, letters past D and the null character have no code.
    const std::pair<QChar, std::optional<int>> cases[] = {
        { u'0', 0 },
        { u'9', 9 },
        { u'*', 10 },
        { u'#', 11 },
        { u'A', 12 },
        { u'D', 15 },
        { u'a', std::nullopt },
        { u'E', std::nullopt },
        { u',', std::nullopt },
        { QChar(), std::nullopt },
    };
    for (const auto &[key, code] : cases) {
        SCOPED_TRACE(QString(key).toStdString());
        EXPECT_EQ(telephoneEventCode(key), code);
        // A key with a code must also come back from it, so the two functions are inverse to each
        // other.
        if (code) {
            EXPECT_EQ(telephoneEventKey(*code), key);
        }
    }
    // Just outside the table on both sides, the result is a null character.
    EXPECT_TRUE(telephoneEventKey(16).isNull());
    EXPECT_TRUE(telephoneEventKey(-1).isNull());
}

// A provider's answer mutated a few thousand times: what is read is a format the text names on
// its first media line at an offered clock, or nothing; adding the events to the mutated text
// as an offer, twice, changes nothing the second time.
TEST(TelephoneEvents, MutatedDescriptionsReadCleanly)
{
    const QString sample = sdpOf({ QStringLiteral(
        "m=audio 9 UDP/TLS/RTP/SAVPF 96 101\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:abcd\r\n"
        "a=mid:audio0\r\na=setup:active\r\na=rtpmap:96 OPUS/48000/2\r\n"
        "a=fmtp:96 sprop-stereo=0\r\na=rtpmap:101 telephone-event/8000\r\n"
        "a=fmtp:101 0-15\r\na=sendrecv\r\na=candidate:1 1 UDP 2015363327 127.0.0.1 4000 "
        "typ host\r\n") });
    // The undamaged sample has to be readable, or the loop below would prove nothing.
    ASSERT_EQ(telephoneEventOf(sample, 0), (TelephoneEventFormat { 101, 8000 }));
    // What a mutation writes: digits, separators and letters of the format names, and NUL.
    const QString noise = QStringLiteral("0123456789 /:=\r\nam-") + QChar(u'\0');
    // The fixed seed gives the same mutations on every run, so a failure can be repeated.
    QRandomGenerator random(51);
    int read = 0;
    for (int i = 0; i < 3000; ++i) {
        QString text = sample;
        // One to four mutations, as bounded(4) gives 0 to 3. The loop ends early once the text is
        // empty, because there is no position left to pick.
        for (int m = 0, count = 1 + random.bounded(4); m < count && !text.isEmpty(); ++m) {
            const int at = random.bounded(int(text.size()));
            switch (random.bounded(3)) {
            case 0:
                text[at] = noise[random.bounded(int(noise.size()))];
                break;
            case 1:
                // Removes one to eight characters, fewer at the end of the text.
                text.remove(at, 1 + random.bounded(8));
                break;
            default:
                // Repeats up to 15 of the characters that follow, which produces doubled
                // attributes and numbers.
                text.insert(at, text.mid(at, random.bounded(16)));
            }
        }
        if (const auto format = telephoneEventOf(text, 0)) {
            ++read;
            EXPECT_TRUE(format->clockRate == 8000 || format->clockRate == 48000);
            // The space after the number keeps a type 10 from being found in a line for 101.
            EXPECT_TRUE(text.contains(QStringLiteral("a=rtpmap:%1 ").arg(format->payloadType)))
                << text.toStdString();
        }
        const QString offer = withTelephoneEvents(text);
        EXPECT_EQ(withTelephoneEvents(offer), offer) << text.toStdString();
    }
    // Most mutations leave the format readable, some do not.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 3000);
}
