/*
 * Runs a chat menu item at once, or hands it to a confirmation dialog when the connector says that
 * it asks first. choose() doesn't wait for the answer: the dialog runs on in a coroutine.
 */
#include "ui/chat/chat_menu_runner.h"

#include "ui/connectors/chat_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"

#include <QPointer>

namespace vx {

ChatMenuRunner::ChatMenuRunner(QObject *parent)
    : QObject(parent)
{
}

void ChatMenuRunner::choose(ConversationConnector *connector, int item) const
{
    if (!connector)
        return;
    if (!connector->menuItemAsks(item)) {
        connector->runMenuItem(item);
        return;
    }
    DialogService *dialogs = DialogService::instance();
    // Without a dialog service an item that asks is not run at all.
    if (!dialogs)
        return;
    // The connector may be destroyed while the dialog is open; the item is then skipped, and
    // done() is still called.
    const QPointer<ConversationConnector> target(connector);
    auto *state = new ConfirmationDialogState(connector->confirmationTitle(item), QString(),
                                              connector->confirmationButton(item), 3,
                                              [target, item](std::function<void()> done) {
                                                  if (target)
                                                      target->runMenuItem(item);
                                                  done();
                                              });
    // The lambda object is gone once choose() returns, so the coroutine takes what it needs as
    // parameters, which live in its own frame.
    const auto show = [](DialogService *service, ConfirmationDialogState *state) -> QCoro::Task<> {
        // The state lives until the dialog has gone.
        std::unique_ptr<ConfirmationDialogState> owned(state);
        try {
            co_await service->showVxDialog(confirmationRequest(state));
        } catch (const std::exception &e) {
            qWarning().noquote() << "The confirmation could not be shown:" << e.what();
        }
    };
    show(dialogs, state);
}

} // namespace vx
