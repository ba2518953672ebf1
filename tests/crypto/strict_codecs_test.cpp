#include "utils/exception.h"
#include "utils/strict_codecs.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct DecodeCase
{
    const char *input;
    const char *hexOutput; // nullptr: must fail
};

TEST(StrictBase64, DecodesCanonicalTextAndRejectsEverythingElse)
{
    const DecodeCase cases[] = {
        { "", "" },
        { "YQ==", "61" },
        { "YWI=", "6162" },
        { "YWJj", "616263" },
        { "+/+/", "fbffbf" },
        { "AAAAAAAA", "000000000000" },
        { "YQ", nullptr }, // length not a multiple of four
        { "YWJ", nullptr },
        { "YWJjZ", nullptr },
        { "YW J", nullptr }, // space
        { "YWJj\n", nullptr }, // line break
        { "-_-_", nullptr }, // base64url alphabet
        { "YQ=a", nullptr }, // padding in the middle of a group
        { "Y===", nullptr }, // too much padding
        { "====", nullptr },
        { "YQ==YWJj", nullptr }, // padding before the end
        { "YR==", nullptr }, // bits after the last byte are not zero
        { "YWK=", nullptr },
        { "Hello!!!", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const QString input = QString::fromLatin1(c.input);
        if (c.hexOutput) {
            EXPECT_EQ(decodeBase64Strict(input).toHex(), QByteArray(c.hexOutput));
        } else {
            EXPECT_THROW(decodeBase64Strict(input), FormatException);
        }
    }
    EXPECT_THROW(decodeBase64Strict(u"YWJ\u00e9"), FormatException);
    EXPECT_THROW(decodeBase64Strict(u"YWJ\u0141"), FormatException); // low byte 0x41 is "A"
}

TEST(StrictBase64, RoundTripsEveryByteValue)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i) {
        all.append(static_cast<char>(i));
    }
    for (qsizetype length : { 0, 1, 2, 3, 255, 256 }) {
        const QByteArray bytes = all.left(length);
        EXPECT_EQ(decodeBase64Strict(QString::fromLatin1(bytes.toBase64())), bytes);
    }
}

TEST(StrictHex, AcceptsBothCasesAndRejectsBadDigitsAndOddLength)
{
    const DecodeCase cases[] = {
        { "", "" },         { "00ff", "00ff" }, { "ABcd", "abcd" }, { "0", nullptr },
        { "abc", nullptr }, { "0g", nullptr },  { " 0a", nullptr }, { "0x12", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const QString input = QString::fromLatin1(c.input);
        if (c.hexOutput) {
            EXPECT_EQ(decodeHexStrict(input).toHex(), QByteArray(c.hexOutput));
        } else {
            EXPECT_THROW(decodeHexStrict(input), FormatException);
        }
    }
    EXPECT_THROW(decodeHexStrict(u"\u0130\u0130"), FormatException); // low bytes are "00"
}

TEST(Utf8, StrictDecodingRejectsMalformedSequences)
{
    const char *malformed[] = {
        "c0af", // overlong "/"
        "eda080", // surrogate U+D800
        "f4908080", // past U+10FFFF
        "e282", // truncated
        "ff",       "61ff62", "80",
    };
    for (const char *hex : malformed) {
        SCOPED_TRACE(hex);
        EXPECT_THROW(decodeUtf8Strict(QByteArray::fromHex(hex)), FormatException);
        EXPECT_TRUE(
            decodeUtf8Lenient(QByteArray::fromHex(hex)).contains(QChar::ReplacementCharacter));
    }
    EXPECT_EQ(decodeUtf8Lenient(QByteArray::fromHex("61ff62")), QStringLiteral("a\ufffdb"));
    EXPECT_EQ(decodeUtf8Strict(QByteArray("\xf0\x9f\x91\x8b")), QStringLiteral("\U0001F44B"));
}

TEST(Utf8, KeepsTheByteOrderMarkBothWays)
{
    const QString text = QStringLiteral("\ufeffa");
    const QByteArray bytes = encodeUtf8(text);
    EXPECT_EQ(bytes.toHex(), QByteArray("efbbbf61"));
    EXPECT_EQ(decodeUtf8Strict(bytes), text);
    EXPECT_EQ(decodeUtf8Lenient(bytes), text);
}

TEST(Utf8, EncodesUnpairedSurrogatesAsReplacementCharacter)
{
    struct Case
    {
        QString text;
        const char *hex;
    };
    const Case cases[] = {
        { QString(QChar(0xd800)) + u'a', "efbfbd61" },
        { u'a' + QString(QChar(0xdc00)), "61efbfbd" },
        { QString(QChar(0xdc00)) + QChar(0xd800), "efbfbdefbfbd" },
        { QStringLiteral("\U0001F44B"), "f09f918b" },
        { QStringLiteral("a\u00e9"), "61c3a9" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(encodeUtf8(c.text).toHex(), QByteArray(c.hex));
    }
}

TEST(Pem, WritesOneBase64LineBetweenCrLfAndNoFinalBreak)
{
    const QByteArray der = QByteArray(100, '\x5a');
    const QString pem = encodePem(u"PUBLIC KEY", der);
    const QStringList lines = pem.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("-----BEGIN PUBLIC KEY-----"));
    EXPECT_EQ(lines[1], QString::fromLatin1(der.toBase64()));
    EXPECT_EQ(lines[2], QStringLiteral("-----END PUBLIC KEY-----"));
    EXPECT_EQ(pem.count(u'\n'), 2);
    EXPECT_EQ(pem.count(u'\r'), 2);
}

TEST(Pem, ReadsAnyLineEndingAndWrappedBodies)
{
    const QByteArray der = QByteArray::fromHex("3082010a0282010100c0ffee");
    const QString b64 = QString::fromLatin1(der.toBase64());
    const QString wrapped = b64.left(8) + u'\n' + b64.mid(8, 8) + u'\n' + b64.mid(16);
    const QString texts[] = {
        encodePem(u"RSA PUBLIC KEY", der),
        QStringLiteral("-----BEGIN RSA PUBLIC KEY-----\n") + b64
            + QStringLiteral("\n-----END RSA PUBLIC KEY-----\n"),
        QStringLiteral("-----BEGIN RSA PUBLIC KEY-----\r") + QString(wrapped).replace(u'\n', u'\r')
            + QStringLiteral("\r-----END RSA PUBLIC KEY-----"),
        QStringLiteral("-----BEGIN RSA PUBLIC KEY-----\r\n") + b64.left(8) + QStringLiteral("\n")
            + b64.mid(8) + QStringLiteral("\r\n\r\n-----END RSA PUBLIC KEY-----\r\ntrailing words"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const PemBlock block = decodePem(text);
        EXPECT_EQ(block.label, QStringLiteral("RSA PUBLIC KEY"));
        EXPECT_EQ(block.der, der);
    }
}

TEST(Pem, RejectsAMissingBeginLineAndABadBody)
{
    const char *texts[] = {
        "",
        "MIIBCgKCAQEA\r\n-----END PUBLIC KEY-----",
        " -----BEGIN PUBLIC KEY-----\r\nAAAA\r\n-----END PUBLIC KEY-----",
        "-----BEGIN PUBLIC KEY\r\nAAAA\r\n-----END PUBLIC KEY-----",
        "-----BEGIN -----\r\nAAAA\r\n-----END -----",
        "-----BEGIN PUBLIC KEY-----\r\nAA AA\r\n-----END PUBLIC KEY-----",
        "-----BEGIN PUBLIC KEY-----\r\nAAA\r\n-----END PUBLIC KEY-----",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decodePem(QString::fromLatin1(text)), FormatException);
    }
}

} // namespace
} // namespace vx
