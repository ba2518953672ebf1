/*
 * Builds SockJS transport addresses and converts between SockJS text frames and the messages they
 * wrap. A reader can try fastMessages() first and hand what it declines to parseServerFrame(),
 * which reads the frame or throws. No state is kept between calls, so a refused frame leaves
 * nothing behind here.
 */
#include "ws/stomp/sockjs.h"

#include "mappers/json_mapper.h"

#include <QRandomGenerator>

namespace vx::sockjs {

namespace {

[[noreturn]] void refuse(const QString &why)
{
    throw stomp::StompProtocolException(QStringLiteral("SockJS: ") + why);
}

Json parsed(const QString &text)
{
    // A JSON error becomes a protocol exception, so callers have one type to catch for a bad
    // frame.
    try {
        return json::parse(text);
    } catch (const Exception &e) {
        refuse(e.message());
    }
}

} // namespace

QUrl transportUrl(const QUrl &endpoint)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QRandomGenerator *random = QRandomGenerator::global();
    QString session;
    // sizeof counts the closing NUL, hence the minus one: 36 characters, and bounded() gives
    // indexes 0 to 35.
    for (int i = 0; i < 8; ++i)
        session += QLatin1Char(alphabet[random->bounded(int(sizeof(alphabet) - 1))]);
    QUrl url = endpoint;
    QString path = endpoint.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // With server number 7 and session "ab12cd34", the path "/sock" becomes
    // "/sock/007/ab12cd34/websocket".
    path += QStringLiteral("%1/%2/websocket")
                .arg(random->bounded(1000), 3, 10, QLatin1Char('0'))
                .arg(session);
    url.setPath(path);
    return url;
}

ServerFrame parseServerFrame(const QString &text)
{
    // The size counts UTF-16 units, not bytes.
    if (text.size() > stomp::kMaxFrameSize)
        refuse(QStringLiteral("a frame is too large"));
    if (text == QLatin1String("o"))
        return { ServerFrame::Kind::Open };
    if (text == QLatin1String("h"))
        return { ServerFrame::Kind::Heartbeat };
    if (text.startsWith(QLatin1Char('a'))) {
        const Json list = parsed(text.mid(1));
        if (!list.is_array())
            refuse(QStringLiteral("an \"a\" frame holds no array"));
        ServerFrame frame { ServerFrame::Kind::Messages };
        for (const Json &entry : list) {
            // One entry of another type refuses the whole frame, so no part of it is delivered.
            if (!entry.is_string())
                refuse(QStringLiteral("an \"a\" frame holds a message that is no text"));
            frame.messages.append(QString::fromStdString(entry.get<std::string>()));
        }
        return frame;
    }
    if (text.startsWith(QLatin1Char('c'))) {
        const Json close = parsed(text.mid(1));
        // The order matters: the elements are indexed only once the array is known to hold two.
        if (!close.is_array() || close.size() != 2 || !close[0].is_number_integer()
            || !close[1].is_string())
            refuse(QStringLiteral("a \"c\" frame is not [code, reason]"));
        ServerFrame frame { ServerFrame::Kind::Close };
        frame.closeCode = int(close[0].get<qint64>());
        frame.closeReason = QString::fromStdString(close[1].get<std::string>());
        return frame;
    }
    refuse(QStringLiteral("an unknown frame"));
}

std::optional<QList<QByteArray>> fastMessages(const QString &text)
{
    if (text.size() > stomp::kMaxFrameSize || !text.startsWith(QLatin1Char('a')))
        return std::nullopt;
    // Must outlive the parse below, which reads through a view into it that skips the leading "a".
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> messages;
    const bool read = json::withParsed(
        std::string_view(utf8.constData() + 1, std::size_t(utf8.size() - 1)),
        [&messages](const json::ParsedValue &list) {
            return json::forEachElement(list, [&messages](const json::ParsedValue &entry) {
                if (entry.kind() != json::ParsedValue::Kind::Text)
                    return false;
                const std::string_view message = entry.text();
                messages.append(QByteArray(message.data(), qsizetype(message.size())));
                return true;
            });
        });
    // Messages gathered before the reader gave up are dropped, so that parseServerFrame() can
    // start over without delivering them twice.
    if (!read)
        return std::nullopt;
    return messages;
}

QString encodeClientMessages(const QStringList &messages)
{
    Json list = Json::array();
    for (const QString &message : messages)
        list.push_back(message.toStdString());
    return json::text(list, JsonTextForm::Compact);
}

} // namespace vx::sockjs
