#pragma once

#include <QByteArrayView>

// The fixed values of the message, password and backup formats; the same in every client.
namespace vx::cryptovalues {

inline constexpr char contactKeySalt[] = "WRMDZHAX]PUN>SVFOEQ";
inline constexpr char passwordSalt[] = "QWPMSGDV>ZNAF";

inline constexpr char messageIvBytes[] = "\x5D\x0E\x9B\x17\xC4\xA3\x6F\x2B";
inline constexpr char passwordNonceBytes[] = "\xC5\x1E\x0B\x9F\x27\xD8\x4A\x3C\x6E\x0F\x91\xB2";

// Salsa20 nonce of message texts, the older verifier and older backup bodies.
inline QByteArrayView messageIv()
{
    return QByteArrayView(messageIvBytes, 8);
}

// ChaCha20 nonce of password texts and backup streams.
inline QByteArrayView passwordNonce()
{
    return QByteArrayView(passwordNonceBytes, 12);
}

} // namespace vx::cryptovalues
