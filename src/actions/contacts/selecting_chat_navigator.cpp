#include "actions/contacts/selecting_chat_navigator.h"

#include "actions/contacts/contact_list_actions.h"
#include "redux/store.h"
#include "services/navigator_keys.h"
#include "services/services.h"

namespace vx {

QCoro::Task<> SelectingChatNavigator::selectContact(ContactState contact)
{
    const std::shared_ptr<AppStore> store = optionalService<AppStore>();
    if (!store)
        co_return;
    SelectContactAction select { .contact = std::move(contact) };
    co_await store->dispatchFuture(std::move(select));
}

void SelectingChatNavigator::closeRightPanelTop()
{
    const std::shared_ptr<NavigatorKeys> keys = optionalService<NavigatorKeys>();
    if (!keys)
        return;
    if (Navigator *panel = keys->nested())
        panel->pop();
}

} // namespace vx
