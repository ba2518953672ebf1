#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace vx {

// A telephone-event format (RFC 4733) of a media section: its payload type and clock.
struct TelephoneEventFormat
{
    int payloadType = 0;
    int clockRate = 0;
    bool operator==(const TelephoneEventFormat &) const = default;
};

// The clocks events are offered at: the Opus clock of the audio first, then the narrow-band one
// that telephone gateways take.
inline constexpr int kTelephoneEventRates[] = { 48000, 8000 };

// The offer with a telephone-event format at each offered clock added to every audio section
// that sends, on payload types that no section uses yet. Sections that already name one are
// left alone.
QString withTelephoneEvents(const QString &sdp);

// The telephone-event format that section `mline` of a remote description takes first (in the
// order of its formats), of the clocks offered; none when it takes none, is rejected, or does
// not receive (sendonly, inactive).
std::optional<TelephoneEventFormat> telephoneEventOf(const QString &sdp, int mline);

// The event code of a key: "0"-"9" are 0-9, "*" 10, "#" 11, "A"-"D" 12-15; none for others.
std::optional<int> telephoneEventCode(QChar key);
// The key of an event code 0-15; a null character for others.
QChar telephoneEventKey(int code);

} // namespace vx
