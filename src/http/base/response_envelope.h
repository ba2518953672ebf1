#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

namespace vx::envelope {

// The gateway's answer:
//   {"status": <logical code>, "entity": {"meta": {"status": "OK" | ..., "message": <reason>},
//    "data": <payload>}}

// Decodes a body as one JSON value through json::parseUntrusted: the bytes must be valid UTF-8,
// an unpaired surrogate escape reads as U+FFFD, nesting deeper than json::kMaxJsonDepth is
// refused. Throws FormatException.
nlohmann::ordered_json parse(const QByteArray &body);

// "entity"."meta"."status" is "OK".
bool isOk(const nlohmann::ordered_json &body);
// "Logical response code: <status> - <meta message, or "unknown reason">".
QString errorMessage(const nlohmann::ordered_json &body);
// The top-level "status"; throws TypeError when it is no integer.
qint64 code(const nlohmann::ordered_json &body);
// "entity"."data"; null when absent.
nlohmann::ordered_json data(const nlohmann::ordered_json &body);
// The same, taken out of a body that is no longer needed (no copy of a long payload).
nlohmann::ordered_json data(nlohmann::ordered_json &&body);

// An envelope, as the gateway writes it (the test gateway uses these).
nlohmann::ordered_json ok(nlohmann::ordered_json data, qint64 code = 200);
nlohmann::ordered_json error(qint64 code, const QString &message,
                             nlohmann::ordered_json data = nullptr);

} // namespace vx::envelope
