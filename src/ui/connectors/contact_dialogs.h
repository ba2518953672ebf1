#pragma once

#include "router/navigator.h"
#include "ui/connectors/contact_list_actions.h"
#include "ui/dialogs/dialog_states.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// "Add contact": invites the user of the typed id, or, when the id is already known (a stored
// contact, or the own account), offers to open the profile instead. Typing again makes the
// button Invite again. Invite needs an id that is not blank; the id goes out trimmed.
class AddContactDialogState : public vx::AddDialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the contacts page")
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY foundChanged)
    Q_PROPERTY(bool canPress READ canPress NOTIFY foundChanged)
public:
    AddContactDialogState(ContactListActions actions, Navigator *nested, QObject *parent = nullptr);

    bool found() const { return _found; }
    QString nextLabel() const;
    bool canPress() const;
    const std::optional<ContactState> &foundContact() const { return _foundContact; }

    // Invite, or Go to profile once a contact was found; nothing while processing.
    Q_INVOKABLE void next();
    QCoro::Task<> invite();

Q_SIGNALS:
    void foundChanged();

private:
    void goToProfile();

    ContactListActions _actions;
    QPointer<Navigator> _nested;
    bool _found = false;
    std::optional<ContactState> _foundContact;
};

// Offered when an incoming person invitation is rejected: block the sender or only reject.
// Either closes the dialog at once, without waiting for the action.
class BlockInviteDialogState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the lists and the profile")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    BlockInviteDialogState(ContactListActions actions, ContactState contact,
                           QObject *parent = nullptr);

    QString title() const;
    QString text() const;
    Q_INVOKABLE void block();
    Q_INVOKABLE void reject();

private:
    ContactListActions _actions;
    ContactState _contact;
};

// Opens a dialog whose view gets `state` under `property`; the state goes when the dialog ends.
void showDialogWithState(const QUrl &source, QObject *state, const QString &property);

} // namespace vx
