#include "utils/vantrelux_crypto_utils.h"

#include "crypto_test_util.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vx {
namespace {

using Crypto = VantreluxCryptoUtils;

const QString hexKey = QStringLiteral("0123456789abcdef").repeated(8);
// 128 code units that are not hexadecimal digits, several above U+00FF.
const QString wideKey = QString(60, QChar(0x0416)) + QStringLiteral("ключ").repeated(17);
const QString sampleText = QStringLiteral("Hello, Vantrelux! Привет \U0001F44B");

QString withCharAt(QString text, qsizetype position, QChar c)
{
    text[position] = c;
    return text;
}

// Expected values were computed by a separate implementation of the formats.
TEST(MessageCrypto, MatchesKnownCipherTexts)
{
    struct Case
    {
        QString text;
        QString key;
        QString cipher;
    };
    const Case cases[] = {
        { sampleText, hexKey, QStringLiteral("vL61NQxtmN22E7Qa/SW5HNvgWEASchVBMvqXZ+Y0YkAoO0U=") },
        { sampleText, wideKey, QStringLiteral("VLLvbteedVyEj6lvWp96fsArHPcwFzcOy8x7Kk+pIkBJ2HE=") },
        { QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(3), hexKey,
          QStringLiteral("oLO8eRI00ei8XaIa9z6iRJyv8P+ph6iJkWgopFLEYsTfz+4Uinydw10PG4x0wKTQEBlN19pQ"
                         "THN5sLngNzX1rZ0Pk64UnGmn4mgN1cPCngEOcfaLOvdeC7DSfjJAeNmsnD5wdMo9/7HZYAmV"
                         "1vtNxHw4cM55zafaAGe+PWd2Zcfe+OJ2WOOF") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Crypto::encryptMessage(c.text, c.key), c.cipher);
        EXPECT_EQ(Crypto::decryptMessage(c.cipher, c.key), c.text);
    }
}

TEST(MessageCrypto, OnlyKeysOfExactly128CharactersEncrypt)
{
    struct Case
    {
        const char *name;
        QString key;
        bool encrypts;
    };
    const Case cases[] = {
        { "null", QString(), false },
        { "empty", QStringLiteral(""), false },
        { "127", hexKey.left(127), false },
        { "128", hexKey, true },
        { "129", hexKey + u'0', false },
        { "128 not hexadecimal", wideKey, true },
        { "128 upper case", hexKey.toUpper(), true },
    };
    const QString cipherOfHexKey = Crypto::encryptMessage(sampleText, hexKey);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString cipher = Crypto::encryptMessage(sampleText, c.key);
        if (c.encrypts) {
            EXPECT_NE(cipher, sampleText);
            EXPECT_EQ(Crypto::decryptMessage(cipher, c.key), sampleText);
        } else {
            EXPECT_EQ(cipher, sampleText);
            // A plain text from such a contact shows as it came, and so does a cipher text.
            EXPECT_EQ(Crypto::decryptMessage(sampleText, c.key), sampleText);
            EXPECT_EQ(Crypto::decryptMessage(cipherOfHexKey, c.key), cipherOfHexKey);
        }
    }
    // Case matters: upper- and lower-case keys are different keys.
    EXPECT_NE(Crypto::encryptMessage(sampleText, hexKey.toUpper()), cipherOfHexKey);
}

TEST(MessageCrypto, CharacterAtPosition70TakesNoPart)
{
    const QString cipher = Crypto::encryptMessage(sampleText, hexKey);
    EXPECT_EQ(Crypto::encryptMessage(sampleText, withCharAt(hexKey, 70, u'Z')), cipher);
    EXPECT_EQ(Crypto::encryptMessage(sampleText, withCharAt(hexKey, 70, QChar(0x4e2d))), cipher);
    EXPECT_EQ(Crypto::decryptMessage(cipher, withCharAt(hexKey, 70, u'x')), sampleText);
    // Its neighbours do.
    for (qsizetype position : { 0, 69, 71, 127 }) {
        SCOPED_TRACE(position);
        EXPECT_NE(Crypto::encryptMessage(sampleText, withCharAt(hexKey, position, u'Z')), cipher);
    }
}

TEST(MessageCrypto, KeyCharactersCountByTheirLowByteOnly)
{
    // U+0130 and U+0230 both hash as 0x30, the digit "0".
    QString key = hexKey;
    key[0] = QChar(0x0130);
    key[16] = QChar(0x0230);
    EXPECT_EQ(Crypto::encryptMessage(sampleText, key), Crypto::encryptMessage(sampleText, hexKey));
}

TEST(MessageCrypto, SameTextAndKeyGiveTheSameCipherText)
{
    EXPECT_EQ(Crypto::encryptMessage(sampleText, hexKey),
              Crypto::encryptMessage(sampleText, hexKey));
    // The cipher text has the plain text's UTF-8 length.
    EXPECT_EQ(QByteArray::fromBase64(Crypto::encryptMessage(sampleText, hexKey).toLatin1()).size(),
              sampleText.toUtf8().size());
}

TEST(MessageCrypto, EmptyAndAbsentTextsStayAsTheyAre)
{
    EXPECT_TRUE(Crypto::encryptMessage(QString(), hexKey).isNull());
    EXPECT_TRUE(Crypto::decryptMessage(QString(), hexKey).isNull());
    const QString empty = QStringLiteral("");
    EXPECT_FALSE(Crypto::encryptMessage(empty, hexKey).isNull());
    EXPECT_TRUE(Crypto::encryptMessage(empty, hexKey).isEmpty());
    EXPECT_FALSE(Crypto::decryptMessage(empty, hexKey).isNull());
    EXPECT_TRUE(Crypto::decryptMessage(empty, hexKey).isEmpty());
}

TEST(MessageCrypto, TextsThatAreNotBase64ComeBackUnchanged)
{
    const QString texts[] = {
        QStringLiteral("Hello there"), // a space
        QStringLiteral("abc"), // length not a multiple of four
        QStringLiteral("abcd!"),
        QStringLiteral("YR=="), // non-canonical padding bits
        QStringLiteral("Привет"),
        QStringLiteral("vL61NQxtmN22E7Qa\n/SW5HNvgWEASchVBMvqXZ+Y0YkAoO0U="),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Crypto::decryptMessage(text, hexKey), text);
    }
}

TEST(MessageCrypto, WrongKeyGivesAnotherTextAndRaisesNothing)
{
    const QString cipher = Crypto::encryptMessage(sampleText, hexKey);
    const QString otherKey = withCharAt(hexKey, 5, u'0');
    QString garbled;
    EXPECT_NO_THROW(garbled = Crypto::decryptMessage(cipher, otherKey));
    EXPECT_NE(garbled, sampleText);
    EXPECT_FALSE(garbled.isEmpty());
}

TEST(MessageCrypto, TextsRoundTripThroughEveryKindOfCharacter)
{
    const QString texts[] = {
        QStringLiteral("a"),
        QStringLiteral("\ufeffleading byte-order mark"),
        QString(QChar(0)) + QStringLiteral("nul inside"),
        QStringLiteral("😀 漢字 עִבְרִית العربية"),
        QString(1000, QChar(0x10d0)),
    };
    for (const QString &text : texts) {
        EXPECT_EQ(Crypto::decryptMessage(Crypto::encryptMessage(text, hexKey), hexKey), text);
    }
}

TEST(PasswordCrypto, MatchesKnownCipherTexts)
{
    struct Case
    {
        QString text;
        QString password;
        QString hex;
    };
    const Case cases[] = {
        { QStringLiteral("secret text ✓"), QStringLiteral("pässwörd"),
          QStringLiteral("8bbd8d56b5b1d8c76fb6ae1a9345c2") },
        { QStringLiteral("-----BEGIN PRIVATE KEY-----"), QStringLiteral("5f2b9c1e-user"),
          QStringLiteral("6d085cc0bce1ef02c6c2e69cf100d8c62a16f812d06bdcef468719") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(test::await(Crypto::encryptString(c.text, c.password)), c.hex);
        EXPECT_EQ(test::await(Crypto::decryptString(c.hex, c.password)), c.text);
        EXPECT_EQ(test::await(Crypto::decryptString(c.hex.toUpper(), c.password)), c.text);
    }
}

TEST(PasswordCrypto, IsDeterministicHexOfTwiceTheUtf8Length)
{
    const QString text = QStringLiteral("ключ ") + hexKey;
    const QString first = test::await(Crypto::encryptString(text, QStringLiteral("pw")));
    EXPECT_EQ(test::await(Crypto::encryptString(text, QStringLiteral("pw"))), first);
    EXPECT_EQ(first.size(), 2 * text.toUtf8().size());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]*$")).match(first).hasMatch());
    // A long text runs the key stream over many blocks.
    const QString longText = QStringLiteral("x").repeated(10000);
    EXPECT_EQ(test::await(Crypto::decryptString(
                  test::await(Crypto::encryptString(longText, QStringLiteral("pw"))),
                  QStringLiteral("pw"))),
              longText);
}

TEST(PasswordCrypto, EmptyTextGivesEmptyText)
{
    EXPECT_EQ(test::await(Crypto::encryptString(QString(), QStringLiteral("pw"))), QString());
    EXPECT_EQ(test::await(Crypto::encryptString(QStringLiteral(""), QStringLiteral("pw"))),
              QString());
    EXPECT_EQ(test::await(Crypto::decryptString(QStringLiteral(""), QStringLiteral("pw"))),
              QString());
}

TEST(PasswordCrypto, BadHexOrAWrongPasswordFailsWithAFormatError)
{
    const char *badHex[] = { "abc", "0", "zz", "8bbd8d56b5b1d8c76fb6ae1a9345c", "8b bd" };
    for (const char *hex : badHex) {
        SCOPED_TRACE(hex);
        EXPECT_THROW(
            test::await(Crypto::decryptString(QString::fromLatin1(hex), QStringLiteral("pw"))),
            FormatException);
    }
    // A wrong password yields bytes that are not UTF-8 (fixed so the test cannot pass by chance).
    const QString cipher = QStringLiteral("6d085cc0bce1ef02c6c2e69cf100d8c62a16f812d06bdcef468719");
    EXPECT_THROW(test::await(Crypto::decryptString(cipher, QStringLiteral("5f2b9c1e-usex"))),
                 FormatException);
}

TEST(PasswordCrypto, PasswordCharactersCountByTheirLowByteOnly)
{
    // "a" is U+0061; U+0161 differs from it only in the high byte.
    const QString text = QStringLiteral("same key");
    EXPECT_EQ(test::await(Crypto::encryptString(text, QStringLiteral("pass\u0161"))),
              test::await(Crypto::encryptString(text, QStringLiteral("passa"))));
    EXPECT_NE(test::await(Crypto::encryptString(text, QStringLiteral("passb"))),
              test::await(Crypto::encryptString(text, QStringLiteral("passa"))));
}

TEST(KeyGeneration, KeysAreLowerCaseHexWithoutFf)
{
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
    struct Case
    {
        QString (*generate)();
        qsizetype length;
    };
    const Case cases[] = { { &Crypto::generateKey, 128 }, { &Crypto::generateHalfKey, 64 } };
    for (const auto &c : cases) {
        QSet<QString> seen;
        for (int round = 0; round < 200; ++round) {
            const QString key = c.generate();
            ASSERT_EQ(key.size(), c.length);
            ASSERT_TRUE(hex.match(key).hasMatch()) << key.toStdString();
            for (qsizetype i = 0; i < key.size(); i += 2) {
                ASSERT_NE(key.mid(i, 2), QStringLiteral("ff")) << key.toStdString();
            }
            seen.insert(key);
        }
        EXPECT_EQ(seen.size(), 200);
    }
    // A generated key is a valid contact key.
    const QString key = Crypto::generateKey();
    EXPECT_NE(Crypto::encryptMessage(sampleText, key), sampleText);
}

TEST(LegacyVerifier, IsEightBase64CharactersOfTheCheckWord)
{
    EXPECT_STREQ(Crypto::backupCheckWord, "BACKUP");
    struct Case
    {
        QString password;
        QString verifier;
    };
    const Case cases[] = {
        { QStringLiteral("backup-password"), QStringLiteral("mb+9J4aj") },
        { QStringLiteral("Пароль"), QStringLiteral("gIBCVDpR") },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Crypto::encryptStringLegacy(c.password), c.verifier);
    }
    for (const QString &password : { QString(), QStringLiteral("x"), QString(500, u'p') }) {
        EXPECT_EQ(Crypto::encryptStringLegacy(password).size(), 8);
    }
}

TEST(BackupVerifier, CurrentVerifierEncryptsTheCheckWord)
{
    const QString verifier = test::await(
        Crypto::encryptString(QString::fromLatin1(Crypto::backupCheckWord), QStringLiteral("pw")));
    EXPECT_EQ(verifier.size(), 12);
    EXPECT_EQ(test::await(Crypto::decryptString(verifier, QStringLiteral("pw"))),
              QStringLiteral("BACKUP"));
}

} // namespace
} // namespace vx
