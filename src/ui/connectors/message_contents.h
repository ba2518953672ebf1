#pragma once

#include "model/model_enums.h"
#include "redux/state/contact_list_state.h"
#include "redux/state/user_state.h"
#include "ui/connectors/message_entries.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vx {

// The content views of the message types that are not text, files, media or voice, as rules
// over a message and its metadata. The views in QML draw what these give.

// The sticker of a sticker message: the JSON of StickerData (both keys) in a non-empty text, else
// the first key (sticker id) and value (pack id) of the metadata "files". None when no sticker id
// is found,
// or when the sticker id or a non-empty pack id is no plain file name (the sticker id names the
// cached file, the pack id goes into a request): such a message shows the sticker error.
struct StickerRef
{
    QString id;
    QString packId;
    bool operator==(const StickerRef &other) const = default;
};
std::optional<StickerRef> retrieveStickerData(const QString &content, const Json &metadata);

// The metadata value under `key` read as a message type: TEXT when it is missing or unknown;
// EMOJI counts as TEXT unless large emoji are on.
MessageType retrieveType(const Json &metadata, const char *key, bool showLargeEmoji);

// The type a forward draws its content as: QUOTE when the metadata has "quote"; with
// "mediaFiles" the type its files give; else "mediaType" read as a type, TEXT when missing.
MessageType forwardedType(const Json &metadata);

// The server id of the forwarded message's author (the metadata "forward" -> "from"), or none.
std::optional<QString> forwardAuthorId(const Json &metadata);

// The forward line: "Forwarded from" and the alias when the author resolves to one, else
// "Forwarded message". `alias` is empty when there is none.
struct ForwardLine
{
    QString prefix;
    QString alias;
    bool operator==(const ForwardLine &other) const = default;
};
ForwardLine forwardLine(const QString &alias);

// The arrow of a call record instead of the usual marks, and the colour it takes.
enum class CallMarkColor {
    LightPrimary,
    Secondary,
    Success,
    Error,
    // Neither successful nor missed: a record without "isSuccessfull".
    Neutral,
};
struct CallMark
{
    QString icon;
    CallMarkColor color = CallMarkColor::Neutral;
    bool operator==(const CallMark &other) const = default;
};
CallMark callMark(bool isMine, std::optional<bool> successful);

// The call type of a record's metadata "callType": AUDIO for "AUDIO", VIDEO for anything else
// (SCREEN_SHARE included).
CallType callTypeOf(const Json &metadata);

// How a service message stands in the list.
struct ServiceLook
{
    // The width of the pill or of the text's box; none: the full row.
    std::optional<double> width;
    double radius = 0;
    // Left and right margin of the band (the narrow layout).
    double sideMargin = 0;
    // A pill in the wide layout starts 50 from the left.
    double leftOffset = 0;
    bool centred = true;
    // The metadata "color" as ARGB, drawn at 40 %.
    std::optional<quint32> color;
    bool operator==(const ServiceLook &other) const = default;
};
ServiceLook serviceLook(const Json &metadata, double availableWidth);

// The box of a sticker: wide ones (ratio above 1) take 0.55 × 0.55 of the width, the others
// are 150 high. `ratio` is width / height; 2 when the file is missing or empty.
struct StickerBox
{
    double width = 0;
    double height = 0;
    bool operator==(const StickerBox &other) const = default;
};
StickerBox stickerBox(double ratio, double availableWidth);

// What a row shows in place of the text bubble: the view ("sticker", "emoji", "call",
// "forward", "linkChannel", "linkContact", "quote", "notice", "ownId"; empty for the views drawn
// elsewhere) and what it needs, as the QML views read it.
QVariantMap contentViewOf(const MessageEntry &entry, const ContactListState &contactList,
                          const UserState &user);

} // namespace vx
