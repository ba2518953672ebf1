/*
 * Answers SIP digest challenges: parseChallenge turns a header value into a DigestChallenge,
 * digestResponse hashes it with the caller's DigestAnswer, and authorization writes the header
 * value that carries the result. Hash inputs are joined with colons as UTF-8, and an inner hash
 * enters the next one as lower-case hex text, not as raw bytes. Nothing is remembered between
 * calls, so the caller supplies the cnonce and counts the uses of a nonce.
 */
#include "sip/sip_digest.h"

#include <openssl/evp.h>
#include <osipparser2/headers/osip_www_authenticate.h>
#include <osipparser2/osip_port.h>

#include <QStringList>

namespace vx::sip {

namespace {

// A null pointer gives a null string, while a quoted empty value gives an empty but non-null one;
// parseChallenge tells a missing realm from an empty one by that.
QString unquoted(const char *text)
{
    QString value = text ? QString::fromUtf8(text) : QString();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString hashHex(const QString &algorithm, const QByteArray &data)
{
    // The prefix test also covers SHA-256-sess. Other names fall to MD5, so the name has to come
    // from parseChallenge's list.
    const EVP_MD *md = algorithm.startsWith(QStringLiteral("SHA-256")) ? EVP_sha256() : EVP_md5();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), size_t(data.size()), out, &length, md, nullptr);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(out), int(length)).toHex());
}

QByteArray joined(std::initializer_list<QString> parts)
{
    QStringList list;
    for (const auto &part : parts)
        list.append(part);
    return list.join(u':').toUtf8();
}

} // namespace

std::optional<DigestChallenge> parseChallenge(const QString &value)
{
    osip_www_authenticate_t *header = nullptr;
    if (osip_www_authenticate_init(&header) != 0)
        return std::nullopt;
    const QByteArray text = value.toUtf8();
    std::optional<DigestChallenge> result;
    if (osip_www_authenticate_parse(header, text.constData()) == 0 && header->auth_type
        && QString::fromUtf8(header->auth_type).compare(u"Digest", Qt::CaseInsensitive) == 0) {
        DigestChallenge challenge;
        challenge.realm = unquoted(header->realm);
        challenge.nonce = unquoted(header->nonce);
        challenge.opaque = unquoted(header->opaque);
        if (header->algorithm)
            challenge.algorithm = unquoted(header->algorithm);
        challenge.stale = unquoted(header->stale).compare(u"true", Qt::CaseInsensitive) == 0;
        const QString qop = unquoted(header->qop_options);
        // No qop at all is accepted. Otherwise "auth" must be among the options: "auth-int, auth"
        // gives auth, "auth-int" alone is refused.
        bool qopOk = qop.isEmpty();
        for (const auto &option : qop.split(u',', Qt::SkipEmptyParts)) {
            if (option.trimmed().compare(u"auth", Qt::CaseInsensitive) == 0) {
                challenge.qop = QStringLiteral("auth");
                qopOk = true;
            }
        }
        static const QStringList known { QStringLiteral("MD5"), QStringLiteral("MD5-sess"),
                                         QStringLiteral("SHA-256"),
                                         QStringLiteral("SHA-256-sess") };
        // The list's spelling replaces the received one, so md5-SESS becomes MD5-sess: hashHex and
        // digestResponse compare the name case-sensitively.
        const auto algorithm = std::find_if(known.begin(), known.end(), [&](const QString &k) {
            return k.compare(challenge.algorithm, Qt::CaseInsensitive) == 0;
        });
        if (qopOk && algorithm != known.end() && !challenge.realm.isNull()
            && !challenge.nonce.isEmpty()) {
            challenge.algorithm = *algorithm;
            result = challenge;
        }
    }
    osip_www_authenticate_free(header);
    return result;
}

QString digestResponse(const DigestChallenge &challenge, const DigestAnswer &answer)
{
    const QString &algorithm = challenge.algorithm;
    QString ha1 = hashHex(algorithm, joined({ answer.user, challenge.realm, answer.password }));
    if (algorithm.endsWith(QStringLiteral("-sess")))
        ha1 = hashHex(algorithm, joined({ ha1, challenge.nonce, answer.cnonce }));
    const QString ha2 = hashHex(algorithm, joined({ answer.method, answer.uri }));
    if (challenge.qop.isEmpty())
        return hashHex(algorithm, joined({ ha1, challenge.nonce, ha2 }));
    // Eight hex digits with leading zeros: 1 gives 00000001, 26 gives 0000001a. authorization
    // formats nc the same way, as the hashed text must equal the sent one.
    const QString nc = QStringLiteral("%1").arg(answer.nonceCount, 8, 16, QLatin1Char('0'));
    return hashHex(algorithm,
                   joined({ ha1, challenge.nonce, nc, answer.cnonce, challenge.qop, ha2 }));
}

QString authorization(const DigestChallenge &challenge, const DigestAnswer &answer)
{
    auto quoted = [](const QString &v) {
        return u'"' + v + u'"';
    };
    QStringList parts {
        QStringLiteral("username=") + quoted(answer.user),
        QStringLiteral("realm=") + quoted(challenge.realm),
        QStringLiteral("nonce=") + quoted(challenge.nonce),
        QStringLiteral("uri=") + quoted(answer.uri),
        QStringLiteral("response=") + quoted(digestResponse(challenge, answer)),
        QStringLiteral("algorithm=") + challenge.algorithm,
    };
    if (!challenge.opaque.isEmpty())
        parts.append(QStringLiteral("opaque=") + quoted(challenge.opaque));
    if (!challenge.qop.isEmpty()) {
        // Sent only with a qop, matching the longer hash in digestResponse; qop and nc go without
        // quotes.
        parts.append(QStringLiteral("qop=") + challenge.qop);
        parts.append(QStringLiteral("nc=%1").arg(answer.nonceCount, 8, 16, QLatin1Char('0')));
        parts.append(QStringLiteral("cnonce=") + quoted(answer.cnonce));
    }
    return QStringLiteral("Digest ") + parts.join(QStringLiteral(", "));
}

std::optional<QString> sipPasswordHash(const QString &password)
{
    QByteArray bytes;
    bytes.reserve(password.size());
    for (QChar c : password) {
        // "é" (U+00E9) is hashed as the single byte E9, where UTF-8 would give two bytes and
        // another hash; "€" (U+20AC) does not fit and gives none.
        if (c.unicode() > 0xFF)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    return hashHex(QStringLiteral("SHA-256"), bytes);
}

} // namespace vx::sip
