#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include "utils/exception.h"

#include <memory>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace vx {
// A failure inside the cryptography libraries themselves (not bad input).
VX_DECLARE_EXCEPTION(CryptoException, Exception)
} // namespace vx

// Thin wrappers over OpenSSL and libsodium with the parameter layouts the message, password and
// backup formats need. Nothing here is a cipher of its own.
namespace vx::crypto {

QByteArray sha256(QByteArrayView data);
QByteArray sha512(QByteArrayView data);

// Hash input from a text: one byte per UTF-16 code unit, its low 8 bits (so "a" and U+0161
// give the same byte). The formats are defined this way; it is not UTF-8.
QByteArray hashInput(QStringView text);

// Bytes from OpenSSL's secure random generator.
QByteArray secureRandomBytes(qsizetype count);

// `count` values drawn uniformly from 0 to 254 (255 never occurs), one per byte.
QByteArray secureRandomValuesBelow255(qsizetype count);

// XORs `size` bytes at `data` in place with the Salsa20/20 key stream. A 32-byte key is a
// 256-bit key; a 16-byte key selects the 128-bit variant ("expand 16-byte k", key used twice).
// `counter` is the 64-bit block number of the first byte's block.
void salsa20Xor(char *data, qsizetype size, QByteArrayView key, QByteArrayView nonce,
                quint64 counter = 0);

// ChaCha20 with the RFC 8439 block function (256-bit key, 96-bit nonce, 32-bit block counter),
// no authentication tag. The key stream runs on across calls of process(), so a stream may be
// fed in pieces of any size.
class ChaCha20
{
public:
    ChaCha20(QByteArrayView key, QByteArrayView nonce, quint32 counter = 0);
    ~ChaCha20();
    ChaCha20(const ChaCha20 &) = delete;
    ChaCha20 &operator=(const ChaCha20 &) = delete;

    // XORs `size` bytes from `in` into `out`; `in` may equal `out`.
    void process(const char *in, char *out, qsizetype size);
    QByteArray process(QByteArrayView in);

private:
    struct CtxFree
    {
        void operator()(EVP_CIPHER_CTX *ctx) const;
    };
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> _ctx;
};

} // namespace vx::crypto
