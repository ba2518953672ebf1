/*
 * Carries out the selection's actions on the application: store actions for pinning and deleting,
 * the contact selector for forwarding and sharing, the system clipboard, and optional services for
 * uploads, resends and saving. Each call stands alone and holds nothing but a guarded pointer to
 * the store. Calls whose store or service is absent do nothing or return false. Deletion is the
 * one that continues afterwards, as a coroutine that compares the chats with the request once the
 * action is done.
 */
#include "actions/messages/message_actions.h"
#include "app_context/app_context_holder.h"
#include "format/date_utils.h"
#include "http/base/base_http_client.h"
#include "l10n/s.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"
#include "ui/connectors/contact_selector_connectors.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/message_selection.h"
#include "ui/connectors/save_files_as.h"
#include "utils/clock.h"
#include "ws/processors/message_processor_factory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace vx {

namespace {

// Deletes, then tells the user of the own messages the service would not delete: they stay in
// their chat, as the action removes them only once the service agrees.
QCoro::Task<> deleteAndTell(QPointer<AppStore> store, QList<MessageState> messages)
{
    // The action gets its own copy, as the list is read again after the wait. The coroutine takes
    // its parameters by value because references to the caller's objects could dangle by the time
    // it resumes.
    DeleteMessagesAction action { .messages = messages };
    co_await store->dispatchFuture(std::move(action));
    // The store can be destroyed during the wait, and the QPointer is then null.
    if (!store)
        co_return;
    QStringList kept;
    for (const MessageState &m : messages) {
        const ConversationState *chat = store->state().conversations.find(m.chatId);
        // A message without text adds an empty string, so it still counts and the toast appears.
        // Longer texts are cut to 30 characters.
        if (chat && indexOfMessage(chat->messages, m.id) >= 0)
            kept << m.content.value_or(QString()).left(30);
    }
    if (!kept.isEmpty())
        store->showToast(S::deleteLocallyFailed(kept.join(QStringLiteral(", "))));
}

class DispatchingSelectionActions : public MessageSelectionActions
{
public:
    explicit DispatchingSelectionActions(AppStore *store)
        : _store(store)
    {
    }

    void togglePin(QList<MessageState> messages) override
    {
        if (_store)
            _store->dispatch(TogglePinMessagesAction { .messages = messages });
    }
    void deleteMessages(QList<MessageState> messages) override
    {
        // The task is not awaited: the caller goes on while the request may still be running, and
        // deleteAndTell() reports the outcome itself.
        if (_store)
            deleteAndTell(_store, messages);
    }
    void forward(QList<MessageState> messages) override
    {
        if (!_store)
            return;
        ContactSelectorConnector::Params params;
        params.kind = ContactSelectorConnector::Kind::Forward;
        params.messages = messages;
        openContactSelector(_store, std::move(params));
    }
    void share(QString text) override
    {
        if (!_store)
            return;
        ContactSelectorConnector::Params params;
        params.kind = ContactSelectorConnector::Kind::Share;
        params.text = text;
        openContactSelector(_store, std::move(params));
    }
    void copyToClipboard(QString text) override
    {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }
    bool stopUploading(MessageState message) override
    {
        const auto client = optionalService<BaseHttpClient>();
        // value() returns a new object, and binding it to a const reference keeps it alive to the
        // end of the method.
        const Json &uploading = message.decodedMetadata().value("uploading", Json::object());
        if (!client || !uploading.is_object())
            return false;
        QStringList paths;
        // The keys of "uploading" serve as the file paths; the entries behind them are not read.
        for (const auto &[path, entry] : uploading.items())
            paths << QString::fromStdString(path);
        // With no paths the client is not asked and the result is false, upon which
        // cancelSending() deletes the message.
        return !paths.isEmpty() && client->stopUploading(paths);
    }
    void cancelResend(MessageState message) override
    {
        if (const auto processors = optionalService<MessageProcessorFactory>())
            processors->cancelMessageResendTask(message.id);
    }
    void saveAs(MessageState message) override
    {
        // The voice note's file: the recording this device sent, else the cached copy.
        MessageMediaContent media;
        media.setMine(_store && message.sender == _store->state().user.serverId);
        media.setMetadata(message.metadata.value_or(QString()));
        const QString source = media.voicePath();
        const auto context = optionalService<AppContextHolder>();
        if (source.isEmpty() || !context)
            return;
        // The suggested name is built from the creation date, or from the current time when the
        // message has none.
        showSaveAsDialog(source,
                         fileNameFromDate(message.createDate.value_or(Clock::instance().now())),
                         context->systemPaths().downloadsPath);
    }

    void showToast(QString text) override
    {
        if (_store)
            _store->showToast(text);
    }

private:
    // Not owned. It turns null when the store is destroyed, so this object may outlive the store.
    QPointer<AppStore> _store;
};

} // namespace

std::shared_ptr<MessageSelectionActions> dispatchingSelectionActions(AppStore *store)
{
    return std::make_shared<DispatchingSelectionActions>(store);
}

} // namespace vx
