#pragma once

#include "redux/state/app_state.h"
#include "ui/connectors/message_menu.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vx {

class AppStore;

// What the selection's actions do outside the screen: each call dispatches one action or opens
// one view.
class MessageSelectionActions
{
public:
    virtual ~MessageSelectionActions() = default;

    virtual void togglePin(QList<MessageState> messages) = 0;
    virtual void deleteMessages(QList<MessageState> messages) = 0;
    // Opens the forward selector for the messages.
    virtual void forward(QList<MessageState> messages) = 0;
    // Opens the share selector for a text.
    virtual void share(QString text) = 0;
    virtual void copyToClipboard(QString text) = 0;
    // Stops the uploads of a pending message's files; true when one was stopped.
    virtual bool stopUploading(MessageState message) = 0;
    virtual void cancelResend(MessageState message) = 0;
    virtual void saveAs(MessageState message) = 0;
    virtual void showToast(QString text) = 0;
};

std::shared_ptr<MessageSelectionActions> dispatchingSelectionActions(AppStore *store);

// The messages the user acts on in the open chat: one message while its menu is open, several
// in select mode with the toolbar shown. Menus, the toolbar and the composer's buttons come from
// the tables of message_menu.h; every action ends with the selection cleared.
class MessageSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation connector")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY changed)
    Q_PROPERTY(bool toolbarShown READ toolbarShown NOTIFY changed)
    // Grows with every change, so that rows bound to `isSelected` look again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QVariantList toolbarEntries READ toolbarEntries NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText WRITE setSelectedText NOTIFY changed)
public:
    // Finds a shown message by id.
    using Lookup = std::function<std::optional<MessageState>(const QString &id)>;

    explicit MessageSelection(std::shared_ptr<MessageSelectionActions> actions,
                              QObject *parent = nullptr);

    void setLookup(Lookup lookup) { _lookup = std::move(lookup); }
    // What the menus read of the chat; changing chat ends the selection.
    void setChat(const QString &chatId, const MessageMenuContext &context,
                 const ContactListState &contacts, const UserState &user);

    const QList<MessageState> &selected() const { return _selected; }
    int count() const { return int(_selected.size()); }
    bool selectionMode() const { return _selectionMode; }
    bool toolbarShown() const { return _selectionMode && !_selected.isEmpty(); }
    int revision() const { return _revision; }
    QString selectedText() const { return _context.selectedText; }
    void setSelectedText(const QString &text);
    QList<MessageAction> toolbar() const;
    QVariantList toolbarEntries() const;

    Q_INVOKABLE bool isSelected(const QString &id) const;
    // The first selected message's id, or empty.
    Q_INVOKABLE QString firstSelectedId() const
    {
        return _selected.isEmpty() ? QString() : _selected.first().id;
    }
    // A shown message that has a menu (not a service line).
    Q_INVOKABLE bool hasMenu(const QString &id) const;
    // A double click: adds or removes the message; select mode while any is selected.
    Q_INVOKABLE void toggle(const QString &id);
    // A click in select mode toggles (pending messages cannot join; a pending first one empties
    // the selection first); false when the click is taken, true when it goes on to the message.
    Q_INVOKABLE bool primaryTap(const QString &id);
    // A secondary click: false for a service line (no menu); with nothing selected the message
    // becomes the selection of its menu.
    Q_INVOKABLE bool secondaryTap(const QString &id);
    // The menu closed: a menu's one-message selection ends unless "Select" started select mode.
    Q_INVOKABLE void menuClosed();
    // The menu of a message as sections of { action, icon, title }: the actions, then "Select".
    Q_INVOKABLE QVariantList menuOf(const QString &id) const;
    // The hover buttons of a message (24 px icons).
    Q_INVOKABLE QVariantList hoverOf(const QString &id) const;
    // The composer's buttons in select mode, after the count.
    Q_INVOKABLE QVariantList composerEntries() const;
    // Runs an action on the selection, or, for Reply and Edit with a message, on that message.
    Q_INVOKABLE void run(int action, const QString &messageId = QString());
    // Escape and the cancel chip: true when there was a selection to clear.
    Q_INVOKABLE bool cancel();

    // The three buttons of the select-text view, with the part of the text the user selected.
    Q_INVOKABLE void copyText(const QString &text);
    Q_INVOKABLE void shareText(const QString &text);
    // A reply that quotes only that part, as a plain text message.
    Q_INVOKABLE void replyWithText(const QString &text);
    // The message the select-text view shows, as a quote of `text` alone.
    static MessageState partOf(const MessageState &message, const QString &text);

Q_SIGNALS:
    void changed();
    void replyRequested(const QString &id);
    void editRequested(const QString &id);
    void selectTextRequested(const QString &id, const QString &text);
    void partReplyRequested(const vx::MessageState &quoted);

private:
    std::optional<MessageState> find(const QString &id) const;
    void setSelection(QList<MessageState> selected, bool mode);
    void clear();
    void cancelSending(const MessageState &message);

    std::shared_ptr<MessageSelectionActions> _actions;
    Lookup _lookup;
    QString _chatId;
    MessageMenuContext _context;
    ContactListState _contacts;
    UserState _user;
    QList<MessageState> _selected;
    std::optional<MessageState> _textSelected;
    bool _selectionMode = false;
    int _revision = 0;
};

QVariantList entriesToVariant(const QList<MessageAction> &actions, bool large = false);

} // namespace vx
