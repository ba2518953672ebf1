/*
 * Applies edits and deletions to messages that are already stored. Each processor hands its event
 * to one of two shared routines with two flags, group and quiet, in that order. The routine finds
 * the chat, works out who asked for the change and compares both with the stored rows, so only
 * matching rows are touched. A live edit changes the redux state as well as the row, a quiet one
 * just the row. Refused events reach commitProcessing like applied ones, and as the last step,
 * since it takes the message by move; an exception leaves before it.
 */
#include "ws/processors/edit_delete_processors.h"

#include "format/text_utils.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "system/logger.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx {

namespace {

// Metadata that is no object, a missing key and a value that is no string all give nullopt. The
// type is tested first because get<std::string> throws on other types.
std::optional<QString> metadataText(const ServerMessage &message, const char *key)
{
    if (!message.metadata.is_object())
        return std::nullopt;
    const auto found = message.metadata.find(key);
    if (found == message.metadata.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The ids a deletion names; a content that is no list of ids is an error.
QStringList deletedIds(const ServerMessage &message)
{
    if (!message.content)
        throw std::invalid_argument("A deletion without content");
    const Json list = Json::parse(message.content->toStdString());
    if (!list.is_array())
        throw std::invalid_argument("A deletion whose content is no list");
    QStringList ids;
    // Elements that are no strings are passed over: ["a", 5, "b"] gives a and b. An empty array
    // gives an empty list and does not throw.
    for (const Json &id : list) {
        if (id.is_string())
            ids.append(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

} // namespace

// With own user u1 and partner u2, an own change (sender u1, receiver u2) and one from u2 both
// lead to chat u2. On nullopt the callers commit the event and change nothing.
std::optional<ContactState> MessageChangeProcessor::chatOf(const ServerMessage &message,
                                                           bool group) const
{
    const QString chatId = !group && isOwn(message) ? message.receiver : message.sender;
    std::optional<ContactState> contact = contactOf(chatId);
    if (!contact)
        return std::nullopt;
    // A group left (archived) or only invited to takes no changes; a person change never
    // reaches a group.
    if (group ? contact->type != ContactType::GROUP : contact->isGroupExtended())
        return std::nullopt;
    return contact;
}

// The sender of a group event is the group itself, so the person behind it can only come from the
// metadata.
std::optional<QString> MessageChangeProcessor::authorOf(const ServerMessage &message,
                                                        bool group) const
{
    if (group)
        return metadataText(message, "sender");
    return isOwn(message) ? userServerId() : message.sender;
}

bool MessageChangeProcessor::mayActIn(const ContactState &group, const QString &actor) const
{
    // The own user passes without a look at the list; chatOf has already refused a contact whose
    // type is not GROUP.
    if (actor == userServerId())
        return true;
    const Json members = group.getInfoOrDefault("members");
    // Without a member list there is nothing to hold the actor against.
    return !members.is_array() || isListedIn(members, actor);
}

QCoro::Task<> MessageChangeProcessor::applyEdit(ServerMessage message, bool group, bool quiet)
{
    const std::optional<ContactState> contact = chatOf(message, group);
    const std::optional<QString> id = metadataText(message, "id");
    if (!contact || !id || !message.content) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const std::optional<QString> author = authorOf(message, group);
    // The stored row is needed before any change, because chat and author are checked against it.
    // An edit of a message that is not stored is committed without a log line.
    std::optional<MessageDO> row = co_await _messageDAO.findById(*id);
    if (!row) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    const bool ofChat = row->chatId == contact->serverId;
    // In a group both tests must hold. With members [u1, u2], an edit naming u1 passes for a row
    // u1 wrote and fails for a row of u2; one naming u3 fails even for a row of u3, unless u3 is
    // the own user.
    const bool byAuthor
        = author && row->sender == *author && (!group || mayActIn(*contact, *author));
    if (!ofChat || !byAuthor) {
        _services.logger->w(
            QStringLiteral("Edit ") + message.id + QStringLiteral(" of message ") + *id
            + QStringLiteral(" by ") + author.value_or(QStringLiteral("none"))
            + (ofChat ? QStringLiteral(", not its author") : QStringLiteral(", of another chat"))
            + QStringLiteral("; dropped"));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    row->isEdited = true;
    row->content = message.content;
    // Only an edit whose client-version passes the test is decrypted with the chat's key. Without
    // that entry the content stays as delivered and the type is left alone.
    const std::optional<QString> version = metadataText(message, "client-version");
    if (version && isVersionAbove(*version, QStringLiteral("3.1.0"))) {
        const Json key = contact->getOptionsOrDefault("key");
        const QString keyText
            = key.is_string() ? QString::fromStdString(key.get<std::string>()) : QString();
        row->content = VantreluxCryptoUtils::decryptMessage(*row->content, keyText);
        // The type follows the new text: one emoji shows large, anything else as text.
        if (row->type == MessageType::TEXT && isSingleEmoji(*row->content))
            row->type = MessageType::EMOJI;
        else if (row->type == MessageType::EMOJI && !isSingleEmoji(*row->content))
            row->type = MessageType::TEXT;
    }
    if (quiet)
        co_await _messageDAO.update(*row);
    else
        co_await commonEditMessageLogic(*row, *contact);
    co_await commitProcessing(std::move(message));
}

// Row and contact come by value, so that they live in the coroutine's own frame across its
// suspension.
QCoro::Task<> MessageChangeProcessor::commonEditMessageLogic(MessageDO row, ContactState contact)
{
    _services.store->dispatch(EditMessageReducer(
        { .chatId = row.chatId, .messageId = row.id, .content = row.content.value_or(QString()) }));
    // The contact holds its last message apart from the conversation, so an edit of exactly that
    // message has to replace this copy too.
    if (contact.hasLastMessageId() && *contact.lastMsg->id == row.id)
        _services.store->dispatch(UpdateLastMsgReducer(
            { .chatId = row.chatId, .lastMsg = LastMessageState::fromModel(row) }));
    co_await _messageDAO.update(row);
}

QCoro::Task<> MessageChangeProcessor::applyDeletion(ServerMessage message, bool group, bool quiet)
{
    const std::optional<ContactState> contact = chatOf(message, group);
    if (!contact) {
        co_await commitProcessing(std::move(message));
        co_return;
    }
    // Parsed after the chat check: a malformed list for a chat that takes no changes is simply
    // committed, while for an accepted chat it throws.
    const QStringList ids = deletedIds(message);
    const std::optional<QString> author = authorOf(message, group);
    if (!author || (group && !mayActIn(*contact, *author))) {
        _services.logger->w(QStringLiteral("Deletion ") + message.id
                            + (author ? QStringLiteral(" by ") + *author
                                       + QStringLiteral(", no member of the group; dropped")
                                      : QStringLiteral(" names no sender; dropped")));
        co_await commitProcessing(std::move(message));
        co_return;
    }
    QStringList kept;
    int ofOtherChats = 0;
    int ofOthers = 0;
    const std::vector<MessageDO> rows = co_await _messageDAO.getByIds(ids);
    // Five ids with four stored rows, one of another chat and one by another sender, leave two in
    // kept and give two log lines with a count of 1; the id without a row is counted nowhere. A
    // row that fails both tests counts as one of another chat.
    for (const MessageDO &row : rows) {
        if (row.chatId != contact->serverId)
            ++ofOtherChats;
        else if (row.sender != *author)
            ++ofOthers;
        else
            kept.append(row.id);
    }
    const auto logDropped = [&](int count, const char *whose) {
        if (count > 0)
            _services.logger->w(QStringLiteral("Deletion ") + message.id + QStringLiteral(" by ")
                                + *author + QStringLiteral(" names ") + QString::number(count)
                                + QStringLiteral(" messages ") + QLatin1String(whose)
                                + QStringLiteral("; dropped"));
    };
    logDropped(ofOtherChats, "of other chats");
    logDropped(ofOthers, "of other senders");
    if (!kept.isEmpty()) {
        if (quiet && !group)
            co_await _messageDAO.deleteList(kept);
        else
            co_await commonDeleteMessageLogic(contact->serverId, kept);
    }
    co_await commitProcessing(std::move(message));
}

QCoro::Task<> EditMessageProcessor::processOwn(ServerMessage message)
{
    co_await applyEdit(std::move(message), false, false);
}

QCoro::Task<> EditMessageProcessor::processForeign(ServerMessage message)
{
    co_await applyEdit(std::move(message), false, false);
}

QCoro::Task<> EditMessageProcessor::processOwnSilent(ServerMessage message)
{
    co_await applyEdit(std::move(message), false, true);
}

QCoro::Task<> EditMessageProcessor::processForeignSilent(ServerMessage message)
{
    co_await applyEdit(std::move(message), false, true);
}

// Own and foreign events take the same route, because with group set neither chatOf nor authorOf
// asks isOwn.
QCoro::Task<> EditChatMessageProcessor::processOwn(ServerMessage message)
{
    co_await applyEdit(std::move(message), true, false);
}

QCoro::Task<> EditChatMessageProcessor::processForeign(ServerMessage message)
{
    co_await applyEdit(std::move(message), true, false);
}

QCoro::Task<> EditChatMessageProcessor::processOwnSilent(ServerMessage message)
{
    co_await applyEdit(std::move(message), true, true);
}

QCoro::Task<> EditChatMessageProcessor::processForeignSilent(ServerMessage message)
{
    co_await applyEdit(std::move(message), true, true);
}

QCoro::Task<> DeleteMessageProcessor::processOwn(ServerMessage message)
{
    co_await applyDeletion(std::move(message), false, false);
}

QCoro::Task<> DeleteMessageProcessor::processForeign(ServerMessage message)
{
    co_await applyDeletion(std::move(message), false, false);
}

QCoro::Task<> DeleteMessageProcessor::processOwnSilent(ServerMessage message)
{
    co_await applyDeletion(std::move(message), false, true);
}

QCoro::Task<> DeleteMessageProcessor::processForeignSilent(ServerMessage message)
{
    co_await applyDeletion(std::move(message), false, true);
}

QCoro::Task<> DeleteChatMessageProcessor::processOwn(ServerMessage message)
{
    co_await applyDeletion(std::move(message), true, false);
}

QCoro::Task<> DeleteChatMessageProcessor::processForeign(ServerMessage message)
{
    co_await applyDeletion(std::move(message), true, false);
}

} // namespace vx
