/*
 * Generates RSA key pairs, converts them to and from PEM and encrypts or decrypts one block of
 * text with PKCS#1 v1.5 padding. Keys pass through two DER helpers, encodeDer and decodeDer, while
 * strict_codecs does the PEM, base64 and UTF-8 work around them. Both string operations start with
 * parseKey, which ties the PEM label to a key type and a structure, then open a fresh context for
 * that one call. OpenSSL failures leave through fail(), which empties the thread's error queue;
 * generation runs on a worker thread and carries its exception back to the awaiting coroutine.
 */
#include "utils/vantrelux_crypto_utils.h"

#include "utils/strict_codecs.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <exception>

namespace vx {

namespace {

constexpr unsigned int keyBits = 2048;
constexpr unsigned int publicExponent = 65537;
// PKCS#1 v1.5 needs 11 bytes of a block for its own framing.
constexpr int pkcs1Overhead = 11;

const QString publicKeyLabel = QStringLiteral("PUBLIC KEY");
const QString privateKeyLabel = QStringLiteral("PRIVATE KEY");
const QString rsaPublicKeyLabel = QStringLiteral("RSA PUBLIC KEY");
const QString rsaPrivateKeyLabel = QStringLiteral("RSA PRIVATE KEY");

template<typename E> [[noreturn]] void fail(const QString &message)
{
    // OpenSSL's queue would otherwise hold stale errors for the next caller on this thread.
    ERR_clear_error();
    throw E(message);
}

struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

QByteArray encodeDer(EVP_PKEY *key, int selection, const char *structure)
{
    OSSL_ENCODER_CTX *ctx
        = OSSL_ENCODER_CTX_new_for_pkey(key, selection, "DER", structure, nullptr);
    unsigned char *data = nullptr;
    size_t length = 0;
    // A context comes back even when no encoder fits the request, so the count is checked as well.
    const bool ok = ctx != nullptr && OSSL_ENCODER_CTX_get_num_encoders(ctx) > 0
        && OSSL_ENCODER_to_data(ctx, &data, &length) == 1;
    OSSL_ENCODER_CTX_free(ctx);
    if (!ok) {
        fail<CryptoException>(QStringLiteral("Cannot encode the RSA key"));
    }
    QByteArray der(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
    // OpenSSL allocated this buffer and leaves freeing it to the caller; it is wiped first because
    // it may hold a private key.
    OPENSSL_clear_free(data, length);
    return der;
}

// Returns a new key reference that the caller must take over, as RsaKey's constructor does.
EVP_PKEY *decodeDer(const QByteArray &der, int selection, const char *structure)
{
    EVP_PKEY *key = nullptr;
    OSSL_DECODER_CTX *ctx
        = OSSL_DECODER_CTX_new_for_pkey(&key, "DER", structure, "RSA", selection, nullptr, nullptr);
    const unsigned char *data = reinterpret_cast<const unsigned char *>(der.constData());
    size_t remaining = static_cast<size_t>(der.size());
    const bool ok = ctx != nullptr && OSSL_DECODER_CTX_get_num_decoders(ctx) > 0
        && OSSL_DECODER_from_data(ctx, &data, &remaining) == 1 && key != nullptr;
    OSSL_DECODER_CTX_free(ctx);
    // OpenSSL lowers `remaining` by what it read, so a valid structure followed by extra bytes is
    // refused. The key may already exist then and has to be freed before the throw; freeing null
    // does nothing.
    if (!ok || remaining != 0) {
        EVP_PKEY_free(key);
        fail<FormatException>(QStringLiteral("Not a valid RSA key structure"));
    }
    return key;
}

// The tag of the first element inside a DER SEQUENCE, or -1.
int firstInnerTag(const QByteArray &der)
{
    if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) {
        return -1;
    }
    // Below 0x80 the length byte is the length itself; otherwise its low 7 bits count the length
    // bytes that follow. For 30 82 01 0A 02, header is 2 + 2 = 4 and der[4] is the tag 0x02.
    const auto lengthByte = static_cast<unsigned char>(der[1]);
    const qsizetype header = lengthByte < 0x80 ? 2 : 2 + (lengthByte & 0x7f);
    return header < der.size() ? static_cast<unsigned char>(der[header]) : -1;
}

PkeyCtx keyContext(const RsaKey &key)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.native(), nullptr));
    if (!ctx) {
        fail<CryptoException>(QStringLiteral("Cannot use the RSA key"));
    }
    return ctx;
}

// Runs on a worker thread; errors travel back as a value, since QFuture would wrap them.
struct GeneratedPair
{
    RsaKeyPair pair;
    std::exception_ptr error;
};

GeneratedPair generatePairNow()
{
    GeneratedPair result;
    try {
        PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
        unsigned int bits = keyBits;
        unsigned int exponent = publicExponent;
        // These entries point at the two locals above, which must stay alive until set_params has
        // read them.
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_RSA_BITS, &bits),
            OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_RSA_E, &exponent),
            OSSL_PARAM_construct_end(),
        };
        EVP_PKEY *key = nullptr;
        // Order matters: parameters can be set only after keygen_init, and the null test must
        // precede every use of ctx.
        if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1
            || EVP_PKEY_CTX_set_params(ctx.get(), params) != 1
            || EVP_PKEY_generate(ctx.get(), &key) != 1) {
            fail<CryptoException>(QStringLiteral("RSA key generation failed"));
        }
        // Takes ownership before anything below can throw, so the key is freed if encoding fails;
        // `key` itself stays usable because result holds it.
        result.pair.privateKey = RsaKey(key, RsaKeyType::Private);
        // The public key is a key of its own that holds no private part.
        const QByteArray spki = encodeDer(key, EVP_PKEY_PUBLIC_KEY, "SubjectPublicKeyInfo");
        result.pair.publicKey = RsaKey(decodeDer(spki, EVP_PKEY_PUBLIC_KEY, "SubjectPublicKeyInfo"),
                                       RsaKeyType::Public);
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

} // namespace

QCoro::Task<RsaKeyPair> VantreluxCryptoUtils::generateKeyPair()
{
    // Seconds of CPU: kept off the event loop.
    GeneratedPair result = co_await QtConcurrent::run(&generatePairNow);
    // Rethrown here, the exception reaches the awaiting caller with its original type.
    if (result.error) {
        std::rethrow_exception(result.error);
    }
    co_return result.pair;
}

QString VantreluxCryptoUtils::encodePublicKeyToPem(const RsaKey &key)
{
    if (key.isNull()) {
        throw ArgumentError(QStringLiteral("No RSA key"));
    }
    return encodePem(publicKeyLabel,
                     encodeDer(key.native(), EVP_PKEY_PUBLIC_KEY, "SubjectPublicKeyInfo"));
}

QString VantreluxCryptoUtils::encodePrivateKeyToPem(const RsaKey &key)
{
    // Checks the stored type, since the encoder is asked for a key pair and a public key has no
    // private part to write.
    if (key.isNull() || key.type() != RsaKeyType::Private) {
        throw ArgumentError(QStringLiteral("Not an RSA private key"));
    }
    return encodePem(privateKeyLabel, encodeDer(key.native(), EVP_PKEY_KEYPAIR, "PrivateKeyInfo"));
}

RsaKey VantreluxCryptoUtils::parseKey(const QString &pem, RsaKeyType expected)
{
    // The label picks both the key type and the DER structure: "PUBLIC KEY" means
    // SubjectPublicKeyInfo, "RSA PUBLIC KEY" the bare PKCS#1 form, and likewise for private keys.
    // Malformed PEM already throws in decodePem.
    const PemBlock block = decodePem(pem);
    RsaKeyType type;
    const char *structure;
    if (block.label == publicKeyLabel) {
        type = RsaKeyType::Public;
        structure = "SubjectPublicKeyInfo";
    } else if (block.label == rsaPublicKeyLabel) {
        type = RsaKeyType::Public;
        structure = "type-specific";
        // OpenSSL's PKCS#1 decoder also takes a SubjectPublicKeyInfo; PKCS#1 starts with the
        // modulus.
        if (firstInnerTag(block.der) != 0x02) {
            throw FormatException(QStringLiteral("Not an RSA public key structure"));
        }
    } else if (block.label == privateKeyLabel) {
        type = RsaKeyType::Private;
        structure = "PrivateKeyInfo";
    } else if (block.label == rsaPrivateKeyLabel) {
        type = RsaKeyType::Private;
        structure = "type-specific";
    } else {
        throw FormatException(QStringLiteral("Not an RSA key PEM text"));
    }
    // Refuses the wrong kind of key before decodeDer runs, so the caller gets the specific
    // message.
    if (type != expected) {
        throw FormatException(expected == RsaKeyType::Public
                                  ? QStringLiteral("Expected an RSA public key")
                                  : QStringLiteral("Expected an RSA private key"));
    }
    const int selection = type == RsaKeyType::Public ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR;
    return RsaKey(decodeDer(block.der, selection, structure), type);
}

QString VantreluxCryptoUtils::rsaEncryptString(const QString &publicKeyPem,
                                               const QString &plainText)
{
    const RsaKey key = parseKey(publicKeyPem, RsaKeyType::Public);
    const QByteArray plain = encodeUtf8(plainText);
    const int blockSize = EVP_PKEY_get_size(key.native());
    // The limit counts UTF-8 bytes, not characters. A 2048-bit key has a 256-byte block, leaving
    // 256 - 11 = 245 bytes; 245 ASCII letters fit, while 123 letters of two bytes each make 246
    // and are refused.
    if (plain.size() > blockSize - pkcs1Overhead) {
        throw ArgumentError(QStringLiteral("Text of %1 bytes is too long for one RSA block of %2")
                                .arg(plain.size())
                                .arg(blockSize));
    }
    PkeyCtx ctx = keyContext(key);
    QByteArray cipher(blockSize, Qt::Uninitialized);
    // Goes in as the buffer's capacity and comes out as the number of bytes written, which
    // truncate() uses.
    size_t length = static_cast<size_t>(cipher.size());
    if (EVP_PKEY_encrypt_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()), &length,
                            reinterpret_cast<const unsigned char *>(plain.constData()),
                            static_cast<size_t>(plain.size()))
            != 1) {
        fail<CryptoException>(QStringLiteral("RSA encryption failed"));
    }
    cipher.truncate(static_cast<qsizetype>(length));
    return QString::fromLatin1(cipher.toBase64());
}

QString VantreluxCryptoUtils::rsaDecryptString(const QString &privateKeyPem,
                                               const QString &cipherText)
{
    const RsaKey key = parseKey(privateKeyPem, RsaKeyType::Private);
    const QByteArray cipher = decodeBase64Strict(cipherText);
    PkeyCtx ctx = keyContext(key);
    if (EVP_PKEY_decrypt_init(ctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
        fail<CryptoException>(QStringLiteral("RSA decryption set-up failed"));
    }
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
    // Implicit rejection would turn a wrong key into random text instead of an error.
    unsigned int implicitRejection = 0;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicitRejection),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_PKEY_CTX_set_params(ctx.get(), params) != 1) {
        fail<CryptoException>(QStringLiteral("Cannot switch off implicit rejection"));
    }
#endif
    // Decrypted text is shorter than the modulus, so one block is room enough; `length` then holds
    // the real size and the uninitialised rest is cut off.
    QByteArray plain(EVP_PKEY_get_size(key.native()), Qt::Uninitialized);
    size_t length = static_cast<size_t>(plain.size());
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &length,
                         reinterpret_cast<const unsigned char *>(cipher.constData()),
                         static_cast<size_t>(cipher.size()))
        != 1) {
        // Same type as for bad PEM or base64, so callers see one exception for unusable input and
        // CryptoException for failed set-up.
        fail<FormatException>(QStringLiteral("RSA block does not decrypt"));
    }
    plain.truncate(static_cast<qsizetype>(length));
    // Decrypted bytes that are not UTF-8 come back with U+FFFD in their place rather than as an
    // error.
    return decodeUtf8Lenient(plain);
}

} // namespace vx
