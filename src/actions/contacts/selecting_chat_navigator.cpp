/*
 * Opens a chat by dispatching SelectContactAction to the store, and closes a screen by popping the
 * nested navigator. Both methods look up their target in ServiceRegistry on each call and return
 * without effect while it is not ready.
 */
#include "actions/contacts/selecting_chat_navigator.h"

#include "actions/contacts/contact_list_actions.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "services/navigator_keys.h"

namespace vx {

QCoro::Task<> SelectingChatNavigator::selectContact(ContactState contact)
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.isReady<AppStore>())
        co_return;
    const std::shared_ptr<AppStore> store = registry.get<AppStore>();
    SelectContactAction select { .contact = std::move(contact) };
    co_await store->dispatchFuture(std::move(select));
}

void SelectingChatNavigator::closeRightPanelTop()
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.isReady<NavigatorKeys>())
        return;
    if (Navigator *panel = registry.get<NavigatorKeys>()->nested())
        panel->pop();
}

} // namespace vx
