/*
 * Connects the hook interfaces to the store's actions and the media helpers. Each call looks up
 * the service it needs at that moment, so the hooks keep no state, and a call made while the store
 * or context is absent ends quietly without doing anything.
 */
#include "actions/contacts/dispatching_hooks.h"

#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/read_confirmation_actions.h"
#include "actions/messages/file_message_actions.h"
#include "app_context/app_context_holder.h"
#include "context/media_helpers.h"
#include "context/video_thumbnails.h"
#include "redux/store.h"
#include "services/services.h"

namespace vx {

QCoro::Task<> DispatchingContactListHooks::confirmReadMessages()
{
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    if (!store)
        co_return;
    ConfirmReadMessageAction confirm;
    co_await store->dispatchFuture(std::move(confirm));
}

void DispatchingContactListHooks::selectContact(ContactState contact)
{
    // Returns once the action is dispatched; opening the chat may still be going on.
    if (const std::shared_ptr<AppStore> store = optionalService<AppStore>())
        store->dispatch(SelectContactAction({ .contact = std::move(contact) }));
}

QCoro::Task<> DispatchingFileSharingHooks::thumbnailImage(QString file)
{
    // The vx:: prefix picks the free function; unqualified, the name would find this member and
    // call itself.
    QCoro::Task<> making = vx::thumbnailImage(std::move(file));
    co_await std::move(making);
}

QCoro::Task<> DispatchingFileSharingHooks::thumbnailVideo(QString file, QString name)
{
    if (const std::shared_ptr<AppContextHolder> context = optionalService<AppContextHolder>())
        vx::thumbnailVideo(*context, std::move(file), std::move(name));
    // Nothing is awaited here, so the task ends without waiting for any work the helper leaves
    // running.
    co_return;
}

QCoro::Task<> DispatchingFileSharingHooks::sendFiles(std::optional<QString> text,
                                                     QList<ContactState> receivers,
                                                     QList<FileData> files)
{
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    if (!store)
        co_return;
    SendFileMessageAction send;
    send.text = std::move(text);
    send.receivers = std::move(receivers);
    send.files = std::move(files);
    co_await store->dispatchFuture(std::move(send));
}

} // namespace vx
