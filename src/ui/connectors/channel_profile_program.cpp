// The program's side of the channel profile: the store's actions, the service's look-ups and
// the window's dialogs.
#include "actions/channels/channel_management_actions.h"
#include "actions/channels/post_loading_actions.h"
#include "app_context/app_context_holder.h"
#include "http/user_http_api.h"
#include "services/services.h"
#include "ui/connectors/channel_profile_connectors.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/connectors/profile_connectors.h"

#include <QPointer>

namespace vx {

namespace {

// Looks up a person's alias through the user service. A look-up that gives no row, such as a
// failed one, ends as std::nullopt, while a row without an alias ends as an empty text, so the
// caller can tell the two apart.
QCoro::Task<std::optional<QString>> serviceUserAlias(QString serverId)
{
    std::optional<QString> alias;
    bool found = false;
    // The callback writes to the locals by reference. That holds because the coroutine's frame
    // keeps them while getInfo() is awaited; without the co_await they would dangle.
    const SuccessCallback<ContactDO> onSuccess = [&alias, &found](ContactDO row) {
        found = true;
        alias = row.alias.value_or(QString());
    };
    // A failure stays silent here: `found` remains false, and the caller learns of it as
    // std::nullopt.
    const FailureCallback onFailure = [](const std::exception_ptr &, const QStringList &) {
    };
    co_await UserHttpAPI::getInfo(serverId, onSuccess, onFailure);
    if (!found)
        co_return std::nullopt;
    co_return alias;
}

} // namespace

ChannelProfileConnector::Dependencies
ChannelProfileConnector::programDependencies(AppStore *store, Navigator *nested)
{
    // The contact profile's set is made just for its dialogs and images, so it gets no navigator.
    const ContactProfileConnector::Dependencies contact
        = ContactProfileConnector::programDependencies(store, nullptr);
    Dependencies d;
    d.dialogs = contact.dialogs;
    d.images = contact.images;
    // Without the context the avatar path and the web view's address keep their defaults. The
    // paths are read only when the context says that it has them.
    if (const auto context = optionalService<AppContextHolder>()) {
        if (context->hasSystemPaths())
            d.avatarCachePath = context->systemPaths().avatarsPath;
        d.channelsWebViewUrl = context->channelsWebViewUrl().value_or(QString());
    }
    d.sources.filters = serviceFilterParams();
    d.sources.userAlias = &serviceUserAlias;
    // The callbacks can run after the store or the navigator is gone. These guarded pointers turn
    // null then, so each use tests them first.
    const QPointer<AppStore> s = store;
    const QPointer<Navigator> n = nested;
    d.callbacks.editChannel = [s](ChannelState channel) {
        if (s)
            s->dispatch(EditChannelAction({ .channel = std::move(channel), .onEdited = {} }));
    };
    d.callbacks.run
        = [s, n](ChannelMainAction action, ChannelState channel, std::function<void()> onComplete) {
              if (!s)
                  return;
              switch (action) {
              case ChannelMainAction::Delete:
                  // The profile goes on at once; the action asks for the confirmation.
                  if (onComplete)
                      onComplete();
                  // The pages down to the channel list are popped only once the channel is
                  // deleted, since a page above the list may still show it. Cancelling leaves the
                  // navigation as it is.
                  s->dispatch(DeleteChannelAction({ .channel = std::move(channel),
                                                    .onDeleted =
                                                        [n] {
                                                            if (n)
                                                                n->popUntil(
                                                                    QStringLiteral("/channelList"));
                                                        },
                                                    .onCancelled =
                                                        [] {
                                                        } }));
                  break;
              case ChannelMainAction::Unsubscribe: {
                  UnsubscribeChannelAction unsubscribe;
                  unsubscribe.channel = std::move(channel);
                  // Unlike in the Delete case, the callback travels with the action, so the
                  // profile goes on when the action calls it and not at once.
                  unsubscribe.onComplete = onComplete;
                  s->dispatch(std::move(unsubscribe));
                  break;
              }
              case ChannelMainAction::Subscribe: {
                  SubscribeChannelAction subscribe;
                  subscribe.channel = std::move(channel);
                  subscribe.onComplete = onComplete;
                  s->dispatch(std::move(subscribe));
                  break;
              }
              case ChannelMainAction::None:
                  break;
              }
          };
    d.callbacks.loadLinks = [s](QString channelId, std::function<void(QList<PostState>)> done) {
        if (s)
            s->dispatch(LoadLocalPostsWithLinksAction(
                { .channelId = std::move(channelId), .onSuccess = std::move(done) }));
    };
    d.callbacks.showSelectableList = [](SelectableListParams params) {
        showDialogWithState(QUrl(QStringLiteral("qrc:/Vantrelux/Profile/SelectableListDialog.qml")),
                            new SelectableListState(std::move(params)),
                            QStringLiteral("listState"));
    };
    return d;
}

} // namespace vx
