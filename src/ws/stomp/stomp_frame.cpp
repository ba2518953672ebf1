#include "ws/stomp/stomp_frame.h"

namespace vx::stomp {

namespace {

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

QString unescaped(QByteArrayView raw)
{
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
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
    return QString::fromUtf8(out);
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
std::optional<QByteArrayView> lineAt(const QByteArray &buffer, qsizetype from, qsizetype *next)
{
    const qsizetype end = buffer.indexOf('\n', from);
    if (end < 0) {
        if (buffer.size() - from > kMaxHeaderLineSize)
            throw StompProtocolException(QStringLiteral("A header line is too long"));
        return std::nullopt;
    }
    if (end - from > kMaxHeaderLineSize)
        throw StompProtocolException(QStringLiteral("A header line is too long"));
    *next = end + 1;
    qsizetype length = end - from;
    if (length > 0 && buffer[end - 1] == '\r')
        --length;
    return QByteArrayView(buffer.constData() + from, length);
}

} // namespace

std::optional<QString> Frame::header(const QString &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

void Frame::setHeader(const QString &name, const QString &value)
{
    for (auto &[key, existing] : headers) {
        if (key == name) {
            existing = value;
            return;
        }
    }
    headers.append({ name, value });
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
    _buffer.append(bytes.data(), bytes.size());
    QList<Item> items;
    while (std::optional<Item> item = next())
        items.append(std::move(*item));
    return items;
}

std::optional<Decoder::Item> Decoder::next()
{
    if (_buffer.isEmpty())
        return std::nullopt;
    // Line ends between frames are heart-beats.
    if (_buffer.front() == '\n') {
        _buffer.remove(0, 1);
        return Item {};
    }
    if (_buffer.front() == '\r') {
        if (_buffer.size() < 2)
            return std::nullopt;
        if (_buffer[1] != '\n')
            throw StompProtocolException(QStringLiteral("A frame starts with a bare CR"));
        _buffer.remove(0, 2);
        return Item {};
    }

    qsizetype position = 0;
    const std::optional<QByteArrayView> commandLine = lineAt(_buffer, 0, &position);
    if (!commandLine)
        return std::nullopt;
    if (!isCommand(*commandLine))
        throw StompProtocolException(QStringLiteral("A frame has no valid command"));
    Frame frame;
    frame.command = commandLine->toByteArray();
    const bool escape = escapes(frame.command);
    std::optional<qsizetype> contentLength;
    while (true) {
        if (position > kMaxFrameSize)
            throw StompProtocolException(QStringLiteral("A frame is too large"));
        const std::optional<QByteArrayView> line = lineAt(_buffer, position, &position);
        if (!line)
            return std::nullopt;
        if (line->isEmpty())
            break;
        const qsizetype colon = line->indexOf(':');
        if (colon < 0)
            throw StompProtocolException(QStringLiteral("A header has no colon"));
        const QByteArrayView rawName = line->first(colon);
        const QByteArrayView rawValue = line->sliced(colon + 1);
        const QString name = escape ? unescaped(rawName) : QString::fromUtf8(rawName);
        const QString value = escape ? unescaped(rawValue) : QString::fromUtf8(rawValue);
        if (name == QLatin1String("content-length") && !contentLength) {
            bool ok = false;
            const qlonglong length = value.toLongLong(&ok);
            if (!ok || length < 0 || value.startsWith(QLatin1Char('+')))
                throw StompProtocolException(QStringLiteral("A content-length is no count"));
            if (length > kMaxFrameSize)
                throw StompProtocolException(QStringLiteral("A frame is too large"));
            contentLength = qsizetype(length);
        }
        frame.headers.append({ name, value });
    }

    qsizetype end = 0;
    if (contentLength) {
        if (position + *contentLength + 1 > kMaxFrameSize + kMaxHeaderLineSize)
            throw StompProtocolException(QStringLiteral("A frame is too large"));
        if (_buffer.size() < position + *contentLength + 1)
            return std::nullopt;
        if (_buffer[position + *contentLength] != '\0')
            throw StompProtocolException(QStringLiteral("A frame's body does not end in NUL"));
        end = position + *contentLength;
    } else {
        end = _buffer.indexOf('\0', position);
        if (end < 0) {
            if (_buffer.size() > kMaxFrameSize)
                throw StompProtocolException(QStringLiteral("A frame is too large"));
            return std::nullopt;
        }
    }
    frame.body = _buffer.mid(position, end - position);
    _buffer.remove(0, end + 1);
    return Item { std::move(frame) };
}

} // namespace vx::stomp
