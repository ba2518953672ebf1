/*
 * Builds, reads and writes SIP messages on top of the oSIP parser. Received bytes go through
 * parse, and request and response compose text and send it through parse too, so built and
 * received messages meet the same checks. The parsed message sits in a Holder behind a shared
 * pointer, which frees it with its last owner. The accessors rely on parse: they use Call-ID,
 * CSeq, From and To without a null test because a message lacking one is never returned.
 */
#include "sip/sip_message.h"

#include <osipparser2/osip_parser.h>

#include <QRandomGenerator>

#include <mutex>

namespace vx::sip {

namespace {

void ignoreTrace(const char *, int, osip_trace_level_t, const char *, va_list) { }

// oSIP needs parser_init before its first parse. call_once makes concurrent first callers wait
// until it is done.
void initParser()
{
    static std::once_flag once;
    std::call_once(once, [] {
        parser_init();
        // A refused message is our answer to it; oSIP's own report on stderr adds nothing.
        osip_trace_initialize_func(END_TRACE_LEVEL, &ignoreTrace);
        for (int level = TRACE_LEVEL0; level < END_TRACE_LEVEL; ++level)
            osip_trace_disable_level(osip_trace_level_t(level));
    });
}

// Takes a string oSIP allocated.
QString take(char *text)
{
    if (!text)
        return {};
    QString result = QString::fromUtf8(text);
    osip_free(text);
    return result;
}

QString fromC(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A parameter that is absent and one that has no value both give an empty string. The cast only
// satisfies oSIP's non-const signature.
QString paramOf(osip_list_t *params, const char *name)
{
    osip_generic_param_t *param = nullptr;
    if (osip_generic_param_get_byname(params, const_cast<char *>(name), &param) != 0 || !param)
        return {};
    return fromC(param->gvalue);
}

// Adds Content-Length itself, counted in bytes, and Content-Type only when there is a body, so
// `headers` should hold neither. An empty body ends the text with "Content-Length: 0" and a blank
// line, and `contentType` is ignored.
QByteArray compose(const QString &startLine, const SipMessage::Headers &headers,
                   const QByteArray &body, const QString &contentType)
{
    QByteArray text = startLine.toUtf8() + "\r\n";
    for (const auto &[name, value] : headers)
        text += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
    if (!body.isEmpty())
        text += "Content-Type: " + contentType.toUtf8() + "\r\n";
    text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return text + body;
}

} // namespace

// Owns the oSIP message. parse creates the holder before it fills the pointer, so each early
// return there frees a half-read message as well.
struct SipMessage::Holder
{
    osip_message_t *message = nullptr;
    ~Holder()
    {
        if (message)
            osip_message_free(message);
    }
};

SipMessage::SipMessage(std::shared_ptr<Holder> holder)
    : _holder(std::move(holder))
{
}

std::optional<SipMessage> SipMessage::parse(QByteArrayView bytes)
{
    initParser();
    auto holder = std::make_shared<Holder>();
    if (osip_message_init(&holder->message) != 0)
        return std::nullopt;
    if (osip_message_parse(holder->message, bytes.data(), size_t(bytes.size())) != 0)
        return std::nullopt;
    auto *m = holder->message;
    // The headers every message of a transaction needs; oSIP reads a message without them.
    if (!m->call_id || !m->cseq || !m->from || !m->to || osip_list_size(&m->vias) == 0)
        return std::nullopt;
    if (!m->cseq->number || !m->cseq->method)
        return std::nullopt;
    // The number must fit 32 bits: 4294967295 passes, 4294967296 is refused. cseq() can therefore
    // convert it again without a check.
    bool numeric = false;
    QByteArray(m->cseq->number).toUInt(&numeric);
    if (!numeric)
        return std::nullopt;
    // Only a request has a method and a URI in its start line, so a response skips this test.
    if (MSG_IS_REQUEST(m) && (!m->sip_method || !m->req_uri))
        return std::nullopt;
    return SipMessage(std::move(holder));
}

// Adds no headers of its own beyond those of compose. The caller has to supply Via, From, To,
// Call-ID and CSeq, or parse refuses the result and none is returned.
std::optional<SipMessage> SipMessage::request(const QString &method, const QString &uri,
                                              const Headers &headers, const QByteArray &body,
                                              const QString &contentType)
{
    return parse(
        compose(method + u' ' + uri + QStringLiteral(" SIP/2.0"), headers, body, contentType));
}

// Copies from the request what ties the response to it: every Via in the same order, which is the
// way back through the proxies, then From, To, Call-ID and CSeq. The caller's headers follow, so
// they should not repeat these.
std::optional<SipMessage> SipMessage::response(const SipMessage &request, int status,
                                               const QString &reason, const QString &toTag,
                                               const Headers &headers, const QByteArray &body,
                                               const QString &contentType)
{
    Headers all;
    for (const auto &via : request.vias())
        all.append({ QStringLiteral("Via"), via });
    all.append({ QStringLiteral("From"), request.from() });
    QString to = request.to();
    // A tag already in To belongs to an existing dialog and stays. Otherwise `toTag` is appended:
    // with "ab12" the value ends in ";tag=ab12".
    if (request.toTag().isEmpty() && !toTag.isEmpty())
        to += QStringLiteral(";tag=") + toTag;
    all.append({ QStringLiteral("To"), to });
    all.append({ QStringLiteral("Call-ID"), request.callId() });
    all.append(
        { QStringLiteral("CSeq"), QString::number(request.cseq()) + u' ' + request.cseqMethod() });
    all.append(headers);
    return parse(
        compose(QStringLiteral("SIP/2.0 %1 %2").arg(status).arg(reason), all, body, contentType));
}

bool SipMessage::isRequest() const
{
    return MSG_IS_REQUEST(_holder->message);
}

// Comes from the start line of a request; the method that a response answers is in cseqMethod.
QString SipMessage::method() const
{
    return fromC(_holder->message->sip_method);
}

int SipMessage::status() const
{
    return isRequest() ? 0 : _holder->message->status_code;
}

QString SipMessage::reason() const
{
    return fromC(_holder->message->reason_phrase);
}

QString SipMessage::requestUri() const
{
    char *text = nullptr;
    if (!_holder->message->req_uri || osip_uri_to_str(_holder->message->req_uri, &text) != 0)
        return {};
    return take(text);
}

QString SipMessage::callId() const
{
    char *text = nullptr;
    osip_call_id_to_str(_holder->message->call_id, &text);
    return take(text);
}

quint32 SipMessage::cseq() const
{
    return QByteArray(_holder->message->cseq->number).toUInt();
}

QString SipMessage::cseqMethod() const
{
    return fromC(_holder->message->cseq->method);
}

// The whole header value, with display name and parameters; fromUri and fromTag give the single
// parts.
QString SipMessage::from() const
{
    char *text = nullptr;
    osip_from_to_str(_holder->message->from, &text);
    return take(text);
}

QString SipMessage::to() const
{
    char *text = nullptr;
    osip_to_to_str(_holder->message->to, &text);
    return take(text);
}

QString SipMessage::fromTag() const
{
    return paramOf(&_holder->message->from->gen_params, "tag");
}

// Empty in a request that opens a dialog; response() decides by this whether to add a tag.
QString SipMessage::toTag() const
{
    return paramOf(&_holder->message->to->gen_params, "tag");
}

QString SipMessage::fromUri() const
{
    char *text = nullptr;
    // parse checks that From is there but not that it holds a URI, hence the null test here and in
    // toUri.
    if (!_holder->message->from->url || osip_uri_to_str(_holder->message->from->url, &text) != 0)
        return {};
    return take(text);
}

QString SipMessage::toUri() const
{
    char *text = nullptr;
    if (!_holder->message->to->url || osip_uri_to_str(_holder->message->to->url, &text) != 0)
        return {};
    return take(text);
}

// Topmost first, as in the message. A Via that cannot be converted still takes its place as an
// empty string, so positions match.
QList<QString> SipMessage::vias() const
{
    QList<QString> result;
    auto *list = &_holder->message->vias;
    for (int i = 0; i < osip_list_size(list); ++i) {
        char *text = nullptr;
        osip_via_to_str(static_cast<osip_via_t *>(osip_list_get(list, i)), &text);
        result.append(take(text));
    }
    return result;
}

QString SipMessage::topVia() const
{
    return vias().value(0);
}

QString SipMessage::viaBranch() const
{
    auto *via = static_cast<osip_via_t *>(osip_list_get(&_holder->message->vias, 0));
    return via ? paramOf(&via->via_params, "branch") : QString();
}

QString SipMessage::contactUri() const
{
    osip_contact_t *contact = nullptr;
    // oSIP's get calls return a position, so a negative result means not found. A Contact without
    // a URI, such as "*", gives an empty string.
    if (osip_message_get_contact(_holder->message, 0, &contact) < 0 || !contact || !contact->url)
        return {};
    char *text = nullptr;
    osip_uri_to_str(contact->url, &text);
    return take(text);
}

QString SipMessage::header(const QString &name) const
{
    // The lower-case copy is for the comparisons below; oSIP ignores case in its own search.
    const QByteArray lower = name.toLower().toUtf8();
    // oSIP reads these two into structures of their own.
    if (lower == "authorization" || lower == "proxy-authorization") {
        osip_authorization_t *auth = nullptr;
        auto *list = lower == "authorization" ? &_holder->message->authorizations
                                              : &_holder->message->proxy_authorizations;
        auth = static_cast<osip_authorization_t *>(osip_list_get(list, 0));
        char *text = nullptr;
        if (!auth || osip_authorization_to_str(auth, &text) != 0)
            return {};
        return take(text);
    }
    // Searches only the headers that oSIP keeps as plain name and value, and takes the first
    // match. Via, Contact and others that it parses into fields of their own are not found here
    // and have their own methods.
    osip_header_t *header = nullptr;
    if (osip_message_header_get_byname(_holder->message, lower.constData(), 0, &header) < 0
        || !header)
        return {};
    return fromC(header->hvalue);
}

QByteArray SipMessage::body() const
{
    osip_body_t *body = nullptr;
    if (osip_message_get_body(_holder->message, 0, &body) < 0 || !body || !body->body)
        return {};
    // The explicit length keeps zero bytes inside the body, where reading up to a terminator would
    // cut it short. Only the first body part is returned.
    return QByteArray(body->body, qsizetype(body->length));
}

QString SipMessage::contentType() const
{
    char *text = nullptr;
    if (!_holder->message->content_type
        || osip_content_type_to_str(_holder->message->content_type, &text) != 0)
        return {};
    return take(text);
}

QString SipMessage::challengeHeader() const
{
    osip_www_authenticate_t *challenge = nullptr;
    // WWW-Authenticate (401) wins over Proxy-Authenticate (407). oSIP uses one structure for both,
    // so the same conversion serves either, and the text has the form parseChallenge reads.
    if (osip_message_get_www_authenticate(_holder->message, 0, &challenge) < 0 || !challenge)
        osip_message_get_proxy_authenticate(_holder->message, 0, &challenge);
    if (!challenge)
        return {};
    char *text = nullptr;
    osip_www_authenticate_to_str(challenge, &text);
    return take(text);
}

QByteArray SipMessage::toBytes() const
{
    // take() does not fit here: it stops at the first zero byte and decodes UTF-8, while a message
    // may carry a binary body.
    char *text = nullptr;
    size_t length = 0;
    if (osip_message_to_str(_holder->message, &text, &length) != 0 || !text)
        return {};
    QByteArray result(text, qsizetype(length));
    osip_free(text);
    return result;
}

// The text has two hex digits per byte, so 8 bytes give 16 characters. The numbers come from the
// operating system's generator, and bounded(256) yields 0 to 255, which covers the whole byte.
QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (auto &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

} // namespace vx::sip
