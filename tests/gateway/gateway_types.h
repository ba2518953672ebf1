#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace vx::gateway {

using Json = nlohmann::ordered_json;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body.
struct FormPart
{
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

// A request as the gateway saw it.
struct GatewayRequest
{
    QByteArray method;
    // As sent, still percent-encoded.
    QByteArray rawPath;
    // Decoded, one entry per segment ("api", "server", "file", "a/b").
    QStringList segments;
    Headers headers;
    QByteArray body;
    // Values of the route's {placeholders}.
    QHash<QString, QString> params;
    // The account of a valid access token, for authenticated routes.
    QString serverId;

    // The decoded path: "/" joined segments.
    QString path() const;
    // The first header of that name, compared without case.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The body as JSON; throws on invalid JSON.
    Json json() const;
    // The body as multipart/form-data; empty when it is none.
    QList<FormPart> parts() const;
    // The first part of that name.
    std::optional<FormPart> part(const QString &name) const;
};

// What the gateway answers.
struct GatewayReply
{
    int status = 200;
    Headers headers;
    QByteArray body;
    // Sent with chunked transfer encoding, so the client learns no length.
    bool chunked = false;

    // The envelope of a success: {"status": 200, "entity": {"meta": {"status": "OK"}, "data"}}.
    static GatewayReply ok(Json data = nullptr);
    // A logical error with HTTP 200, as the real gateway sends them.
    static GatewayReply error(qint64 code, const QString &message = {}, Json data = nullptr);
    // Any HTTP status with a body.
    static GatewayReply http(int status, QByteArray body = {},
                             QByteArray contentType = "application/json");
    // A file: "content-disposition" with the name, the bytes.
    static GatewayReply file(const QString &name, QByteArray bytes, bool withLength = true);
};

using Handler = std::function<GatewayReply(const GatewayRequest &)>;

// What a test makes the gateway do with a matching request instead of answering it.
struct Fault
{
    enum class Kind {
        Status, // answer `reply` (any HTTP status or envelope)
        Drop, // close the connection without answering
        Hang, // never answer
        Delay, // answer normally after `delay` on vx::Clock
        Truncate, // announce the whole body, send half of it, close
    };
    Kind kind = Kind::Status;
    GatewayReply reply;
    std::chrono::milliseconds delay { 0 };

    static Fault status(int httpStatus);
    static Fault answer(GatewayReply reply);
    static Fault logical(qint64 code, const QString &message = {}, Json data = nullptr);
    static Fault drop() { return Fault { Kind::Drop }; }
    static Fault hang() { return Fault { Kind::Hang }; }
    static Fault delayed(std::chrono::milliseconds by) { return Fault { Kind::Delay, {}, by }; }
    static Fault truncate() { return Fault { Kind::Truncate }; }
};

// Readers of request bodies, lenient as a handler wants them.
// The text under `key` of an object, or `fallback` when it is absent or no text.
QString textOf(const Json &object, const char *key, QString fallback = {});
// The text under `key`; throws std::invalid_argument when it is absent or no text.
QString requiredText(const Json &object, const char *key);
// The texts of a JSON list (other entries skipped); empty for anything but a list.
QStringList textsOf(const Json &list);
// A JSON list of texts.
Json jsonTexts(const QStringList &texts);
// The body as a JSON object; none when it is no valid JSON or no object.
std::optional<Json> objectOf(const QByteArray &body);
// The body of a request whose body is a bare text (an id), without surrounding quotes.
QString bareText(const QByteArray &body);

// Parses a multipart/form-data body; `contentType` carries the boundary.
QList<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace vx::gateway
