#include "rsa_fixtures.h"
#include "utils/strict_codecs.h"
#include "utils/vantrelux_crypto_utils.h"

#include "crypto_test_util.h"

#include <QSet>
#include <QThread>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace vx {
namespace {

using Crypto = VantreluxCryptoUtils;

const QString contactKey = QStringLiteral("0123456789abcdef").repeated(8);

// A minimal DER reader, independent of the code under test, to check the written structures.
struct Tlv
{
    int tag;
    QByteArray content;
};

class DerReader
{
public:
    explicit DerReader(QByteArray der)
        : _der(std::move(der))
    {
    }
    bool atEnd() const { return _pos == _der.size(); }
    Tlv next()
    {
        const int tag = byte();
        qsizetype length = byte();
        if (length & 0x80) {
            const int count = length & 0x7f;
            EXPECT_GE(count, 1);
            length = 0;
            for (int i = 0; i < count; ++i) {
                length = length << 8 | byte();
            }
            // Definite and minimal.
            EXPECT_GE(length, 128);
        }
        Tlv tlv { tag, _der.mid(_pos, length) };
        EXPECT_EQ(tlv.content.size(), length);
        _pos += length;
        return tlv;
    }

private:
    int byte() { return _pos < _der.size() ? static_cast<unsigned char>(_der[_pos++]) : -1; }
    QByteArray _der;
    qsizetype _pos = 0;
};

QByteArray pemBody(const QString &pem)
{
    return decodePem(pem).der;
}

// Reads an INTEGER and checks its DER form: positive and minimal.
BIGNUM *readInteger(DerReader &reader)
{
    const Tlv tlv = reader.next();
    EXPECT_EQ(tlv.tag, 0x02);
    const auto *data = reinterpret_cast<const unsigned char *>(tlv.content.constData());
    EXPECT_FALSE(tlv.content.isEmpty());
    EXPECT_EQ(data[0] & 0x80, 0) << "negative integer";
    if (tlv.content.size() > 1) {
        EXPECT_FALSE(data[0] == 0 && (data[1] & 0x80) == 0) << "non-minimal integer";
    }
    return BN_bin2bn(data, static_cast<int>(tlv.content.size()), nullptr);
}

const QByteArray rsaEncryptionAlgorithm = QByteArray::fromHex("06092a864886f70d0101010500");

class RsaCrypto : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { _pair = new RsaKeyPair(test::await(Crypto::generateKeyPair())); }
    static void TearDownTestSuite()
    {
        delete _pair;
        _pair = nullptr;
    }
    static RsaKeyPair *_pair;
};

RsaKeyPair *RsaCrypto::_pair = nullptr;

TEST_F(RsaCrypto, GeneratesA2048BitPairWithExponent65537)
{
    EXPECT_EQ(_pair->publicKey.type(), RsaKeyType::Public);
    EXPECT_EQ(_pair->privateKey.type(), RsaKeyType::Private);
    EXPECT_EQ(_pair->publicKey.bits(), 2048);
    EXPECT_EQ(_pair->privateKey.bits(), 2048);
    BIGNUM *e = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(_pair->publicKey.native(), OSSL_PKEY_PARAM_RSA_E, &e), 1);
    EXPECT_EQ(BN_get_word(e), 65537u);
    BN_free(e);
    // The public key holds no private part.
    BIGNUM *d = nullptr;
    EXPECT_NE(EVP_PKEY_get_bn_param(_pair->publicKey.native(), OSSL_PKEY_PARAM_RSA_D, &d), 1);
    BN_free(d);
}

TEST_F(RsaCrypto, KeyGenerationRunsOffTheEventLoopAndReturnsToIt)
{
    QThread *const caller = QThread::currentThread();
    auto check = [](QThread *caller) -> QCoro::Task<bool> {
        const RsaKeyPair pair = co_await Crypto::generateKeyPair();
        co_return QThread::currentThread() == caller && !pair.privateKey.isNull();
    };
    EXPECT_TRUE(test::await(check(caller)));
}

TEST_F(RsaCrypto, PublicPemIsThreeCrLfLinesOfSubjectPublicKeyInfo)
{
    const QString pem = Crypto::encodePublicKeyToPem(_pair->publicKey);
    const QStringList lines = pem.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("-----BEGIN PUBLIC KEY-----"));
    EXPECT_EQ(lines[2], QStringLiteral("-----END PUBLIC KEY-----"));
    EXPECT_FALSE(lines[1].contains(u'\n'));
    EXPECT_FALSE(pem.endsWith(u'\n'));
    EXPECT_EQ(pem.count(u'\n'), 2);
    EXPECT_EQ(Crypto::encodePublicKeyToPem(_pair->privateKey), pem);

    DerReader outer(pemBody(pem));
    const Tlv spki = outer.next();
    EXPECT_EQ(spki.tag, 0x30);
    EXPECT_TRUE(outer.atEnd());
    DerReader fields(spki.content);
    const Tlv algorithm = fields.next();
    EXPECT_EQ(algorithm.tag, 0x30);
    EXPECT_EQ(algorithm.content, rsaEncryptionAlgorithm);
    const Tlv bits = fields.next();
    EXPECT_EQ(bits.tag, 0x03);
    EXPECT_TRUE(fields.atEnd());
    ASSERT_FALSE(bits.content.isEmpty());
    EXPECT_EQ(bits.content[0], '\0'); // no unused bits
    DerReader rsaKey(bits.content.mid(1));
    DerReader numbers(rsaKey.next().content);
    BIGNUM *n = readInteger(numbers);
    BIGNUM *e = readInteger(numbers);
    EXPECT_TRUE(numbers.atEnd());
    EXPECT_EQ(BN_num_bits(n), 2048);
    EXPECT_EQ(BN_get_word(e), 65537u);
    BN_free(n);
    BN_free(e);
}

TEST_F(RsaCrypto, PrivatePemIsPkcs8WithDerivedCrtValues)
{
    const QString pem = Crypto::encodePrivateKeyToPem(_pair->privateKey);
    const QStringList lines = pem.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("-----BEGIN PRIVATE KEY-----"));
    EXPECT_EQ(lines[2], QStringLiteral("-----END PRIVATE KEY-----"));
    EXPECT_FALSE(pem.endsWith(u'\n'));

    DerReader outer(pemBody(pem));
    DerReader info(outer.next().content);
    EXPECT_TRUE(outer.atEnd());
    const Tlv version = info.next();
    EXPECT_EQ(version.tag, 0x02);
    EXPECT_EQ(version.content, QByteArray(1, '\0'));
    EXPECT_EQ(info.next().content, rsaEncryptionAlgorithm);
    const Tlv octets = info.next();
    EXPECT_EQ(octets.tag, 0x04);
    EXPECT_TRUE(info.atEnd()); // no attributes
    DerReader rsaKey(octets.content);
    const Tlv sequence = rsaKey.next();
    EXPECT_EQ(sequence.tag, 0x30);
    EXPECT_TRUE(rsaKey.atEnd());
    DerReader fields(sequence.content);
    BIGNUM *v[9];
    for (auto &value : v) {
        value = readInteger(fields);
    }
    EXPECT_TRUE(fields.atEnd());
    BIGNUM *const &zero = v[0], *const &n = v[1], *const &e = v[2], *const &d = v[3],
                  *const &p = v[4], *const &q = v[5], *const &dp = v[6], *const &dq = v[7],
                  *const &qinv = v[8];
    EXPECT_TRUE(BN_is_zero(zero));
    EXPECT_EQ(BN_get_word(e), 65537u);
    BN_CTX *ctx = BN_CTX_new();
    BIGNUM *t = BN_new();
    BIGNUM *pm1 = BN_dup(p);
    BIGNUM *qm1 = BN_dup(q);
    BN_sub_word(pm1, 1);
    BN_sub_word(qm1, 1);
    BN_mul(t, p, q, ctx);
    EXPECT_EQ(BN_cmp(t, n), 0);
    EXPECT_EQ(BN_num_bits(p), 1024);
    EXPECT_EQ(BN_num_bits(q), 1024);
    BN_mod(t, d, pm1, ctx);
    EXPECT_EQ(BN_cmp(t, dp), 0);
    BN_mod(t, d, qm1, ctx);
    EXPECT_EQ(BN_cmp(t, dq), 0);
    BN_mod_mul(t, qinv, q, p, ctx);
    EXPECT_TRUE(BN_is_one(t));
    for (auto *value : { t, pm1, qm1 }) {
        BN_free(value);
    }
    for (auto *value : v) {
        BN_free(value);
    }
    BN_CTX_free(ctx);
}

TEST_F(RsaCrypto, PemTextsReadBackToTheSameKeys)
{
    const QString publicPem = Crypto::encodePublicKeyToPem(_pair->publicKey);
    const QString privatePem = Crypto::encodePrivateKeyToPem(_pair->privateKey);
    const RsaKey publicKey = Crypto::parseKey(publicPem, RsaKeyType::Public);
    const RsaKey privateKey = Crypto::parseKey(privatePem, RsaKeyType::Private);
    EXPECT_EQ(Crypto::encodePublicKeyToPem(publicKey), publicPem);
    EXPECT_EQ(Crypto::encodePrivateKeyToPem(privateKey), privatePem);
    EXPECT_EQ(EVP_PKEY_eq(publicKey.native(), _pair->publicKey.native()), 1);
}

TEST_F(RsaCrypto, EncryptsWithRandomPaddingAndDecryptsBack)
{
    const QString publicPem = Crypto::encodePublicKeyToPem(_pair->publicKey);
    const QString privatePem = Crypto::encodePrivateKeyToPem(_pair->privateKey);
    const QString texts[] = { contactKey, QStringLiteral("ключ 🔑"), QString(245, u'x'), QString() };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString first = Crypto::rsaEncryptString(publicPem, text);
        const QString second = Crypto::rsaEncryptString(publicPem, text);
        EXPECT_EQ(first.size(), 344);
        EXPECT_NE(first, second);
        EXPECT_EQ(Crypto::rsaDecryptString(privatePem, first), text);
        EXPECT_EQ(Crypto::rsaDecryptString(privatePem, second), text);
    }
    EXPECT_THROW(Crypto::rsaEncryptString(publicPem, QString(246, u'x')), ArgumentError);
    EXPECT_THROW(Crypto::rsaEncryptString(publicPem, QString(123, QChar(0x0416))), ArgumentError);
}

// Fixed keys and texts from the openssl command line: interoperability, and a wrong key that
// fails every run instead of passing the padding check by chance.
TEST(RsaFixtures, ReadsEveryPemFormAndDecryptsAForeignCipherText)
{
    const QString plain = QString::fromLatin1(test::keyACipherPlainText);
    const QString cipher = QString::fromLatin1(test::keyACipherText);
    ASSERT_EQ(cipher.size(), 344);
    for (const char *pem : { test::keyAPrivatePkcs8, test::keyAPrivatePkcs1 }) {
        EXPECT_EQ(Crypto::rsaDecryptString(QString::fromLatin1(pem), cipher), plain);
        // CR LF and CR line ends as well.
        QString crlf = QString::fromLatin1(pem).replace(u'\n', QStringLiteral("\r\n"));
        EXPECT_EQ(Crypto::rsaDecryptString(crlf, cipher), plain);
        EXPECT_EQ(Crypto::rsaDecryptString(
                      crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\r")), cipher),
                  plain);
    }
    const QString keyAPkcs8 = QString::fromLatin1(test::keyAPrivatePkcs8);
    for (const char *pem : { test::keyAPublicSpki, test::keyAPublicPkcs1 }) {
        const QString encrypted = Crypto::rsaEncryptString(QString::fromLatin1(pem), plain);
        EXPECT_EQ(Crypto::rsaDecryptString(keyAPkcs8, encrypted), plain);
    }
    // The PKCS#1 forms are the same keys as the PKCS#8 and SubjectPublicKeyInfo forms.
    EXPECT_EQ(Crypto::encodePrivateKeyToPem(Crypto::parseKey(
                  QString::fromLatin1(test::keyAPrivatePkcs1), RsaKeyType::Private)),
              Crypto::encodePrivateKeyToPem(Crypto::parseKey(keyAPkcs8, RsaKeyType::Private)));
    const QString spki = Crypto::encodePublicKeyToPem(
        Crypto::parseKey(QString::fromLatin1(test::keyAPublicPkcs1), RsaKeyType::Public));
    EXPECT_EQ(spki.split(QStringLiteral("\r\n"))[1], test::pemBase64Body(test::keyAPublicSpki));
}

TEST(RsaFixtures, WrongKeyOrDamagedTextFails)
{
    const QString keyA = QString::fromLatin1(test::keyAPrivatePkcs8);
    const QString keyB = QString::fromLatin1(test::keyBPrivatePkcs8);
    const QString cipher = QString::fromLatin1(test::keyACipherText);
    EXPECT_THROW(Crypto::rsaDecryptString(keyB, cipher), FormatException);

    QString damaged = cipher;
    damaged[10] = damaged[10] == u'A' ? u'B' : u'A';
    EXPECT_THROW(Crypto::rsaDecryptString(keyA, damaged), FormatException);
    EXPECT_THROW(Crypto::rsaDecryptString(keyA, cipher.left(340)), FormatException);
    EXPECT_THROW(Crypto::rsaDecryptString(keyA, cipher + QStringLiteral("AAAA")), FormatException);
    EXPECT_THROW(Crypto::rsaDecryptString(keyA, cipher.left(343) + u'!'), FormatException);
}

TEST(RsaFixtures, ParseKeyRejectsOtherTextsAndTheWrongType)
{
    const QString spki = QString::fromLatin1(test::keyAPublicSpki);
    const QString pkcs8 = QString::fromLatin1(test::keyAPrivatePkcs8);
    EXPECT_THROW(Crypto::parseKey(spki, RsaKeyType::Private), FormatException);
    EXPECT_THROW(Crypto::parseKey(pkcs8, RsaKeyType::Public), FormatException);

    const QString body = test::pemBase64Body(test::keyAPublicSpki);
    struct Case
    {
        const char *name;
        QString pem;
        RsaKeyType type;
    };
    const Case cases[] = {
        { "no begin line", body, RsaKeyType::Public },
        { "certificate",
          QStringLiteral("-----BEGIN CERTIFICATE-----\n") + body
              + QStringLiteral("\n-----END CERTIFICATE-----"),
          RsaKeyType::Public },
        { "encrypted private key",
          QStringLiteral("-----BEGIN ENCRYPTED PRIVATE KEY-----\n") + body
              + QStringLiteral("\n-----END ENCRYPTED PRIVATE KEY-----"),
          RsaKeyType::Private },
        { "bad base64",
          QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + body.left(40) + u'*' + body.mid(41)
              + QStringLiteral("\n-----END PUBLIC KEY-----"),
          RsaKeyType::Public },
        { "truncated structure",
          QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + body.left(200)
              + QStringLiteral("\n-----END PUBLIC KEY-----"),
          RsaKeyType::Public },
        { "trailing bytes",
          QStringLiteral("-----BEGIN PUBLIC KEY-----\n") + body + QStringLiteral("AAAA")
              + QStringLiteral("\n-----END PUBLIC KEY-----"),
          RsaKeyType::Public },
        { "public body under a PKCS#1 label",
          QStringLiteral("-----BEGIN RSA PUBLIC KEY-----\n") + body
              + QStringLiteral("\n-----END RSA PUBLIC KEY-----"),
          RsaKeyType::Public },
        { "public body under a private label",
          QStringLiteral("-----BEGIN PRIVATE KEY-----\n") + body
              + QStringLiteral("\n-----END PRIVATE KEY-----"),
          RsaKeyType::Private },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Crypto::parseKey(c.pem, c.type), FormatException);
    }
    // The errors reach the callers of the RSA text functions.
    EXPECT_THROW(Crypto::rsaEncryptString(pkcs8, contactKey), FormatException);
    EXPECT_THROW(Crypto::rsaDecryptString(spki, QString::fromLatin1(test::keyACipherText)),
                 FormatException);
}

} // namespace
} // namespace vx
