#pragma once

#include "utils/crypto_primitives.h"
#include "utils/rsa_key.h"

#include <QByteArray>
#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace vx {

// All cryptography of the system, as static operations. Every format here is shared with the
// server, the other clients and stored data, and must stay byte for byte as it is.
class VantreluxCryptoUtils
{
public:
    VantreluxCryptoUtils() = delete;

    // The length of a contact (or group) key in characters.
    static constexpr qsizetype contactKeyLength = 128;
    // Plaintext of both backup password verifiers; the same in every client sharing backups.
    static constexpr char backupCheckWord[] = "BACKUP";

    // --- Texts -------------------------------------------------------------------------------
    // A null QString stands for an absent text or key. A text comes back unchanged when it is
    // null or empty or the key is not exactly 128 characters long, so unencrypted texts travel
    // as they are.

    // Salsa20/20 under the contact key, base64.
    static QString encryptMessage(const QString &text, const QString &key);
    // The reverse; a text that is not valid base64 comes back unchanged. Never throws: a wrong
    // key of the right length gives a garbled text with U+FFFD for malformed UTF-8.
    static QString decryptMessage(const QString &text, const QString &key);

    // ChaCha20 under a key derived from the password; lower-case hexadecimal.
    static QCoro::Task<QString> encryptString(QString plainText, QString password);
    // Throws FormatException for bad hexadecimal and, in practice, for a wrong password (the
    // result is then not valid UTF-8).
    static QCoro::Task<QString> decryptString(QString cipherText, QString password);

    // A new contact key: 128 lower-case hexadecimal digits.
    static QString generateKey();
    // A new half key of the older invitation exchange: 64 lower-case hexadecimal digits.
    static QString generateHalfKey();

    // The older backup format's password verifier: 8 base64 characters.
    static QString encryptStringLegacy(const QString &password);

    // --- Streams -----------------------------------------------------------------------------
    // ChaCha20 under SHA-256 of the secret, one key stream across the whole stream: each input
    // chunk gives one output chunk of the same length, nothing is added and nothing is checked.
    // An error of the input ends the output with that error; destroying the output destroys
    // the input. The key is derived when the call is made; chunks are read as the consumer reads.
    static QCoro::AsyncGenerator<QByteArray> encryptStream(QCoro::AsyncGenerator<QByteArray> input,
                                                           const QString &secret);
    static QCoro::AsyncGenerator<QByteArray> decryptStream(QCoro::AsyncGenerator<QByteArray> input,
                                                           const QString &secret);

    // The cipher of encryptStream and decryptStream, for a caller that feeds it itself (a file
    // read in blocks off the event loop): the same bytes in, the same bytes out.
    static std::unique_ptr<crypto::ChaCha20> streamCipher(const QString &secret);

    // The body of an older backup, decrypted whole, or a piece of it that starts `offset` bytes
    // in (a multiple of 64, the cipher's block; else ArgumentError). A wrong password is not
    // detected.
    static QByteArray decryptBytes(const QByteArray &bytes, const QString &password,
                                   qint64 offset = 0);

    // --- RSA ---------------------------------------------------------------------------------
    // A 2048-bit key pair with exponent 65537, generated off the event loop; the result is
    // delivered on the caller's thread.
    static QCoro::Task<RsaKeyPair> generateKeyPair();

    // PEM of the SubjectPublicKeyInfo / PKCS#8 PrivateKeyInfo: begin line, CR LF, one base64
    // line, CR LF, end line. encodePublicKeyToPem also takes a private key (its public half).
    static QString encodePublicKeyToPem(const RsaKey &key);
    static QString encodePrivateKeyToPem(const RsaKey &key);

    // Reads the PEM texts above and the PKCS#1 "RSA PUBLIC KEY" / "RSA PRIVATE KEY" forms.
    // Throws FormatException when the text is none of these, is not of the expected type, or
    // its body is not valid base64 or not the expected structure.
    static RsaKey parseKey(const QString &pem, RsaKeyType expected);

    // RSAES-PKCS1-v1_5 of the UTF-8 text, base64 (344 characters for a 2048-bit key). Throws
    // ArgumentError when the text does not fit one block (245 bytes for 2048 bits).
    static QString rsaEncryptString(const QString &publicKeyPem, const QString &plainText);
    // Throws FormatException for bad base64 or a block whose padding does not decode (a wrong
    // key or a damaged text).
    static QString rsaDecryptString(const QString &privateKeyPem, const QString &cipherText);

private:
    static bool _isValidKey(const QString &key);
    static QString _getSalted64BytesKey(const QString &key);
    static QByteArray _getEncrypter(const QString &key);
    static QByteArray _getVector();
    static QString _decrypt(const QString &text, const QString &key);
    static QByteArray _getEncrypterLegacy(const QString &hexDigest);
    static QByteArray _passwordKey(const QString &password);
    static QCoro::AsyncGenerator<QByteArray> _chachaStream(QCoro::AsyncGenerator<QByteArray> input,
                                                           QByteArray key);
};

} // namespace vx
