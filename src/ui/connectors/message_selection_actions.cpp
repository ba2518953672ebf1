#include "actions/messages/message_actions.h"
#include "http/base/base_http_client.h"
#include "redux/store.h"
#include "services/services.h"
#include "system/logger.h"
#include "ui/connectors/contact_selector_connectors.h"
#include "ui/connectors/message_selection.h"
#include "ws/processors/message_processor_factory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace vx {

namespace {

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
        if (_store)
            _store->dispatch(DeleteMessagesAction { .messages = messages });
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
        const Json &uploading = message.decodedMetadata().value("uploading", Json::object());
        if (!client || !uploading.is_object())
            return false;
        QStringList paths;
        for (const auto &[path, entry] : uploading.items())
            paths << QString::fromStdString(path);
        return !paths.isEmpty() && client->stopUploading(paths);
    }
    void cancelResend(MessageState message) override
    {
        if (const auto processors = optionalService<MessageProcessorFactory>())
            processors->cancelMessageResendTask(message.id);
    }
    void saveAs(MessageState) override
    {
        // The save dialog of voice messages comes with their view.
        if (_store)
            _store->logger().w(QStringLiteral("Saving a voice message is not available yet"));
    }

    void showToast(QString text) override
    {
        if (_store)
            _store->showToast(text);
    }

private:
    QPointer<AppStore> _store;
};

} // namespace

std::shared_ptr<MessageSelectionActions> dispatchingSelectionActions(AppStore *store)
{
    return std::make_shared<DispatchingSelectionActions>(store);
}

} // namespace vx
