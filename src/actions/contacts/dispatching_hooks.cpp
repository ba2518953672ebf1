#include "actions/contacts/dispatching_hooks.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/read_confirmation_actions.h"
#include "actions/messages/file_message_actions.h"
#include "context/app_context_holder.h"
#include "context/media_helpers.h"
#include "context/video_thumbnails.h"
#include "modules/service_registry.h"
#include "redux/store.h"

namespace vx {

namespace {

std::shared_ptr<AppStore> storeIfReady()
{
    auto &registry = ServiceRegistry::instance();
    return registry.isReady<AppStore>() ? registry.get<AppStore>() : nullptr;
}

} // namespace

QCoro::Task<> DispatchingContactListHooks::confirmReadMessages()
{
    const std::shared_ptr<AppStore> store = storeIfReady();
    if (!store)
        co_return;
    ConfirmReadMessageAction confirm;
    co_await store->dispatchFuture(std::move(confirm));
}

void DispatchingContactListHooks::selectContact(ContactState contact)
{
    if (const std::shared_ptr<AppStore> store = storeIfReady())
        store->dispatch(SelectContactAction({ .contact = std::move(contact) }));
}

QCoro::Task<> DispatchingFileSharingHooks::thumbnailImage(QString file)
{
    QCoro::Task<> making = vx::thumbnailImage(std::move(file));
    co_await std::move(making);
}

QCoro::Task<> DispatchingFileSharingHooks::thumbnailVideo(QString file, QString name)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isReady<AppContextHolder>())
        vx::thumbnailVideo(*registry.get<AppContextHolder>(), std::move(file), std::move(name));
    co_return;
}

QCoro::Task<> DispatchingFileSharingHooks::sendFiles(std::optional<QString> text,
                                                     QList<ContactState> receivers,
                                                     QList<FileData> files)
{
    const std::shared_ptr<AppStore> store = storeIfReady();
    if (!store)
        co_return;
    SendFileMessageAction send;
    send.text = std::move(text);
    send.receivers = std::move(receivers);
    send.files = std::move(files);
    co_await store->dispatchFuture(std::move(send));
}

} // namespace vx
