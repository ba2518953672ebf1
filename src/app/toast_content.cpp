#include "app/toast_content.h"

#include <QDir>

namespace vx {

QString toastBodyText(const QString &mark, const QString &text,
                      std::optional<MessageType> actualType)
{
    QString body = actualType == MessageType::STICKER ? mark : mark + text;
    if (body.size() >= kToastTextLimit)
        body = body.left(kToastTextLimit) + QStringLiteral("...");
    return body;
}

QString avatarPicture(const ContactState &contact, const QString &avatarsPath)
{
    const Json avatarId = contact.getInfoOrDefault("avatarId");
    const QString id
        = avatarId.is_string() ? QString::fromStdString(avatarId.get<std::string>()) : QString();
    // Without an avatar id there is no file to name.
    return id.isEmpty() ? QString() : QDir(avatarsPath).filePath(id + QStringLiteral(".jpg"));
}

ToastContent buildToast(const ToastInput &input)
{
    const MessageState &message = input.message;
    const QString bodyText = toastBodyText(input.mark, input.text, message.actualType());
    std::optional<ContactRef> chat;
    if (input.contacts)
        chat = input.contacts->findById(message.chatId);

    ToastContent toast;
    toast.id = message.id;
    toast.chatId = message.chatId;
    toast.title = input.hideAuthor || !chat ? input.newMessage : (*chat)->alias;
    const auto pictureOf = [&input](const ContactState &contact) {
        const QString picture = avatarPicture(contact, input.avatarsPath);
        return picture.isEmpty() ? input.appIcon : picture;
    };
    toast.image = !chat || input.hideAuthor ? input.appIcon : pictureOf(**chat);
    if (!chat || (*chat)->type != ContactType::GROUP) {
        if (!input.hideContent)
            toast.body = bodyText;
        else if (!input.hideAuthor)
            toast.body = input.newMessage;
        return toast;
    }
    // A group: the member who wrote it, from the persons and invitations.
    std::optional<ContactRef> sender;
    for (const ContactRef &c : input.contacts->contacts) {
        if (message.sender && c->serverId == *message.sender) {
            sender = c;
            break;
        }
    }
    toast.image = input.hideAuthor || !sender ? input.appIcon : pictureOf(**sender);
    // A sender the list does not know is not named: the body is as with the author hidden.
    const bool named = !input.hideAuthor && sender;
    const QString wrote
        = named ? (*sender)->alias + QLatin1Char(' ') + input.justWroteInChat : QString();
    if (named && !input.hideContent)
        toast.body = wrote + QLatin1Char('\n') + bodyText;
    else if (named)
        toast.body = wrote;
    else if (!input.hideContent)
        toast.body = bodyText;
    return toast;
}

} // namespace vx
