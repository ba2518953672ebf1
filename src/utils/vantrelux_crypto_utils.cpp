/*
 * Encrypts and decrypts chat texts and password-protected texts, makes random keys and builds the
 * older backup verifier. Message texts pass _isValidKey, then Salsa20 under a hash of the salted
 * contact key; with an unusable key they leave as they came. Password texts use ChaCha20 under a
 * salted SHA-256 of the password. No state is held, and as both ciphers XOR a key stream, each
 * direction runs the same cipher step and only the encoding around it differs.
 */
#include "utils/vantrelux_crypto_utils.h"

#include "utils/strict_codecs.h"
#include "utils/vantrelux_crypto_values.h"

namespace vx {

namespace {

// The contact key's character at this position takes no part in the message key.
constexpr qsizetype contactKeySaltPosition = 70;

QString toHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

bool VantreluxCryptoUtils::_isValidKey(const QString &key)
{
    return key.size() == VantreluxCryptoUtils::contactKeyLength;
}

QString VantreluxCryptoUtils::_getSalted64BytesKey(const QString &key)
{
    // Puts the salt in place of character 70: a 128-character key gives 70 + 19 + 57 = 146
    // characters to hash. Callers check the key's length first.
    const QString salted = key.left(contactKeySaltPosition)
        + QLatin1String(cryptovalues::contactKeySalt) + key.mid(contactKeySaltPosition + 1);
    return toHex(crypto::sha256(crypto::hashInput(salted)));
}

QByteArray VantreluxCryptoUtils::_getEncrypter(const QString &key)
{
    return decodeHexStrict(_getSalted64BytesKey(key));
}

QByteArray VantreluxCryptoUtils::_getVector()
{
    return cryptovalues::messageIv().toByteArray();
}

QByteArray VantreluxCryptoUtils::_getEncrypterLegacy(const QString &hexDigest)
{
    // Salsa20 reads a key that is not 32 bytes long as a 128-bit key: its first 16 bytes.
    QByteArray key = decodeHexStrict(hexDigest);
    // A SHA-512 digest of 128 hexadecimal digits decodes to 64 bytes, of which 16 stay; a 32-byte
    // key passes whole.
    if (key.size() != 32) {
        key.truncate(16);
    }
    return key;
}

QByteArray VantreluxCryptoUtils::_passwordKey(const QString &password)
{
    return crypto::sha256(crypto::hashInput(password + QLatin1String(cryptovalues::passwordSalt)));
}

QString VantreluxCryptoUtils::encryptMessage(const QString &text, const QString &key)
{
    if (text.isEmpty() || !_isValidKey(key)) {
        return text;
    }
    QByteArray bytes = encodeUtf8(text);
    crypto::salsa20Xor(bytes.data(), bytes.size(), _getEncrypter(key), _getVector());
    return QString::fromLatin1(bytes.toBase64());
}

QString VantreluxCryptoUtils::decryptMessage(const QString &text, const QString &key)
{
    if (text.isEmpty() || !_isValidKey(key)) {
        return text;
    }
    return _decrypt(text, key);
}

QString VantreluxCryptoUtils::_decrypt(const QString &text, const QString &key)
{
    try {
        QByteArray bytes = decodeBase64Strict(text);
        crypto::salsa20Xor(bytes.data(), bytes.size(), _getEncrypter(key), _getVector());
        return decodeUtf8Lenient(bytes);
    } catch (const Exception &) {
        return text;
    }
}

QCoro::Task<QString> VantreluxCryptoUtils::encryptString(QString plainText, QString password)
{
    crypto::ChaCha20 cipher(_passwordKey(password), cryptovalues::passwordNonce());
    co_return toHex(cipher.process(encodeUtf8(plainText)));
}

QCoro::Task<QString> VantreluxCryptoUtils::decryptString(QString cipherText, QString password)
{
    crypto::ChaCha20 cipher(_passwordKey(password), cryptovalues::passwordNonce());
    // Decoding is strict here, unlike in _decrypt, because failing UTF-8 is the only sign of a
    // wrong password.
    co_return decodeUtf8Strict(cipher.process(decodeHexStrict(cipherText)));
}

QString VantreluxCryptoUtils::generateKey()
{
    // Two digits per value: 64 values give the 128 characters _isValidKey demands.
    return toHex(crypto::secureRandomValuesBelow255(64));
}

QString VantreluxCryptoUtils::generateHalfKey()
{
    return toHex(crypto::secureRandomValuesBelow255(32));
}

QString VantreluxCryptoUtils::encryptStringLegacy(const QString &password)
{
    // The verifier salts the password while decryptBytes hashes it unsalted, so the two keys
    // differ and one digest cannot serve both.
    const QString digest = toHex(
        crypto::sha512(crypto::hashInput(password + QLatin1String(cryptovalues::passwordSalt))));
    QByteArray bytes = QByteArray(backupCheckWord);
    crypto::salsa20Xor(bytes.data(), bytes.size(), _getEncrypterLegacy(digest), _getVector());
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace vx
