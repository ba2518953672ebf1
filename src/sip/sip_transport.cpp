/*
 * Carries SIP over one QWebSocket at a time: open() makes the socket and wires its signals, and
 * the disconnected handler gives it up, after which open() can start again. send() works only from
 * the accepted subprotocol until the disconnect.
 */
#include "sip/sip_transport.h"

#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace vx::sip {

SipWebSocketTransport::SipWebSocketTransport(QUrl url, QObject *parent)
    : SipTransport(parent)
    , _url(std::move(url))
{
}

SipWebSocketTransport::~SipWebSocketTransport()
{
    // Cut first, so that nothing the socket emits while it is destroyed reaches the lambdas below.
    if (_socket)
        _socket->disconnect(this);
}

void SipWebSocketTransport::open()
{
    if (_socket)
        return;
    _socket = std::make_unique<QWebSocket>();
    connect(_socket.get(), &QWebSocket::connected, this, [this] {
        // A server that ignored the subprotocol speaks something else.
        if (_socket->subprotocol() != QStringLiteral("sip")) {
            _socket->abort();
            return;
        }
        _open = true;
        Q_EMIT opened();
    });
    connect(_socket.get(), &QWebSocket::disconnected, this, [this] {
        _open = false;
        // The socket is emitting this signal, so it is deleted later; _socket is already null when
        // closed() goes out, so a slot may reopen.
        _socket.release()->deleteLater();
        Q_EMIT closed();
    });
    connect(_socket.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { Q_EMIT received(text.toUtf8()); });
    connect(_socket.get(), &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &bytes) { Q_EMIT received(bytes); });
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({ QStringLiteral("sip") });
    _socket->open(_url, options);
}

void SipWebSocketTransport::close()
{
    if (_socket)
        _socket->close();
}

bool SipWebSocketTransport::isOpen() const
{
    return _open;
}

bool SipWebSocketTransport::send(const QByteArray &message)
{
    if (!_open || !_socket)
        return false;
    _socket->sendTextMessage(QString::fromUtf8(message));
    return true;
}

} // namespace vx::sip
