#pragma once

#include "redux/state/contact_list_state.h"
#include "redux/state/message_state.h"

#include <QString>

#include <optional>

namespace vx {

// What a desktop notification of an incoming message shows.
struct ToastContent
{
    QString id;
    QString chatId;
    QString title;
    // None: the notification has a title only.
    std::optional<QString> body;
    // A picture file.
    QString image;
    bool operator==(const ToastContent &) const = default;
};

struct ToastInput
{
    MessageState message;
    // The message's text in the user's language.
    QString text;
    // The localized mark of the message's type followed by a space, or empty.
    QString mark;
    const ContactListState *contacts = nullptr;
    // "hidePushAuthor" and "hidePushContent"; both count as on while the app is locked.
    bool hideAuthor = false;
    bool hideContent = false;
    QString avatarsPath;
    // The picture where the author is hidden or unknown.
    QString appIcon;
    QString newMessage;
    QString justWroteInChat;
};

// The longest body text shown whole; a longer one is cut there and ends with "...".
inline constexpr qsizetype kToastTextLimit = 200;

// The mark followed by the text (the mark alone for a sticker), cut at the limit.
QString toastBodyText(const QString &mark, const QString &text,
                      std::optional<MessageType> actualType);
// The picture of a contact: its avatar file by the info's "avatarId" in the avatars directory;
// empty without an avatar id.
QString avatarPicture(const ContactState &contact, const QString &avatarsPath);
ToastContent buildToast(const ToastInput &input);

} // namespace vx
