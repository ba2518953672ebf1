#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <memory>

class QWebSocket;

namespace vx::sip {

// Where SIP messages go: one message per frame, in both directions (RFC 7118).
class SipTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SipTransport() override = default;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // False when the transport is not open.
    virtual bool send(const QByteArray &message) = 0;

Q_SIGNALS:
    void opened();
    // The connection ended or could not be made.
    void closed();
    void received(QByteArray message);
};

// SIP over a WebSocket with the "sip" subprotocol. A secure address has its certificate
// validated for the host (Qt's default, never relaxed here).
class SipWebSocketTransport : public SipTransport
{
    Q_OBJECT
public:
    explicit SipWebSocketTransport(QUrl url, QObject *parent = nullptr);
    ~SipWebSocketTransport() override;

    void open() override;
    void close() override;
    bool isOpen() const override;
    bool send(const QByteArray &message) override;

private:
    QUrl _url;
    std::unique_ptr<QWebSocket> _socket;
    bool _open = false;
};

} // namespace vx::sip
