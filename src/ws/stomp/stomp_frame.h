#pragma once

#include "utils/exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <initializer_list>
#include <optional>
#include <utility>

namespace vx::stomp {

// A frame that breaks the protocol: the connection it came on is closed.
VX_DECLARE_EXCEPTION(StompProtocolException, Exception)

// The bounds a peer's frames must keep: a whole frame, command to NUL, and one header line.
inline constexpr qsizetype kMaxFrameSize = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxHeaderLineSize = 64 * 1024;

// The headers of a frame in their order. Names and values are kept as their UTF-8 bytes,
// unescaped, in one buffer; texts are made only for the headers asked for.
class FrameHeaders
{
public:
    FrameHeaders() = default;
    FrameHeaders(std::initializer_list<std::pair<QString, QString>> headers);

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    QByteArrayView nameAt(qsizetype i) const;
    QByteArrayView valueAt(qsizetype i) const;
    // The value of the first header of that name.
    std::optional<QByteArrayView> value(QByteArrayView name) const;

    void append(QByteArrayView name, QByteArrayView value);
    void reserve(qsizetype headers, qsizetype bytes);

    // Yields each header as texts.
    class const_iterator
    {
    public:
        using value_type = std::pair<QString, QString>;
        using difference_type = qsizetype;

        const_iterator(const FrameHeaders *headers, qsizetype at)
            : _headers(headers)
            , _at(at)
        {
        }
        value_type operator*() const;
        const_iterator &operator++()
        {
            ++_at;
            return *this;
        }
        bool operator==(const const_iterator &other) const = default;

    private:
        const FrameHeaders *_headers;
        qsizetype _at;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    bool operator==(const FrameHeaders &other) const;

private:
    struct Entry
    {
        qsizetype name;
        qsizetype nameSize;
        qsizetype value;
        qsizetype valueSize;
    };

    // The headers of a server's frames fit in place: a frame's headers cost no allocation.
    QVarLengthArray<char, 256> _bytes;
    QVarLengthArray<Entry, 6> _entries;
};

// One STOMP 1.2 frame. Headers keep their order; of a repeated header the first counts.
struct Frame
{
    QByteArray command;
    FrameHeaders headers;
    QByteArray body;
    // The frame came in a binary WebSocket message: its body is bytes, not UTF-8 text.
    bool binaryBody = false;

    // The first value of the header, if any.
    std::optional<QString> header(const QString &name) const;
    std::optional<QByteArrayView> headerBytes(QByteArrayView name) const
    {
        return headers.value(name);
    }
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

    // Everything the bytes complete, in order. Complete frames are read from the bytes as they
    // are; only the rest of a frame not yet complete is held.
    QList<Item> feed(QByteArrayView bytes);
    // As feed(QByteArrayView); the bytes' own buffer becomes the body of the last frame they
    // complete instead of being copied.
    QList<Item> feed(QByteArray &&bytes);
    // Bytes held for a frame not yet complete.
    qsizetype pending() const { return _buffer.size(); }

private:
    // The body of a frame that `data` holds at `bodyAt`.
    struct Parsed
    {
        Item item;
        qsizetype used = 0;
        qsizetype bodyAt = 0;
        qsizetype bodySize = 0;
    };

    // `owner`: the bytes' buffer, when the last frame's body may take it.
    QList<Item> decode(QByteArrayView bytes, QByteArray *owner);
    // One item from the front of `data`, without its body; none when more bytes are needed.
    static std::optional<Parsed> next(QByteArrayView data);

    QByteArray _buffer;
};

} // namespace vx::stomp
