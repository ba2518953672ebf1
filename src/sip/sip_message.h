#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace vx::sip {

// One SIP request or response, held in oSIP's parsed form. Messages are written as text and
// read back through oSIP's grammar, so a message that leaves here is one oSIP accepts.
class SipMessage
{
public:
    using Headers = QList<QPair<QString, QString>>;

    // None when the bytes are not a SIP message oSIP can read (a clear refusal, no partial
    // message).
    static std::optional<SipMessage> parse(QByteArrayView bytes);
    // A request line, the headers in order and a body; none when the result does not parse.
    static std::optional<SipMessage> request(const QString &method, const QString &uri,
                                             const Headers &headers, const QByteArray &body = {},
                                             const QString &contentType = {});
    // The response to `request` with its Via, From, To (with `toTag` when the request's To has
    // none), Call-ID and CSeq, and the extra headers.
    static std::optional<SipMessage> response(const SipMessage &request, int status,
                                              const QString &reason, const QString &toTag,
                                              const Headers &headers = {},
                                              const QByteArray &body = {},
                                              const QString &contentType = {});

    bool isRequest() const;
    QString method() const;
    // 0 for a request.
    int status() const;
    QString reason() const;
    QString requestUri() const;

    QString callId() const;
    quint32 cseq() const;
    QString cseqMethod() const;
    QString from() const;
    QString to() const;
    QString fromTag() const;
    QString toTag() const;
    // The URI of the From and To headers.
    QString fromUri() const;
    QString toUri() const;
    // The top Via as text, and its branch.
    QString topVia() const;
    QString viaBranch() const;
    QList<QString> vias() const;
    // The first Contact's URI; empty without one.
    QString contactUri() const;
    // The first value of a header oSIP keeps as text (Expires, User-Agent, Allow, ...); empty
    // when absent.
    QString header(const QString &name) const;
    QByteArray body() const;
    QString contentType() const;

    // The digest challenge of a 401 (WWW-Authenticate) or 407 (Proxy-Authenticate); empty when
    // there is none.
    QString challengeHeader() const;

    QByteArray toBytes() const;

private:
    struct Holder;
    explicit SipMessage(std::shared_ptr<Holder> holder);
    std::shared_ptr<Holder> _holder;
};

// A new random token for tags, branches and Call-IDs (hexadecimal).
QString randomToken(int bytes = 8);

} // namespace vx::sip
