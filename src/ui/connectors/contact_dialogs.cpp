/*
 * Runs the dialogs for inviting a contact and for turning an invitation down, and puts such a
 * state object into a dialog. The add dialog's one button follows `_found`: unset it invites, set
 * it opens a profile, and an edit of the text unsets it again. Both states ask to be closed by
 * closeRequested; showDialogWithState deletes the state once the dialog has ended.
 */
#include "ui/connectors/contact_dialogs.h"

#include "l10n/s.h"
#include "ui/connectors/lists_connectors.h"
#include "ui/dialogs/dialog_service.h"

#include <QQmlEngine>

namespace vx {

AddContactDialogState::AddContactDialogState(ContactListActions actions, Navigator *nested,
                                             QObject *parent)
    : AddDialogState(parent)
    , _actions(std::move(actions))
    , _nested(nested)
{
    connect(this, &AddDialogState::textChanged, this, [this] {
        if (!_found && !_foundContact)
            return;
        _found = false;
        _foundContact.reset();
        Q_EMIT foundChanged();
    });
    // canPress depends on processing and, through isValid(), on the text, yet its property
    // notifies by foundChanged, so both signals are passed on to it.
    connect(this, &DialogState::processingChanged, this, &AddContactDialogState::foundChanged);
    connect(this, &AddDialogState::textChanged, this, &AddContactDialogState::foundChanged);
}

QString AddContactDialogState::nextLabel() const
{
    return _found ? S::goToProfile() : S::inviteButton();
}

bool AddContactDialogState::canPress() const
{
    return !processing() && (_found || isValid());
}

void AddContactDialogState::next()
{
    if (!canPress())
        return;
    if (_found)
        goToProfile();
    else
        invite();
}

QCoro::Task<> AddContactDialogState::invite()
{
    // Checked again because invite() is public and can be called without next().
    if (!canPress() || _found || !_actions.add)
        co_return;
    setProcessing(true);
    // The state may be deleted while the invitation runs, so the callback and the code after the
    // await reach it through this pointer.
    QPointer<AddContactDialogState> self(this);
    auto onFound = [self](std::optional<ContactState> contact) {
        if (!self)
            return;
        self->_foundContact = std::move(contact);
        self->_found = true;
        self->setProcessing(false);
        Q_EMIT self->foundChanged();
    };
    // Started in a statement of its own: no braced temporary inside the await.
    QCoro::Task<> invited = _actions.add(text().trimmed(), onFound, std::function<void()>());
    co_await std::move(invited);
    if (self)
        self->setProcessing(false);
}

void AddContactDialogState::goToProfile()
{
    // Contact and navigator are copied before the signal, since closing the dialog may end this
    // object; nothing after the signal reads a member.
    const std::optional<ContactState> contact = _foundContact;
    QPointer<Navigator> nested = _nested;
    Q_EMIT closeRequested();
    if (!nested)
        return;
    if (contact)
        nested->pushNamed(QStringLiteral("/contactProfile"), ProfileParams { *contact, {} });
    else
        nested->pushNamed(QStringLiteral("/userProfile"));
}

BlockInviteDialogState::BlockInviteDialogState(ContactListActions actions, ContactState contact,
                                               QObject *parent)
    : DialogState(parent)
    , _actions(std::move(actions))
    , _contact(std::move(contact))
{
}

QString BlockInviteDialogState::title() const
{
    return S::blackListBlockUser(_contact.alias);
}

QString BlockInviteDialogState::text() const
{
    return S::canBlockUser(_contact.alias);
}

void BlockInviteDialogState::block()
{
    if (processing())
        return;
    // Set before the action and not cleared here, so a second press of either button does nothing
    // while the dialog closes.
    setProcessing(true);
    if (_actions.blockInvites)
        _actions.blockInvites({ _contact }, {});
    Q_EMIT closeRequested();
}

void BlockInviteDialogState::reject()
{
    if (processing())
        return;
    setProcessing(true);
    if (_actions.rejectInvites)
        _actions.rejectInvites({ _contact }, {});
    Q_EMIT closeRequested();
}

void showDialogWithState(const QUrl &source, QObject *state, const QString &property)
{
    auto *service = DialogService::instance();
    if (!service) {
        state->deleteLater();
        return;
    }
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    DialogRequest request;
    request.source = source;
    request.properties.insert(property, QVariant::fromValue(state));
    // The lambda captures nothing: its object is gone at the end of this statement, while the
    // coroutine keeps its own parameters until the dialog has ended.
    [](DialogService *dialogs, DialogRequest held, QPointer<QObject> kept) -> QCoro::Task<> {
        co_await dialogs->showVxDialog(std::move(held));
        if (kept)
            kept->deleteLater();
    }(service, std::move(request), QPointer<QObject>(state));
}

} // namespace vx
