#pragma once

#include "utils/exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vx::stomp {

// A frame that breaks the protocol: the connection it came on is closed.
VX_DECLARE_EXCEPTION(StompProtocolException, Exception)

// The bounds a peer's frames must keep.
inline constexpr qsizetype kMaxFrameSize = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxHeaderLineSize = 64 * 1024;

// One STOMP 1.2 frame. Headers keep their order; of a repeated header the first counts.
struct Frame
{
    QByteArray command;
    QList<std::pair<QString, QString>> headers;
    QByteArray body;
    // The frame came in a binary WebSocket message: its body is bytes, not UTF-8 text.
    bool binaryBody = false;

    // The first value of the header, if any.
    std::optional<QString> header(const QString &name) const;
    void setHeader(const QString &name, const QString &value);

    bool operator==(const Frame &other) const = default;
};

// The frame as it travels: command, headers (escaped, except in CONNECT and CONNECTED),
// content-length for a body that is not empty, a blank line, the body and NUL.
QByteArray encode(const Frame &frame);

// Reads frames from a stream of bytes that may arrive in any pieces. Line ends between frames
// are heart-beats. Throws StompProtocolException for a frame that breaks the protocol or the
// bounds; after that the decoder must not be used again.
class Decoder
{
public:
    struct Item
    {
        // None: a heart-beat.
        std::optional<Frame> frame;
    };

    // Everything the bytes complete, in order.
    QList<Item> feed(QByteArrayView bytes);
    // Bytes held for a frame not yet complete.
    qsizetype pending() const { return _buffer.size(); }

private:
    // One item from the front of the buffer, or none when more bytes are needed.
    std::optional<Item> next();

    QByteArray _buffer;
};

} // namespace vx::stomp
