#pragma once

#include "redux/state/app_state.h"
#include "ui/elements/text_editing.h"

#include <optional>

namespace vx {

// The longest text the composer keeps, in code points.
inline constexpr int kComposerTextLimit = 4096;

// The text cut to `limit` code points at the last grapheme boundary within them (a surrogate
// pair or an emoji sequence is never split), the caret after the kept text; none when the text
// is within the limit.
std::optional<TextEditValue> limitComposerText(const TextEditValue &value,
                                               int limit = kComposerTextLimit);

// The auto-delete entry's title for a time-to-live ("1 hour", "12 hours", "1 day").
QString ttlTitle(qint64 seconds);

// The text of a message as a quote shows it: a localized content in `language`, else English.
QString quotedText(const MessageState &message, const QString &language);

// The metadata of a reply to `message` ("quote", "author", "time", "messageId",
// "quotedMessageType" and, when the message has them, "quotedMediaFiles").
Json quoteMetadata(const std::optional<MessageState> &message, const QString &language);

// Who wrote the answered or edited message: "You:" for the own account, else the contact's
// alias, else the sender id itself; none without a message or a sender.
std::optional<QString> messageAuthorAlias(const std::optional<MessageState> &message,
                                          const UserState &user, const ContactListState &contacts);

// The newest own message that can be edited (not a forward, emoji, sticker or link).
std::optional<MessageState> lastOwnEditableMessage(const MessageList &messages,
                                                   const QString &ownId);

// The reply or edit line's one-line text: "Edit message:" for an edit, the quoted text with
// its line breaks as blanks for a reply.
QString replyOrEditLineText(const MessageState &message, MessageType type, const QString &language);

} // namespace vx
