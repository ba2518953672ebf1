/*
 * Checks the digest side of SIP login from challenge to answer. parseChallenge() turns a header
 * value into a challenge or nothing; digestResponse() computes the bare hash from it and a
 * DigestAnswer, and authorization() writes the complete header. The password hash is tested apart
 * from these, as it depends on the characters alone.
 */
#include "sip/sip_digest.h"

#include <gtest/gtest.h>

using namespace vx::sip;

namespace {

// One row: the challenge as received, the login and request that answer it, and the expected hex
// response.
struct Vector
{
    const char *name;
    const char *challenge;
    // In order: user, password, method, URI, client nonce and nonce count. The password's case and
    // spaces enter the hash, so the spellings in the rows are not interchangeable.
    DigestAnswer answer;
    const char *response;
};

// RFC 2617 3.5 and RFC 7616 3.9.1, with the RFC 2069 form (no qop) of RFC 2617's values.
const Vector kVectors[] = {
    { "rfc2617",
      R"(Digest realm="testrealm@host.com", qop="auth,auth-int", )"
      R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")",
      { "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "0a4f113b", 1 },
      "6629fae49393a05397450978507c4ef1" },
    { "rfc7616 md5",
      R"(Digest realm="http-auth@example.org", qop="auth, auth-int", algorithm=MD5, )"
      R"(nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", )"
      R"(opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")",
      { "Mufasa", "Circle of Life", "GET", "/dir/index.html",
        "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", 1 },
      "8ca523f5e9506fed4657c9700eebdbec" },
    { "rfc7616 sha-256",
      R"(Digest realm="http-auth@example.org", qop="auth, auth-int", algorithm=SHA-256, )"
      R"(nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", )"
      R"(opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")",
      { "Mufasa", "Circle of Life", "GET", "/dir/index.html",
        "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", 1 },
      "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1" },
    { "rfc2069",
      R"(Digest realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093")",
      { "Mufasa", "CircleOfLife", "GET", "/dir/index.html", "", 1 },
      "1949323746fe6a43ef61f9606e7febea" },
};

} // namespace

TEST(SipDigest, MatchesTheVectorsOfTheRfcs)
{
    for (const auto &vector : kVectors) {
        SCOPED_TRACE(vector.name);
        const auto challenge = parseChallenge(QString::fromUtf8(vector.challenge));
        ASSERT_TRUE(challenge.has_value());
        // Where a challenge offers both auth and auth-int, the expected value is the one for auth.
        // The row without qop uses the older formula, in which client nonce and count play no
        // part.
        EXPECT_EQ(digestResponse(*challenge, vector.answer), QString::fromLatin1(vector.response));
    }
}

TEST(SipDigest, ReadsTheChallengeAndWritesTheAnswer)
{
    const auto challenge = parseChallenge(QStringLiteral(
        R"(Digest realm="sip.example", nonce="abc", algorithm=SHA-256-sess, qop="auth", stale=TRUE)"));
    ASSERT_TRUE(challenge.has_value());
    EXPECT_EQ(challenge->realm, QStringLiteral("sip.example"));
    // The name is kept as the server wrote it, with its -sess suffix.
    EXPECT_EQ(challenge->algorithm, QStringLiteral("SHA-256-sess"));
    EXPECT_EQ(challenge->qop, QStringLiteral("auth"));
    // The challenge says TRUE in capitals, so the comparison must ignore case.
    EXPECT_TRUE(challenge->stale);
    const QString header = authorization(
        *challenge, { "alice", "secret", "REGISTER", "sip:sip.example", "c0ffee", 2 });
    EXPECT_TRUE(header.startsWith(QStringLiteral("Digest username=\"alice\"")));
    // The count 2 is written as eight hexadecimal digits.
    EXPECT_TRUE(header.contains(QStringLiteral("nc=00000002")));
    EXPECT_TRUE(header.contains(QStringLiteral("cnonce=\"c0ffee\"")));
    EXPECT_TRUE(header.contains(QStringLiteral("uri=\"sip:sip.example\"")));
}

TEST(SipDigest, RefusesChallengesItCannotAnswer)
{
    // In order: another scheme, no nonce, no realm, an unsupported algorithm, a qop without auth,
    // no text, and a scheme with no parameters. The auth-int row fails because it stands alone;
    // the vectors above list it beside auth and are accepted.
    const char *const refused[] = {
        R"(Basic realm="x")",
        R"(Digest realm="x")",
        R"(Digest nonce="n")",
        R"(Digest realm="x", nonce="n", algorithm=SHA-512-256)",
        R"(Digest realm="x", nonce="n", qop="auth-int")",
        "",
        "Digest",
    };
    for (const char *value : refused) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(parseChallenge(QString::fromUtf8(value)).has_value());
    }
}

TEST(SipDigest, HashesThePasswordOneBytePerCharacter)
{
    // sha256("password") and sha256 of the single byte 0xE9 ("é" in Latin-1).
    EXPECT_EQ(sipPasswordHash(QStringLiteral("password")),
              QStringLiteral("5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8"));
    // UTF-8 would turn this character into two bytes and give a different hash.
    EXPECT_EQ(sipPasswordHash(QString(QChar(0xE9))),
              QStringLiteral("de2e331d891ae267a7009cb45b4e8830f170e0c937288ea2731a1941c7a53b0d"));
    // A null string still gets a hash, unlike the two passwords below.
    EXPECT_EQ(sipPasswordHash(QString()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // One byte cannot hold these, and a lossy hash would never match the service's.
    EXPECT_FALSE(sipPasswordHash(QStringLiteral("пароль")).has_value());
    // One character above 0xFF is enough to refuse the whole password, though "ab" would fit.
    EXPECT_FALSE(sipPasswordHash(QStringLiteral("ab\u20AC")).has_value());
}
