/*
 * Wraps OpenSSL's digests, random generator and ChaCha20, and builds a Salsa20 key stream from
 * libsodium's block function. Wrong key or nonce sizes raise ArgumentError, while failures inside
 * the libraries raise CryptoException. Both ciphers XOR data with a key stream, so the same call
 * encrypts and decrypts. Salsa20 takes its position as an argument on each call, whereas a
 * ChaCha20 object keeps its position in its context.
 */
#include "utils/crypto_primitives.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sodium.h>

#include <climits>

namespace vx::crypto {

namespace {

QByteArray digest(const EVP_MD *md, QByteArrayView data)
{
    QByteArray out(EVP_MD_get_size(md), Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), static_cast<size_t>(data.size()),
                   reinterpret_cast<unsigned char *>(out.data()), &size, md, nullptr)
        != 1) {
        throw CryptoException(QStringLiteral("Digest failed"));
    }
    return out;
}

// The ChaCha20 descriptor, fetched once: an explicit fetch saves a provider lookup per cipher.
const EVP_CIPHER *chacha20Cipher()
{
    // Kept for the whole run and shared by all ciphers. A failed fetch is kept too, so later calls
    // throw again without another attempt.
    static EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr);
    if (cipher == nullptr) {
        throw CryptoException(QStringLiteral("ChaCha20 is not available"));
    }
    return cipher;
}

void ensureSodium()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative result
    // counts as failure.
    static const int ready = sodium_init();
    if (ready < 0) {
        throw CryptoException(QStringLiteral("libsodium failed to initialise"));
    }
}

} // namespace

QByteArray sha256(QByteArrayView data)
{
    return digest(EVP_sha256(), data);
}

QByteArray sha512(QByteArrayView data)
{
    return digest(EVP_sha512(), data);
}

QByteArray hashInput(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // U+0416 becomes the byte 0x16; the high byte is dropped.
        out[i] = static_cast<char>(text[i].unicode() & 0xff);
    }
    return out;
}

QByteArray secureRandomBytes(qsizetype count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0
        && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(count))
            != 1) {
        throw CryptoException(QStringLiteral("The secure random source failed"));
    }
    return out;
}

QByteArray secureRandomValuesBelow255(qsizetype count)
{
    // Rejection keeps the 255 remaining values equally likely.
    QByteArray out;
    out.reserve(count);
    while (out.size() < count) {
        // The 8 spare bytes make a second round unlikely, since one byte in 256 is rejected on
        // average. For 32 values the first batch has 40 bytes.
        const QByteArray batch = secureRandomBytes(count - out.size() + 8);
        for (const char byte : batch) {
            // The size test drops what is left of the batch once enough values are collected.
            if (static_cast<unsigned char>(byte) != 0xff && out.size() < count) {
                out.append(byte);
            }
        }
    }
    return out;
}

void salsa20Xor(char *data, qsizetype size, QByteArrayView key, QByteArrayView nonce,
                quint64 counter)
{
    // The copies below read fixed lengths, so the sizes must be checked first.
    if ((key.size() != 32 && key.size() != 16) || nonce.size() != 8) {
        throw ArgumentError(
            QStringLiteral("Salsa20 takes a 16- or 32-byte key and an 8-byte nonce"));
    }
    ensureSodium();
    const bool longKey = key.size() == 32;
    // crypto_core_salsa20 places bytes 0-15 and 16-31 of its key in the two key halves of the
    // state; the 128-bit variant repeats its key there with its own constants.
    unsigned char k[32];
    memcpy(k, key.data(), 16);
    // A 16-byte key is read again from its start; a 32-byte key supplies its second half.
    memcpy(k + 16, key.data() + (longKey ? 16 : 0), 16);
    const unsigned char *constants = reinterpret_cast<const unsigned char *>(
        longKey ? "expand 32-byte k" : "expand 16-byte k");
    // The block function's input is the nonce in bytes 0-7 and the block number, little-endian, in
    // bytes 8-15.
    unsigned char in[16];
    memcpy(in, nonce.data(), 8);
    unsigned char block[64];
    // Each block gives 64 key stream bytes. For 100 bytes, the second pass starts at offset 64 and
    // uses only 36 of them; the rest are discarded, so a later call can resume only at a block
    // boundary.
    for (qsizetype offset = 0; offset < size; offset += 64, ++counter) {
        for (int i = 0; i < 8; ++i) {
            in[8 + i] = static_cast<unsigned char>(counter >> (8 * i));
        }
        crypto_core_salsa20(block, in, k, constants);
        const qsizetype n = std::min<qsizetype>(64, size - offset);
        for (qsizetype i = 0; i < n; ++i) {
            data[offset + i] = static_cast<char>(data[offset + i] ^ block[i]);
        }
    }
    // The key copy and the last key stream block are wiped with sodium_memzero, because a plain
    // memset before return may be optimised away.
    sodium_memzero(k, sizeof k);
    sodium_memzero(block, sizeof block);
}

void ChaCha20::CtxFree::operator()(EVP_CIPHER_CTX *ctx) const
{
    EVP_CIPHER_CTX_free(ctx);
}

ChaCha20::ChaCha20(QByteArrayView key, QByteArrayView nonce, quint32 counter)
    : _ctx(EVP_CIPHER_CTX_new())
{
    if (key.size() != 32 || nonce.size() != 12) {
        throw ArgumentError(QStringLiteral("ChaCha20 takes a 32-byte key and a 12-byte nonce"));
    }
    // OpenSSL's IV is the RFC 8439 state words 12-15: the little-endian counter, then the nonce.
    unsigned char iv[16];
    for (int i = 0; i < 4; ++i) {
        // Counter 258 is stored as the bytes 02 01 00 00.
        iv[i] = static_cast<unsigned char>(counter >> (8 * i));
    }
    memcpy(iv + 4, nonce.data(), 12);
    if (!_ctx
        || EVP_EncryptInit_ex2(_ctx.get(), chacha20Cipher(),
                               reinterpret_cast<const unsigned char *>(key.data()), iv, nullptr)
            != 1) {
        throw CryptoException(QStringLiteral("ChaCha20 set-up failed"));
    }
}

ChaCha20::~ChaCha20() = default;

void ChaCha20::process(const char *in, char *out, qsizetype size)
{
    // EVP takes int lengths; larger pieces go through in slices.
    constexpr qsizetype maxSlice = INT_MAX & ~qsizetype(63);
    while (size > 0) {
        const int n = static_cast<int>(std::min(size, maxSlice));
        int written = 0;
        // A stream cipher holds nothing back, so any output length other than n is an error. The
        // context carries the key stream position into the next slice or call.
        if (EVP_EncryptUpdate(_ctx.get(), reinterpret_cast<unsigned char *>(out), &written,
                              reinterpret_cast<const unsigned char *>(in), n)
                != 1
            || written != n) {
            throw CryptoException(QStringLiteral("ChaCha20 failed"));
        }
        in += n;
        out += n;
        size -= n;
    }
}

QByteArray ChaCha20::process(QByteArrayView in)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    process(in.data(), out.data(), in.size());
    return out;
}

} // namespace vx::crypto
