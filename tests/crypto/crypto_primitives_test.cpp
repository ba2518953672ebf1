#include "utils/crypto_primitives.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <array>

namespace vx::crypto {
namespace {

QByteArray bytesFrom(int first, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out.append(static_cast<char>(first + i));
    }
    return out;
}

QByteArray fromList(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

struct ChaChaBlockCase
{
    const char *name;
    const char *keyHex;
    const char *nonceHex;
    quint32 counter;
    const char *blockHex;
};

// RFC 8439 section 2.3.2 and appendix A.1 (test vectors 1 and 2: counters 0 and 1).
TEST(ChaCha20, BlockFunctionMatchesRfc8439)
{
    const ChaChaBlockCase cases[] = {
        { "2.3.2", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
          "000000090000004a00000000", 1,
          "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
          "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e" },
        { "A.1 #1", "0000000000000000000000000000000000000000000000000000000000000000",
          "000000000000000000000000", 0,
          "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
          "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586" },
        { "A.1 #2", "0000000000000000000000000000000000000000000000000000000000000000",
          "000000000000000000000000", 1,
          "9f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed"
          "29b721769ce64e43d57133b074d839d531ed1f28510afb45ace10a1f4b794d6f" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChaCha20 cipher(QByteArray::fromHex(c.keyHex), QByteArray::fromHex(c.nonceHex), c.counter);
        EXPECT_EQ(cipher.process(QByteArray(64, '\0')).toHex(), QByteArray(c.blockHex));
    }
}

// RFC 8439 section 2.4.2: the block counter runs on from 1 over a 114-byte text.
TEST(ChaCha20, EncryptionMatchesRfc8439)
{
    const QByteArray key
        = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const QByteArray nonce = QByteArray::fromHex("000000000000004a00000000");
    const QByteArray plain("Ladies and Gentlemen of the class of '99: If I could offer you only "
                           "one tip for the future, sunscreen would be it.");
    const QByteArray expected
        = QByteArray::fromHex("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
                              "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
                              "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
                              "5af90bbf74a35be6b40b8eedf2785e42874d");
    ChaCha20 whole(key, nonce, 1);
    EXPECT_EQ(whole.process(plain), expected);

    // The same key stream when the text arrives in uneven pieces.
    ChaCha20 pieces(key, nonce, 1);
    QByteArray out;
    qsizetype offset = 0;
    for (qsizetype size : { 1, 62, 2, 0, 49 }) {
        out += pieces.process(QByteArrayView(plain).sliced(offset, size));
        offset += size;
    }
    EXPECT_EQ(out, expected);
}

// Bernstein's "Salsa20 specification", section 9 (the expansion function): k0 = 1..16,
// k1 = 201..216, n = 101..116. The last 8 bytes of n are the block counter.
TEST(Salsa20, ExpansionMatchesBernsteinsExamplesForBothKeySizes)
{
    const QByteArray k0 = bytesFrom(1, 16);
    const QByteArray k1 = bytesFrom(201, 16);
    const QByteArray nonce = bytesFrom(101, 8);
    const quint64 counter = qFromLittleEndian<quint64>(bytesFrom(109, 8).constData());

    const QByteArray expected32 = fromList(
        { 69,  37,  68,  39,  41,  15,  107, 193, 255, 139, 122, 6,   170, 233, 217, 98,
          89,  144, 182, 106, 21,  51,  200, 65,  239, 49,  222, 34,  215, 114, 40,  126,
          104, 197, 7,   225, 197, 153, 31,  2,   102, 78,  76,  176, 84,  245, 246, 184,
          177, 160, 133, 130, 6,   72,  149, 119, 192, 195, 132, 236, 234, 103, 246, 74 });
    const QByteArray expected16 = fromList(
        { 39,  173, 46,  248, 30,  200, 82,  17,  48,  67, 254, 239, 37,  18,  13,  247,
          241, 200, 61,  144, 10,  55,  50,  185, 6,   47, 246, 253, 143, 86,  187, 225,
          134, 85,  110, 246, 161, 163, 43,  235, 231, 94, 171, 51,  145, 214, 112, 29,
          14,  232, 5,   16,  151, 140, 183, 141, 171, 9,  122, 181, 104, 182, 177, 193 });

    QByteArray block(64, '\0');
    salsa20Xor(block.data(), block.size(), k0 + k1, nonce, counter);
    EXPECT_EQ(block, expected32);

    block.fill('\0');
    salsa20Xor(block.data(), block.size(), k0, nonce, counter);
    EXPECT_EQ(block, expected16);
}

TEST(Salsa20, KeyStreamRunsOnAcrossBlocksAndIsItsOwnInverse)
{
    const QByteArray key = bytesFrom(7, 32);
    const QByteArray nonce = bytesFrom(40, 8);
    QByteArray stream(200, '\0');
    salsa20Xor(stream.data(), stream.size(), key, nonce);
    // Block 2 of a stream from block 0 is the block of counter 2.
    QByteArray third(64, '\0');
    salsa20Xor(third.data(), third.size(), key, nonce, 2);
    EXPECT_EQ(stream.mid(128, 64), third);

    QByteArray text("a text longer than one block of sixty-four bytes, to cross the block border");
    const QByteArray original = text;
    salsa20Xor(text.data(), text.size(), key, nonce);
    EXPECT_NE(text, original);
    salsa20Xor(text.data(), text.size(), key, nonce);
    EXPECT_EQ(text, original);
}

TEST(Salsa20, RejectsOtherKeyAndNonceSizes)
{
    QByteArray data(8, '\0');
    EXPECT_THROW(salsa20Xor(data.data(), data.size(), QByteArray(24, 'k'), QByteArray(8, 'n')),
                 ArgumentError);
    EXPECT_THROW(salsa20Xor(data.data(), data.size(), QByteArray(32, 'k'), QByteArray(12, 'n')),
                 ArgumentError);
}

TEST(Hashing, DigestsAndHashInput)
{
    EXPECT_EQ(sha256("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha512("abc").toHex(),
              QByteArray("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"));
    // One byte per UTF-16 code unit, its low 8 bits; a surrogate pair gives two bytes.
    EXPECT_EQ(hashInput(u"a\u0161\u00ff\u0100").toHex(), QByteArray("6161ff00"));
    EXPECT_EQ(hashInput(u"\U0001F44B").toHex(), QByteArray("3d4b"));
}

TEST(SecureRandom, ValuesBelow255NeverHold255)
{
    const QByteArray values = secureRandomValuesBelow255(100000);
    ASSERT_EQ(values.size(), 100000);
    std::array<int, 256> seen {};
    for (char v : values) {
        ++seen[static_cast<unsigned char>(v)];
    }
    EXPECT_EQ(seen[255], 0);
    // Every other value turns up (each is expected about 392 times).
    for (int v = 0; v < 255; ++v) {
        EXPECT_GT(seen[v], 0) << v;
    }
}

} // namespace
} // namespace vx::crypto
