#include "ws/stomp/stomp_frame.h"

#include <algorithm>
#include <cstring>

namespace vx::stomp {

namespace {

// The first `c` in `data` from `from` on, or -1. memchr straight: QByteArrayView::indexOf(char)
// goes through the general substring search, several times per header line.
qsizetype find(QByteArrayView data, char c, qsizetype from = 0)
{
    if (from >= data.size())
        return -1;
    const void *at = std::memchr(data.data() + from, c, std::size_t(data.size() - from));
    return at ? static_cast<const char *>(at) - data.data() : -1;
}

bool has(QByteArrayView data, char c)
{
    return find(data, c) >= 0;
}

// CONNECT and CONNECTED carry their headers as they are, for peers of older versions.
bool escapes(QByteArrayView command)
{
    return command != "CONNECT" && command != "CONNECTED";
}

QByteArray escaped(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case ':':
            out += "\\c";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Appends the header text with its escapes undone.
void appendUnescaped(QByteArray &out, QByteArrayView raw)
{
    if (!has(raw, '\\')) {
        out.append(raw);
        return;
    }
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= raw.size())
            throw StompProtocolException(QStringLiteral("A header ends in a lone backslash"));
        switch (raw[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'c':
            out += ':';
            break;
        default:
            throw StompProtocolException(QStringLiteral("A header holds an undefined escape"));
        }
    }
}

// A frame, from its command to its NUL, of `bytes` so far: throws when that passes the bound,
// however the frame arrived.
void checkFrameSize(qsizetype bytes)
{
    if (bytes > kMaxFrameSize)
        throw StompProtocolException(QStringLiteral("A frame is too large"));
}

// The count a content-length header holds; throws for one that is no count or over the bound.
qsizetype contentLengthOf(QByteArrayView value)
{
    qlonglong length = -1;
    bool digits = !value.isEmpty() && value.size() < 19;
    for (char c : value)
        digits = digits && c >= '0' && c <= '9';
    if (digits) {
        length = 0;
        for (char c : value)
            length = length * 10 + (c - '0');
    } else {
        // Anything but plain digits reads as the text's own number rules read it.
        const QString text = QString::fromUtf8(value);
        bool ok = false;
        length = text.toLongLong(&ok);
        if (!ok || length < 0 || text.startsWith(QLatin1Char('+')))
            throw StompProtocolException(QStringLiteral("A content-length is no count"));
    }
    if (length > kMaxFrameSize)
        throw StompProtocolException(QStringLiteral("A frame is too large"));
    return qsizetype(length);
}

// The command as a shared copy when it is one a server sends, so that a frame of those makes no
// copy of its own.
QByteArray commandOf(QByteArrayView line)
{
    static const QByteArray known[]
        = { QByteArrayLiteral("MESSAGE"), QByteArrayLiteral("CONNECTED"),
            QByteArrayLiteral("RECEIPT"), QByteArrayLiteral("ERROR") };
    for (const QByteArray &command : known) {
        if (line == command)
            return command;
    }
    return line.toByteArray();
}

bool isCommand(QByteArrayView line)
{
    if (line.isEmpty())
        return false;
    for (char c : line) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

// The line that starts at `from`, without its end; none when no line end is there yet.
std::optional<QByteArrayView> lineAt(QByteArrayView data, qsizetype from, qsizetype *next)
{
    const qsizetype end = find(data, '\n', from);
    if (end < 0) {
        if (data.size() - from > kMaxHeaderLineSize)
            throw StompProtocolException(QStringLiteral("A header line is too long"));
        return std::nullopt;
    }
    if (end - from > kMaxHeaderLineSize)
        throw StompProtocolException(QStringLiteral("A header line is too long"));
    *next = end + 1;
    qsizetype length = end - from;
    if (length > 0 && data[end - 1] == '\r')
        --length;
    return data.sliced(from, length);
}

} // namespace

FrameHeaders::FrameHeaders(std::initializer_list<std::pair<QString, QString>> headers)
{
    for (const auto &[name, value] : headers)
        append(name.toUtf8(), value.toUtf8());
}

QByteArrayView FrameHeaders::nameAt(qsizetype i) const
{
    const Entry &entry = _entries[i];
    return QByteArrayView(_bytes.constData() + entry.name, entry.nameSize);
}

QByteArrayView FrameHeaders::valueAt(qsizetype i) const
{
    const Entry &entry = _entries[i];
    return QByteArrayView(_bytes.constData() + entry.value, entry.valueSize);
}

std::optional<QByteArrayView> FrameHeaders::value(QByteArrayView name) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        if (nameAt(i) == name)
            return valueAt(i);
    }
    return std::nullopt;
}

void FrameHeaders::append(QByteArrayView name, QByteArrayView value)
{
    // Written in place: within the room in place nothing is allocated. Beyond it the room
    // doubles (a resize alone would grow it to the exact size on every header).
    const qsizetype at = _bytes.size();
    const qsizetype size = at + name.size() + value.size();
    if (size > _bytes.capacity())
        _bytes.reserve(std::max(size, 2 * _bytes.capacity()));
    _bytes.resize(size);
    char *out = _bytes.data() + at;
    if (!name.isEmpty())
        std::memcpy(out, name.data(), std::size_t(name.size()));
    if (!value.isEmpty())
        std::memcpy(out + name.size(), value.data(), std::size_t(value.size()));
    _entries.append({ at, name.size(), at + name.size(), value.size() });
}

void FrameHeaders::reserve(qsizetype headers, qsizetype bytes)
{
    _entries.reserve(headers);
    _bytes.reserve(bytes);
}

FrameHeaders::const_iterator::value_type FrameHeaders::const_iterator::operator*() const
{
    return { QString::fromUtf8(_headers->nameAt(_at)), QString::fromUtf8(_headers->valueAt(_at)) };
}

bool FrameHeaders::operator==(const FrameHeaders &other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i) {
        if (nameAt(i) != other.nameAt(i) || valueAt(i) != other.valueAt(i))
            return false;
    }
    return true;
}

std::optional<QString> Frame::header(const QString &name) const
{
    const std::optional<QByteArrayView> value = headers.value(name.toUtf8());
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

void Frame::setHeader(const QString &name, const QString &value)
{
    const QByteArray key = name.toUtf8();
    if (!headers.value(key)) {
        headers.append(key, value.toUtf8());
        return;
    }
    // The first of that name takes the value; the others stay as they are.
    FrameHeaders changed;
    bool replaced = false;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const bool first = !replaced && headers.nameAt(i) == key;
        changed.append(headers.nameAt(i),
                       first ? QByteArrayView(value.toUtf8()) : headers.valueAt(i));
        replaced = replaced || first;
    }
    headers = std::move(changed);
}

QByteArray encode(const Frame &frame)
{
    const bool escape = escapes(frame.command);
    QByteArray out = frame.command;
    out += '\n';
    bool hasLength = false;
    for (const auto &[name, value] : frame.headers) {
        hasLength = hasLength || name == QLatin1String("content-length");
        out += escape ? escaped(name) : name.toUtf8();
        out += ':';
        out += escape ? escaped(value) : value.toUtf8();
        out += '\n';
    }
    if (!hasLength && !frame.body.isEmpty())
        out += "content-length:" + QByteArray::number(frame.body.size()) + '\n';
    out += '\n';
    out += frame.body;
    out += '\0';
    return out;
}

QList<Decoder::Item> Decoder::feed(QByteArrayView bytes)
{
    return decode(bytes, nullptr);
}

QList<Decoder::Item> Decoder::feed(QByteArray &&bytes)
{
    return decode(bytes, _buffer.isEmpty() ? &bytes : nullptr);
}

QList<Decoder::Item> Decoder::decode(QByteArrayView bytes, QByteArray *owner)
{
    // Whole frames are read from the bytes given; only a held rest is joined with them first.
    const bool held = !_buffer.isEmpty();
    if (held)
        _buffer.append(bytes);
    const QByteArrayView data = held ? QByteArrayView(_buffer) : bytes;
    QList<Item> items;
    qsizetype at = 0;
    // The last frame's body, taken from the owner's buffer once nothing else is read from it.
    qsizetype adopter = -1;
    qsizetype adoptedAt = 0;
    qsizetype adoptedSize = 0;
    while (at < data.size()) {
        std::optional<Parsed> parsed = next(data.sliced(at));
        if (!parsed)
            break;
        if (parsed->item.frame) {
            if (adopter >= 0)
                items[adopter].frame->body = data.sliced(adoptedAt, adoptedSize).toByteArray();
            adopter = -1;
            if (owner && parsed->bodySize > 0) {
                adopter = items.size();
                adoptedAt = at + parsed->bodyAt;
                adoptedSize = parsed->bodySize;
            } else {
                parsed->item.frame->body
                    = data.sliced(at + parsed->bodyAt, parsed->bodySize).toByteArray();
            }
        }
        items.append(std::move(parsed->item));
        at += parsed->used;
    }
    if (held)
        _buffer.remove(0, at);
    else if (at < data.size())
        _buffer = data.sliced(at).toByteArray();
    if (adopter >= 0) {
        // Dropping the front of a buffer no one shares moves its start: nothing is copied.
        QByteArray &body = items[adopter].frame->body;
        body = std::move(*owner);
        body.remove(0, adoptedAt);
        body.truncate(adoptedSize);
    }
    return items;
}

std::optional<Decoder::Parsed> Decoder::next(QByteArrayView data)
{
    // Line ends between frames are heart-beats.
    if (data.front() == '\n')
        return Parsed { .used = 1 };
    if (data.front() == '\r') {
        if (data.size() < 2)
            return std::nullopt;
        if (data[1] != '\n')
            throw StompProtocolException(QStringLiteral("A frame starts with a bare CR"));
        return Parsed { .used = 2 };
    }

    qsizetype position = 0;
    const std::optional<QByteArrayView> commandLine = lineAt(data, 0, &position);
    if (!commandLine)
        return std::nullopt;
    if (!isCommand(*commandLine))
        throw StompProtocolException(QStringLiteral("A frame has no valid command"));
    const bool escape = escapes(*commandLine);
    Frame frame;
    std::optional<qsizetype> contentLength;
    while (true) {
        checkFrameSize(position);
        const std::optional<QByteArrayView> line = lineAt(data, position, &position);
        if (!line)
            return std::nullopt;
        if (line->isEmpty())
            break;
        const qsizetype colon = find(*line, ':');
        if (colon < 0)
            throw StompProtocolException(QStringLiteral("A header has no colon"));
        const QByteArrayView rawName = line->first(colon);
        const QByteArrayView rawValue = line->sliced(colon + 1);
        QByteArray unescapedName;
        QByteArray unescapedValue;
        QByteArrayView name = rawName;
        QByteArrayView value = rawValue;
        if (escape && has(rawName, '\\')) {
            appendUnescaped(unescapedName, rawName);
            name = unescapedName;
        }
        if (escape && has(rawValue, '\\')) {
            appendUnescaped(unescapedValue, rawValue);
            value = unescapedValue;
        }
        if (name == "content-length" && !contentLength)
            contentLength = contentLengthOf(value);
        frame.headers.append(name, value);
    }

    qsizetype end = 0;
    if (contentLength) {
        checkFrameSize(position + *contentLength + 1);
        if (data.size() < position + *contentLength + 1)
            return std::nullopt;
        if (data[position + *contentLength] != '\0')
            throw StompProtocolException(QStringLiteral("A frame's body does not end in NUL"));
        end = position + *contentLength;
    } else {
        end = find(data, '\0', position);
        // What is held so far, or the whole frame once its NUL is in.
        checkFrameSize(end < 0 ? data.size() : end + 1);
        if (end < 0)
            return std::nullopt;
    }
    frame.command = commandOf(*commandLine);
    return Parsed { .item = { std::move(frame) },
                    .used = end + 1,
                    .bodyAt = position,
                    .bodySize = end - position };
}

} // namespace vx::stomp
