#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vx {

// Decoders that fail instead of guessing: Qt's own decoders skip bad characters, which would
// turn a plain text into garbage where it must come back unchanged or raise an error.
// Every decoder throws FormatException on bad input.

// Standard base64 (RFC 4648) with "=" padding: the length is a multiple of four, every
// character is from the standard alphabet, "=" appears only as the last one or two
// characters, and the bits a padded group leaves over are zero (canonical form only).
QByteArray decodeBase64Strict(QStringView text);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hexDigitValue(char16_t c);

// Hexadecimal digits of either case, two per byte.
QByteArray decodeHexStrict(QStringView text);

// UTF-8 of a text, with U+FFFD for an unpaired surrogate as standard encoders write it (Qt's
// own encoder writes "?", which would give other bytes than the other clients).
QByteArray encodeUtf8(QStringView text);

// UTF-8 that must be well formed: no overlong forms, surrogates or code points past
// U+10FFFF. A leading byte-order mark is kept as U+FEFF.
QString decodeUtf8Strict(QByteArrayView bytes);

// UTF-8 in which each malformed sequence becomes U+FFFD; never fails. Keeps a leading BOM.
QString decodeUtf8Lenient(QByteArrayView bytes);

// One PEM block as this system writes it: the begin line, CR LF, the whole DER as one
// base64 line, CR LF, the end line, and no line break after it.
QString encodePem(QStringView label, const QByteArray &der);

struct PemBlock
{
    QString label; // e.g. "PUBLIC KEY"
    QByteArray der;
};

// Reads a PEM text: the first line must be "-----BEGIN <label>-----"; the lines after it up to
// the first line starting with "-----END" are joined and decoded as strict base64. Lines may
// end in CR LF, CR or LF.
PemBlock decodePem(QStringView text);

} // namespace vx
