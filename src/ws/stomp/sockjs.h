#pragma once

#include "ws/stomp/stomp_frame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vx::sockjs {

// The address of the SockJS WebSocket transport for an endpoint such as "wss://host/sock":
// the endpoint's path followed by a random server number of three digits (000 to 999), a random
// session id of eight characters and "websocket".
QUrl transportUrl(const QUrl &endpoint);

// One frame the SockJS server sends.
struct ServerFrame
{
    enum class Kind { Open, Heartbeat, Messages, Close };
    Kind kind = Kind::Open;
    // The messages of an "a" frame.
    QStringList messages;
    // The code and reason of a "c" frame.
    int closeCode = 0;
    QString closeReason;
};

// Reads "o", "h", "a[...]" and "c[code,reason]"; throws stomp::StompProtocolException for
// anything else (a frame over the STOMP frame bound included).
ServerFrame parseServerFrame(const QString &text);

// The messages of an "a" frame as UTF-8, read by the fast JSON reader without the copies of
// parseServerFrame. None when it leaves the frame to parseServerFrame, which then reads it as
// it always does or refuses it: any other kind of frame, a frame over the bound, and any text
// that the fast reader does not take as an array of strings.
std::optional<QList<QByteArray>> fastMessages(const QString &text);

// What the client sends: a JSON array of strings.
QString encodeClientMessages(const QStringList &messages);

} // namespace vx::sockjs
