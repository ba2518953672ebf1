#pragma once

#include "actions/contacts/conversation_screen.h"
#include "ui/connectors/chat_menu.h"
#include "ui/connectors/composer_connectors.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/message_content_connectors.h"
#include "ui/connectors/message_selection.h"
#include "ui/connectors/messages_list_model.h"
#include "ui/connectors/pinned_messages.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>

namespace vx {

class Navigator;

// What the conversation screen does with the store: each call dispatches one action.
class ConversationActions
{
public:
    virtual ~ConversationActions() = default;

    virtual void close() = 0;
    virtual void addPage(QString chatId) = 0;
    // Completes once the store shows the page that holds the message.
    virtual QCoro::Task<> loadHistoryToMessage(MessageState message) = 0;
    virtual void updateDraft(QString chatId, QString text) = 0;
    virtual void toggleMute(ContactState chat) = 0;
    virtual void toggleBlock(ContactState chat, std::function<void()> onComplete) = 0;
    virtual void clearHistory(QString chatId) = 0;
    virtual void deleteChat(ContactState chat) = 0;
    virtual void report(ContactState chat) = 0;
    virtual void deleteGroup(ContactState group) = 0;
    // Ask first: block or remove the person; leave the group keeping or clearing its history.
    virtual void askBlockUser(ContactState chat) = 0;
    virtual void askLeaveGroup(ContactState group) = 0;
    // `onComplete` runs when the action ends, with success or failure.
    virtual void acceptInvite(ContactState chat, std::function<void()> onComplete) = 0;
    virtual void rejectInvite(ContactState chat, std::function<void()> onComplete) = 0;
    virtual void startOutgoingCall(QList<ContactState> contacts, CallType type,
                                   std::optional<QString> chatId)
        = 0;
};

std::shared_ptr<ConversationActions> dispatchingConversationActions(AppStore *store);

// The view model of the open conversation: what the screen shows of the store.
struct ConversationViewModel
{
    UserState user;
    // The shown pages of the chat, oldest first.
    MessageList messages;
    MessageList pinnedMessages;
    ContactListState contactList;
    SettingsState settings;
    CommonState common;
    DraftState draft;
    // The window is narrower than 600.
    bool isCompactMode = false;
    double navPanelWidth = 270;

    // Everything the screen shows: a change anywhere else (another chat's draft or messages,
    // the channels) leaves the screen as it is.
    bool operator==(const ConversationViewModel &other) const = default;
};

// Builds the view model from a state.
ConversationViewModel conversationViewModel(const AppState &state);

// "/conversation": the open chat in the right panel. The rows of the list follow the store as
// row diffs; the list asks for older pages as it nears its top; a jump loads the history up to
// the message first. The route's argument is the message to open at.
class ConversationConnector : public VX_CONNECTOR(ConversationViewModel), public ConversationScreen
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool hasChat READ hasChat NOTIFY viewModelChanged)
    Q_PROPERTY(QString chatId READ chatId NOTIFY viewModelChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewModelChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewModelChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY viewModelChanged)
    Q_PROPERTY(QString avatarId READ avatarId NOTIFY viewModelChanged)
    Q_PROPERTY(QColor chatColor READ chatColor NOTIFY viewModelChanged)
    Q_PROPERTY(bool callAvailable READ callAvailable NOTIFY viewModelChanged)
    Q_PROPERTY(bool canSendMessage READ canSend NOTIFY viewModelChanged)
    Q_PROPERTY(bool showsInvitationBar READ showsInvitationBar NOTIFY viewModelChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY viewModelChanged)
    Q_PROPERTY(QVariantList menuSections READ menuSections NOTIFY viewModelChanged)
    Q_PROPERTY(bool opensProfile READ opensProfile NOTIFY viewModelChanged)
    Q_PROPERTY(int pinnedCount READ pinnedCount NOTIFY viewModelChanged)
    // A voice message plays or is paused: the player bar shows it.
    Q_PROPERTY(bool playerShown READ playerShown NOTIFY viewModelChanged)
    Q_PROPERTY(QString audioId READ audioId NOTIFY viewModelChanged)
    Q_PROPERTY(QString audioPath READ audioPath NOTIFY viewModelChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY
                   availableWidthChanged)
    Q_PROPERTY(vx::MessagesListModel *messages READ messages CONSTANT)
    Q_PROPERTY(double messageTextSize READ messageTextSize NOTIFY viewModelChanged)
    Q_PROPERTY(vx::InputExtendedConnector *composer READ composer CONSTANT)
    Q_PROPERTY(vx::SmilesBarConnector *smilesBar READ smilesBar CONSTANT)
    Q_PROPERTY(bool invitationBusy READ invitationBusy NOTIFY invitationBusyChanged)
    Q_PROPERTY(vx::MessageContents *contents READ contents CONSTANT)
    Q_PROPERTY(vx::MessageSelection *selection READ selection CONSTANT)
    Q_PROPERTY(vx::PinnedMessagesBar *pinnedBar READ pinnedBar CONSTANT)
    Q_PROPERTY(vx::PinnedMessagesList *pinnedList READ pinnedList CONSTANT)
public:
    static constexpr int kPagingMargin = 30;
    static constexpr std::chrono::milliseconds kJumpDelay { 150 };
    static constexpr double kOpenAtMessageAlignment = 0.1;

    ConversationConnector(AppStore *store, std::shared_ptr<ConversationActions> actions,
                          Navigator *nested, std::optional<MessageState> initialMessage = {},
                          QObject *parent = nullptr,
                          std::shared_ptr<ComposerActions> composerActions = {},
                          std::shared_ptr<MessageSelectionActions> selectionActions = {});
    ~ConversationConnector() override;

    const ContactState *chat() const;
    bool hasChat() const { return chat() != nullptr; }
    QString chatId() const;
    QString title() const;
    QString subtitle() const;
    bool muted() const;
    QString avatarId() const;
    QColor chatColor() const;
    bool callAvailable() const;
    bool canSend() const;
    bool showsInvitationBar() const;
    bool blocked() const;
    QList<QList<ChatMenuItem>> menu() const;
    QVariantList menuSections() const;
    bool opensProfile() const;
    int pinnedCount() const { return int(viewModel().pinnedMessages.size()); }
    bool playerShown() const
    {
        return viewModel().common.playerState != AudioPlayerStatus::STOPPED;
    }
    QString audioId() const { return viewModel().common.audioId; }
    QString audioPath() const { return viewModel().common.audioPath; }
    double availableWidth() const { return _availableWidth; }
    void setAvailableWidth(double width);
    MessagesListModel *messages() { return &_model; }
    double messageTextSize() const;
    InputExtendedConnector *composer() { return _composer.get(); }
    SmilesBarConnector *smilesBar() { return _smilesBar.get(); }
    // An answer to the invitation (or the unblocking) runs: the bar waits.
    bool invitationBusy() const { return _invitationBusy; }
    // The rows' contents other than text: link cards, call-backs, stickers.
    MessageContents *contents() { return _contents.get(); }
    // Tests put in contents with their own actions and loader, before the screen is made.
    void replaceContents(std::unique_ptr<MessageContents> contents)
    {
        _contents = std::move(contents);
    }
    MessageSelection *selection() { return _selection.get(); }
    PinnedMessagesBar *pinnedBar() { return &_pinnedBar; }
    PinnedMessagesList *pinnedList() { return &_pinnedList; }

    // Where the list opens: the new-messages divider, else the row the user last left the chat
    // at, else the newest row. `centred`: the divider goes in the middle of a list taller than
    // the view.
    Q_INVOKABLE int initialRow() const;
    Q_INVOKABLE bool initialRowCentred() const;
    // The rows the list shows now (0 the newest): asks for one page more when the oldest of
    // them is within 30 rows of the last row, once per growth of the list.
    Q_INVOKABLE void reportVisibleRows(int newestRow, int oldestRow);
    // A tap on a quoted message: loads the history up to it and jumps there.
    Q_INVOKABLE void goToMessageId(const QString &id, double alignment = 0.5);
    void goToMessage(const MessageState &message, double alignment) override;

    Q_INVOKABLE void close();
    Q_INVOKABLE void startCall(bool video);
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openSearch();
    // The menu entry: true when it asks first (`confirmationTitle`), else it ran.
    Q_INVOKABLE bool menuItemAsks(int item) const;
    Q_INVOKABLE QString confirmationTitle(int item) const;
    Q_INVOKABLE QString confirmationButton(int item) const;
    // Runs the entry (after its confirmation, where it has one).
    Q_INVOKABLE void runMenuItem(int item);
    Q_INVOKABLE void acceptInvite();
    Q_INVOKABLE void rejectInvite();
    Q_INVOKABLE void unblock();

Q_SIGNALS:
    void availableWidthChanged();
    void invitationBusyChanged();
    // Scroll the list so that the row stands at `alignment` (0 the bottom, 0.5 the middle) and
    // flash it.
    void jumpRequested(int row, double alignment);
    // The chat changed: the list opens at `initialRow` again.
    void chatChanged();

protected:
    ConversationViewModel factory(const AppState &state) const override;
    bool compute(bool force) override;

private:
    void rebuildRows();
    QCoro::Task<> jump(MessageState message, double alignment);
    std::function<void()> invitationAnswered();
    // Ties the selection and the pinned bar and list to the screen (once), and gives them the
    // shown chat (on every change).
    void connectSelection(std::shared_ptr<MessageSelectionActions> actions);
    void followSelection();

    std::shared_ptr<ConversationActions> _actions;
    QPointer<Navigator> _nested;
    MessagesListModel _model;
    double _availableWidth = 0;
    QString _shownChatId;
    int _shownUnread = 0;
    int _requestedLength = 0;
    int _oldestVisibleRow = -1;
    int _newestVisibleRow = -1;
    std::optional<QString> _dividerBeforeId;
    QHash<QString, int> _savedPositions;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _invitationBusy = false;
    std::unique_ptr<InputExtendedConnector> _composer;
    std::unique_ptr<SmilesBarConnector> _smilesBar;
    std::unique_ptr<MessageContents> _contents;
    std::shared_ptr<MessageSelectionActions> _selectionActions;
    std::unique_ptr<MessageSelection> _selection;
    PinnedMessagesBar _pinnedBar;
    PinnedMessagesList _pinnedList;
};

} // namespace vx
