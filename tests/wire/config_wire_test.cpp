/*
 * Checks how the configuration and its call settings are read, completed with defaults, written
 * and turned into the maps built by toMap. Defaults arrive on two paths, by reading empty parts
 * and through withDefaultRtc, and one shared function holds both to the same values. Values worked
 * out by getters are written into the JSON but have no effect when it is read back. An unset list
 * of ICE servers is treated differently by json::write and toMap, so the tests look at both.
 */
#include "model/wire/config.h"
#include "system/deployment_config.h"
#include "wire_test_util.h"

namespace vx {
namespace {

using test::ReadCase;

// The smallest rtc object that can be read: the parts may be empty, but they must be present.
constexpr const char *kEmptyParts
    = R"({"videoConstraints": {}, "pcConfiguration": {}, "pcConstraints": {}})";

// Used for a config completed by withDefaultRtc and for one read from empty parts, so a default
// changed on one path alone makes a test fail.
void expectDefaultRtc(const Rtc &rtc)
{
    EXPECT_EQ(rtc.videoConstraints.width, 640);
    EXPECT_EQ(rtc.videoConstraints.height, 480);
    EXPECT_EQ(rtc.videoConstraints.frameRate, 25);
    EXPECT_EQ(rtc.videoConstraints.facingMode, "user");
    EXPECT_FALSE(rtc.pcConfiguration.iceServers);
    EXPECT_EQ(rtc.pcConfiguration.sdpSemantics, "unified-plan");
    EXPECT_EQ(rtc.pcConfiguration.bundlePolicy, "balanced");
    EXPECT_EQ(rtc.pcConfiguration.iceTransportPolicy, "relay");
    EXPECT_EQ(rtc.pcConfiguration.rtcpMuxPolicy, "require");
    EXPECT_EQ(rtc.pcConstraints.mandatory, Json::object());
    // Written to JSON first so that the list can be compared with a parsed text.
    EXPECT_EQ(json::write(rtc.pcConstraints.optional),
              Json::parse(R"([{"DtlsSrtpKeyAgreement": true}])"));
    // The field and its getter differ on purpose in this check: the field defaults to 4, while the
    // getter gives 10 as long as advancedCallMembersLimit is unset.
    EXPECT_EQ(rtc.callMembersLimit, 4);
    EXPECT_EQ(rtc.getCallMembersLimit(), 10);
    // The stored flag is off by default, and the derived answer is still true.
    EXPECT_FALSE(rtc.allowExternalLink);
    EXPECT_TRUE(rtc.isExternalLinkAvailable());
}

TEST(ConfigJson, ReadsWithDefaults)
{
    // A part that is present must be complete. An rtc object with just a limit is refused, as is a
    // TURN server without its credential or password, and the fault refuses the whole config.
    const ReadCase<Config> cases[] = {
        { "EmptyObject", "{}",
          [](const Config &c) {
              EXPECT_FALSE(c.rtc);
              EXPECT_FALSE(c.iceServers);
              EXPECT_EQ(c.fileSizeLimitMb, 50);
              EXPECT_EQ(c.channelsWebViewUrl, Config::defaultChannelsWebViewUrl());
              EXPECT_TRUE(c.intentUsers.isEmpty());
              // Reading leaves rtc absent. withDefaultRtc returns a completed copy, and c stays as
              // it was read.
              const Config inState = c.withDefaultRtc();
              ASSERT_TRUE(inState.rtc);
              expectDefaultRtc(*inState.rtc);
          } },
        { "NullsTakeDefaults",
          R"({"fileSizeLimitMb": null, "channelsWebViewUrl": null, "intentUsers": null})",
          [](const Config &c) {
              // Null counts as missing, so the same defaults apply as for an empty object.
              EXPECT_EQ(c.fileSizeLimitMb, 50);
              EXPECT_EQ(c.channelsWebViewUrl, Config::defaultChannelsWebViewUrl());
              EXPECT_TRUE(c.intentUsers.isEmpty());
          } },
        { "EmptyParts", R"({"rtc": {"videoConstraints": {}, "pcConfiguration": {},
                                    "pcConstraints": {}}})",
          [](const Config &c) {
              ASSERT_TRUE(c.rtc);
              expectDefaultRtc(*c.rtc);
          } },
        { "Values",
          R"({"fileSizeLimitMb": 20, "channelsWebViewUrl": "https://example.org/c/",
              "intentUsers": ["u1"], "iceServers": {"stun": ["stun:s:3478"]}})",
          [](const Config &c) {
              EXPECT_EQ(c.fileSizeLimitMb, 20);
              EXPECT_EQ(c.channelsWebViewUrl, "https://example.org/c/");
              EXPECT_EQ(c.intentUsers, QStringList { "u1" });
              ASSERT_TRUE(c.iceServers);
              EXPECT_EQ(c.iceServers->stun, QStringList { "stun:s:3478" });
              // Once the iceServers object exists, a missing turn list is empty, not absent.
              EXPECT_TRUE(c.iceServers->turn.isEmpty());
          } },
        { "RtcWithOnlyALimit", R"({"rtc": {"callMembersLimit": 6}})", nullptr },
        { "RtcWithoutConstraints", R"({"rtc": {"videoConstraints": {}, "pcConfiguration": {}}})",
          nullptr },
        { "TurnServerWithoutCredential",
          R"({"rtc": {"videoConstraints": {}, "pcConstraints": {},
                      "pcConfiguration": {"iceServers": [{"urls": ["turn:t"],
                                                          "username": "u"}]}}})",
          nullptr },
        { "LegacyTurnWithoutPassword",
          R"({"iceServers": {"turn": [{"url": "turn:t", "user": "u"}]}})", nullptr },
        { "OptionalConstraintNotAnObject",
          R"({"rtc": {"videoConstraints": {}, "pcConfiguration": {},
                      "pcConstraints": {"optional": [true]}}})",
          nullptr },
    };
    test::runReadCases(cases);
}

TEST(ConfigJson, DerivedRtcValuesAreWrittenAndIgnoredOnRead)
{
    Rtc rtc = json::fromText<Rtc>(std::string_view(kEmptyParts));
    // With this value set, the getter returns 12 instead of its default of 10.
    rtc.advancedCallMembersLimit = 12;
    Config config;
    config.rtc = rtc;
    const Json written = json::write(config);
    EXPECT_EQ(written["rtc"]["getCallMembersLimit"], 12);
    EXPECT_EQ(written["rtc"]["isExternalLinkAvailable"], true);
    EXPECT_EQ(written["fileSizeLimitMb"], 50);
    EXPECT_EQ(written["intentUsers"], Json::array());
    // An unset iceServers is written as null at the top level, but inside pcConfiguration its key
    // is left out.
    EXPECT_EQ(written["iceServers"], Json());
    EXPECT_FALSE(written["rtc"]["pcConfiguration"].contains("iceServers"));

    // The derived keys are changed to 99 and false. The config read back still equals the
    // original, so these keys cannot override the fields they come from.
    Json tampered = written;
    tampered["rtc"]["getCallMembersLimit"] = 99;
    tampered["rtc"]["isExternalLinkAvailable"] = false;
    EXPECT_EQ(json::read<Config>(tampered), config);
}

TEST(ConfigJson, StoredRowReadsBack)
{
    Config config = Config::defaults();
    config.intentUsers = { QStringLiteral("me") };
    const QString row = json::toText(config);
    // The text is indented by one blank per level, with rtc and its videoConstraints at the front,
    // so a change of key order or layout shows here.
    EXPECT_TRUE(row.startsWith(QStringLiteral("{\n \"rtc\": {\n  \"videoConstraints\"")));
    EXPECT_EQ(json::fromText<Config>(row), config);
}

TEST(PCConfigurationJson, ObjectFormFallsBackToTheDeploymentTurnServer)
{
    const TurnServer fallback = TurnServer::fallback();
    EXPECT_EQ(fallback.urls, QStringList { DeploymentConfig::current().turnUrl });
    EXPECT_TRUE(fallback.urls.first().endsWith(QStringLiteral(":3478")));

    PCConfiguration none;
    // toMap puts the deployment's server in when no list is set, whereas json::write omits the
    // key.
    EXPECT_EQ(none.toMap()["iceServers"], Json::array({ fallback.toMap() }));
    EXPECT_EQ(none.toMap()["iceTransportPolicy"], "relay");

    PCConfiguration given;
    given.iceServers = QList<TurnServer> {
        { { QStringLiteral("turn:other:3478") }, QStringLiteral("u"), QStringLiteral("c") }
    };
    // A list that is given replaces the fallback; the deployment's server is not added to it.
    EXPECT_EQ(given.toMap()["iceServers"],
              Json::parse(R"([{"urls": ["turn:other:3478"], "username": "u",
                               "credential": "c"}])"));

    const auto emptyList
        = json::fromText<PCConfiguration>(std::string_view(R"({"iceServers": []})"));
    // An empty list gives no way through: the deployment's server is added.
    EXPECT_EQ(emptyList.toMap()["iceServers"], Json::array({ fallback.toMap() }));
}

TEST(PCConfigurationJson, OtherObjectForms)
{
    // Default-constructed constraints produce the same defaults that reading an empty object
    // gives.
    EXPECT_EQ(VideoConstraints {}.toMap(),
              Json::parse(R"({"width": 640, "height": 480, "frameRate": 25,
                              "facingMode": "user"})"));
    EXPECT_EQ(PCConstraints {}.toMap(),
              Json::parse(R"({"mandatory": {}, "optional": [{"DtlsSrtpKeyAgreement": true}]})"));
}

} // namespace
} // namespace vx
