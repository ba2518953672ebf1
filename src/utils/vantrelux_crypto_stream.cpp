#include "utils/vantrelux_crypto_utils.h"

#include "utils/vantrelux_crypto_values.h"

namespace vx {

namespace {

QByteArray streamKey(const QString &secret)
{
    // Unlike password texts, the stream key takes no salt.
    return crypto::sha256(crypto::hashInput(secret));
}

} // namespace

QCoro::AsyncGenerator<QByteArray>
VantreluxCryptoUtils::encryptStream(QCoro::AsyncGenerator<QByteArray> input, const QString &secret)
{
    return _chachaStream(std::move(input), streamKey(secret));
}

QCoro::AsyncGenerator<QByteArray>
VantreluxCryptoUtils::decryptStream(QCoro::AsyncGenerator<QByteArray> input, const QString &secret)
{
    return _chachaStream(std::move(input), streamKey(secret));
}

QCoro::AsyncGenerator<QByteArray>
VantreluxCryptoUtils::_chachaStream(QCoro::AsyncGenerator<QByteArray> input, QByteArray key)
{
    crypto::ChaCha20 cipher(key, cryptovalues::passwordNonce());
    // One chunk in flight: the next input chunk is asked for only after the consumer took
    // this one, so an input error arrives after every chunk read before it.
    for (auto it = co_await input.begin(); it != input.end(); co_await ++it) {
        const QByteArray &chunk = *it;
        co_yield cipher.process(chunk);
    }
}

std::unique_ptr<crypto::ChaCha20> VantreluxCryptoUtils::streamCipher(const QString &secret)
{
    return std::make_unique<crypto::ChaCha20>(streamKey(secret), cryptovalues::passwordNonce());
}

QByteArray VantreluxCryptoUtils::decryptBytes(const QByteArray &bytes, const QString &password,
                                              qint64 offset)
{
    constexpr qint64 kBlock = 64;
    if (offset < 0 || offset % kBlock != 0)
        throw ArgumentError(QStringLiteral("A piece that does not start at a cipher block"));
    const QString digest = QString::fromLatin1(crypto::sha512(crypto::hashInput(password)).toHex());
    QByteArray plain = bytes; // data() below makes it a copy of its own
    crypto::salsa20Xor(plain.data(), plain.size(), _getEncrypterLegacy(digest),
                       cryptovalues::messageIv(), quint64(offset / kBlock));
    return plain;
}

} // namespace vx
