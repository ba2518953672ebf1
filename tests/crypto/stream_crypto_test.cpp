#include "utils/vantrelux_crypto_utils.h"

#include "crypto_test_util.h"

#include <QList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vx {
namespace {

using Crypto = VantreluxCryptoUtils;

QCoro::AsyncGenerator<QByteArray> chunksOf(QList<QByteArray> chunks)
{
    for (QByteArray &chunk : chunks) {
        co_yield chunk;
    }
}

// Yields `chunks`, then fails.
QCoro::AsyncGenerator<QByteArray> failingAfter(QList<QByteArray> chunks)
{
    for (QByteArray &chunk : chunks) {
        co_yield chunk;
    }
    throw std::runtime_error("disk gone");
}

QCoro::Task<QList<QByteArray>> collect(QCoro::AsyncGenerator<QByteArray> stream)
{
    QList<QByteArray> out;
    QCORO_FOREACH(const QByteArray &chunk, stream)
    {
        out.append(chunk);
    }
    co_return out;
}

QByteArray joined(const QList<QByteArray> &chunks)
{
    QByteArray out;
    for (const QByteArray &chunk : chunks) {
        out += chunk;
    }
    return out;
}

QList<QByteArray> split(const QByteArray &bytes, const QList<qsizetype> &sizes)
{
    QList<QByteArray> out;
    qsizetype offset = 0;
    for (qsizetype size : sizes) {
        out.append(bytes.mid(offset, size));
        offset += size;
    }
    return out;
}

QByteArray sampleBytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = static_cast<char>(i * 131 + 7);
    }
    return out;
}

const QString secret = QStringLiteral("stream secret");

TEST(StreamCrypto, SixtyFourZeroBytesGiveTheFirstKeyStreamBlock)
{
    // ChaCha20 block 0 under SHA-256("stream secret") and the password nonce, from a separate
    // implementation.
    const QByteArray expected
        = QByteArray::fromHex("6a4be3e5b00fa6fb7b250e3397c09f23af73673bc3438f1f014c26b8a162fcee"
                              "5ad8e152b4aa0a270114555744d93a3ed632b3e22b135c32aa09b9712ea3ed5a");
    const auto out
        = test::await(collect(Crypto::encryptStream(chunksOf({ QByteArray(64, '\0') }), secret)));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0], expected);
    // The stream key is SHA-256 of the secret alone and the nonce is the password nonce.
    crypto::ChaCha20 block(crypto::sha256(secret.toLatin1()),
                           QByteArray::fromHex("C51E0B9F27D84A3C6E0F91B2"));
    EXPECT_EQ(block.process(QByteArray(64, '\0')), expected);
}

TEST(StreamCrypto, OutputDoesNotDependOnChunking)
{
    const QByteArray plain = sampleBytes(100);
    const QList<QList<qsizetype>> splits = {
        { 100 }, { 1, 63, 36 }, { 64, 36 }, { 0, 50, 0, 50 }, { 1, 1, 1, 1, 96 },
    };
    const auto reference
        = joined(test::await(collect(Crypto::encryptStream(chunksOf({ plain }), secret))));
    ASSERT_EQ(reference.size(), 100);
    for (const auto &sizes : splits) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<qsizetype>(sizes.begin(), sizes.end())));
        const auto encrypted
            = test::await(collect(Crypto::encryptStream(chunksOf(split(plain, sizes)), secret)));
        // One output chunk per input chunk, of the same length.
        ASSERT_EQ(encrypted.size(), sizes.size());
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(encrypted[i].size(), sizes[i]);
        }
        EXPECT_EQ(joined(encrypted), reference);
        // Decrypting in another chunking gives the input back.
        const auto decrypted = test::await(
            collect(Crypto::decryptStream(chunksOf(split(reference, { 7, 93 })), secret)));
        EXPECT_EQ(joined(decrypted), plain);
    }
}

TEST(StreamCrypto, EmptyStreamGivesEmptyStream)
{
    EXPECT_TRUE(test::await(collect(Crypto::encryptStream(chunksOf({}), secret))).isEmpty());
    EXPECT_TRUE(test::await(collect(Crypto::decryptStream(chunksOf({}), secret))).isEmpty());
}

TEST(StreamCrypto, WrongSecretGivesOtherBytesOfTheSameLength)
{
    const QByteArray plain = sampleBytes(1000);
    const auto encrypted = test::await(collect(Crypto::encryptStream(chunksOf({ plain }), secret)));
    QList<QByteArray> decrypted;
    EXPECT_NO_THROW(decrypted = test::await(collect(
                        Crypto::decryptStream(chunksOf(encrypted), QStringLiteral("other")))));
    EXPECT_EQ(joined(decrypted).size(), plain.size());
    EXPECT_NE(joined(decrypted), plain);
}

TEST(StreamCrypto, StreamKeyTakesNoSaltUnlikePasswordTexts)
{
    // The same text as a stream secret and as a password encrypts the same bytes differently.
    const QByteArray plain("BACKUP");
    const auto stream
        = test::await(collect(Crypto::encryptStream(chunksOf({ plain }), QStringLiteral("pw"))));
    const QString text
        = test::await(Crypto::encryptString(QString::fromLatin1(plain), QStringLiteral("pw")));
    EXPECT_NE(QString::fromLatin1(joined(stream).toHex()), text);
}

TEST(StreamCrypto, InputErrorEndsTheOutputAfterTheChunksBeforeIt)
{
    auto output = Crypto::encryptStream(failingAfter({ sampleBytes(10), sampleBytes(20) }), secret);
    QList<QByteArray> received;
    bool failed = false;
    auto consume = [](QCoro::AsyncGenerator<QByteArray> &stream, QList<QByteArray> &received,
                      bool &failed) -> QCoro::Task<> {
        try {
            QCORO_FOREACH(const QByteArray &chunk, stream)
            {
                received.append(chunk);
            }
        } catch (const std::runtime_error &) {
            failed = true;
        }
    };
    test::await(consume(output, received, failed));
    EXPECT_TRUE(failed);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1].size(), 20);
}

TEST(StreamCrypto, DestroyingTheOutputDestroysTheInput)
{
    struct Probe
    {
        bool *destroyed;
        ~Probe() { *destroyed = true; }
    };
    bool inputDestroyed = false;
    int produced = 0;
    auto endless = [](bool *destroyed, int *produced) -> QCoro::AsyncGenerator<QByteArray> {
        Probe probe { destroyed };
        while (true) {
            ++*produced;
            co_yield QByteArray(16, 'x');
        }
    };
    auto takeTwo = [](QCoro::AsyncGenerator<QByteArray> &stream) -> QCoro::Task<int> {
        int taken = 0;
        for (auto it = co_await stream.begin(); it != stream.end() && taken < 2; co_await ++it) {
            ++taken;
        }
        co_return taken;
    };
    {
        auto output = Crypto::encryptStream(endless(&inputDestroyed, &produced), secret);
        EXPECT_EQ(produced, 0); // nothing is read before the consumer asks
        EXPECT_EQ(test::await(takeTwo(output)), 2);
        EXPECT_FALSE(inputDestroyed);
    }
    EXPECT_TRUE(inputDestroyed);
    EXPECT_LE(produced, 3);
}

TEST(LegacyBackupBody, MatchesAKnownDecryption)
{
    // 772 bytes across 13 Salsa20 blocks under the first 16 bytes of SHA-512("old-backup").
    QByteArray body;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 256; ++i) {
            body.append(static_cast<char>(i));
        }
    }
    body += "tail";
    const QByteArray plain = Crypto::decryptBytes(body, QStringLiteral("old-backup"));
    ASSERT_EQ(plain.size(), body.size());
    EXPECT_EQ(crypto::sha256(plain).toHex(),
              QByteArray("dd0174249aa281f39155e14ce676d8e713fbbfde2bae2989578b8f7e914a3595"));
    EXPECT_EQ(Crypto::decryptBytes(plain, QStringLiteral("old-backup")), body);
    EXPECT_TRUE(Crypto::decryptBytes(QByteArray(), QStringLiteral("old-backup")).isEmpty());
}

TEST(LegacyBackupBody, WrongPasswordGivesOtherBytesOfTheSameLength)
{
    const QByteArray body = sampleBytes(300);
    const QByteArray plain = Crypto::decryptBytes(body, QStringLiteral("old-backup"));
    const QByteArray wrong = Crypto::decryptBytes(body, QStringLiteral("old-backuq"));
    EXPECT_EQ(wrong.size(), body.size());
    EXPECT_NE(wrong, plain);
}

TEST(LegacyBackupBody, PiecesAtTheirOffsetsGiveTheWholeBody)
{
    const QByteArray body = sampleBytes(1000);
    const QByteArray whole = Crypto::decryptBytes(body, QStringLiteral("old-backup"));
    for (qsizetype piece : { 64, 128, 448 }) {
        QByteArray joined;
        for (qsizetype at = 0; at < body.size(); at += piece)
            joined += Crypto::decryptBytes(body.mid(at, piece), QStringLiteral("old-backup"), at);
        EXPECT_EQ(joined, whole) << piece;
    }
    EXPECT_THROW(Crypto::decryptBytes(body, QStringLiteral("old-backup"), 100), ArgumentError);
}

} // namespace
} // namespace vx
