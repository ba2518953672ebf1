/*
 * Replaces the network and the media under a SIP user agent with objects a test controls. What the
 * agent sends through ScriptedPeer is parsed and kept for lookup, and the test's replies go back
 * as received() signals. FakeMedia gives fixed answers and writes what it was asked to do into a
 * Record shared with the test, which can therefore outlive the media.
 */
#pragma once

#include "sip/sip_call.h"
#include "sip/sip_digest.h"
#include "sip/sip_transport.h"

#include <QList>

#include <optional>

namespace vx::sip::test {

// The other end of the transport: records what the agent sends and answers as a test says.
class ScriptedPeer : public SipTransport
{
public:
    void open() override
    {
        // Set before the signal, since a slot of opened() may send or ask isOpen() right away.
        _open = true;
        Q_EMIT opened();
    }
    void close() override { _open = false; }
    bool isOpen() const override { return _open; }
    bool send(const QByteArray &message) override
    {
        // Messages are recorded even while closed; only the return value tells the agent. Text
        // that does not parse is counted instead, so a test can check that the count stayed 0.
        const auto parsed = SipMessage::parse(message);
        if (!parsed)
            ++unreadable;
        else
            sent.append(*parsed);
        return _open;
    }

    // The last message the agent sent with this method (or a response to it for "SIP/2.0").
    std::optional<SipMessage> last(const QString &method) const
    {
        // Searching from the end finds the newest request, for example a repeated one with
        // credentials rather than the first attempt.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->isRequest() && it->method() == method)
                return *it;
        }
        return std::nullopt;
    }
    int count(const QString &method) const
    {
        // Responses the agent sent are in the list too but do not count.
        int n = 0;
        for (const auto &m : sent)
            n += m.isRequest() && m.method() == method;
        return n;
    }
    void reply(const SipMessage &request, int status, const QString &reason,
               const SipMessage::Headers &headers = {}, const QByteArray &body = {})
    {
        const auto response
            = SipMessage::response(request, status, reason, QStringLiteral("peer"), headers, body,
                                   QStringLiteral("application/sdp"));
        // The response passes through its byte form, so the agent has to parse it like any other
        // incoming message.
        Q_EMIT received(response->toBytes());
    }
    void inject(const QByteArray &bytes) { Q_EMIT received(bytes); }
    void drop() { Q_EMIT closed(); }

    QList<SipMessage> sent;
    int unreadable = 0;

private:
    bool _open = false;
};

// Media that answers at once and records its keys.
class FakeMedia : public SipMediaSession
{
public:
    struct Record
    {
        QString keys;
        bool muted = false;
        bool closed = false;
        QString answer;
    };
    // failOffer makes createOffer() give an empty string. Without carriesKeys, sendDtmf() records
    // nothing and returns false, which leaves the keys to the agent's own signalling.
    explicit FakeMedia(std::shared_ptr<Record> record, bool failOffer = false,
                       bool carriesKeys = true)
        : _record(std::move(record))
        , _failOffer(failOffer)
        , _carriesKeys(carriesKeys)
    {
    }
    QCoro::Task<QString> createOffer() override
    {
        co_return _failOffer ? QString()
                             : QStringLiteral("v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                                              "a=sendrecv\r\n");
    }
    QCoro::Task<bool> applyAnswer(QString sdp) override
    {
        _record->answer = sdp;
        // An empty answer is recorded but reported as a failure.
        co_return !sdp.isEmpty();
    }
    StreamPtr localStream() const override { return nullptr; }
    bool sendDtmf(QChar tone) override
    {
        if (_carriesKeys)
            _record->keys += tone;
        return _carriesKeys;
    }
    void setMuted(bool muted) override { _record->muted = muted; }
    void close() override { _record->closed = true; }

private:
    std::shared_ptr<Record> _record;
    bool _failOffer;
    bool _carriesKeys;
};

} // namespace vx::sip::test
