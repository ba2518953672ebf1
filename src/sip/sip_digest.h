#pragma once

#include <QString>

#include <optional>

namespace vx::sip {

// HTTP digest authentication as SIP uses it (RFC 2617, RFC 7616): MD5 and SHA-256, their
// "-sess" forms, and qop "auth" or none.
struct DigestChallenge
{
    QString realm;
    QString nonce;
    QString opaque;
    // "MD5", "MD5-sess", "SHA-256" or "SHA-256-sess".
    QString algorithm = QStringLiteral("MD5");
    // "auth" when the challenge offers it; empty for the RFC 2069 form.
    QString qop;
    // The nonce was stale: the same credentials may be sent once more with the new nonce.
    bool stale = false;
};

// Reads a WWW-Authenticate or Proxy-Authenticate value. None when it is not a digest
// challenge, lacks a realm or nonce, names an algorithm outside those above, or offers only
// qop values other than "auth".
std::optional<DigestChallenge> parseChallenge(const QString &value);

struct DigestAnswer
{
    QString user;
    QString password;
    QString method;
    QString uri;
    QString cnonce;
    quint32 nonceCount = 1;
};

// The "response" value: lower-case hexadecimal.
QString digestResponse(const DigestChallenge &challenge, const DigestAnswer &answer);
// The whole Authorization (or Proxy-Authorization) value for the answer.
QString authorization(const DigestChallenge &challenge, const DigestAnswer &answer);

// The SIP password the service expects: SHA-256 of the password text, one byte per character,
// as 64 lower-case hexadecimal digits. None for a text with a character beyond Latin-1, which
// one byte cannot hold.
std::optional<QString> sipPasswordHash(const QString &password);

} // namespace vx::sip
