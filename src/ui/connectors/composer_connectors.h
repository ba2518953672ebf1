#pragma once

#include "model/app_enums.h"
#include "redux/state/app_state.h"
#include "ui/connectors/composer_files.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/gif_picker.h"
#include "ui/connectors/settings_view_model.h"
#include "ui/connectors/sticker_panel.h"
#include "ui/dialogs/floating_bottom_menu.h"

#include <QHash>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace vx {

class SmilesLoader;
class Throttler;

// What the composer does with the store: each call dispatches one action.
class ComposerActions
{
public:
    virtual ~ComposerActions() = default;

    // SendTextMessageAction to the selected chat.
    virtual void sendText(QString text, MessageType type, std::optional<Json> metadata,
                          std::optional<qint64> ttl)
        = 0;
    // SendFileMessageAction to the selected chat.
    virtual void sendFiles(QList<FileData> files, QString text, std::optional<Json> metadata,
                           std::optional<qint64> ttl)
        = 0;
    // EditMessageAction with the message holding its new text.
    virtual void editMessage(MessageState message) = 0;
    virtual void updateDraft(QString chatId, QString text) = 0;
    // The typing signal to the chat's other members (the connection throttles it).
    virtual void sendTyping(ContactState chat) = 0;
    virtual void toast(QString text) = 0;
};

std::shared_ptr<ComposerActions> dispatchingComposerActions(AppStore *store);

// The composer's input modes (InputMode of the model); the recording ones stay unused on Linux.
bool isEditOrReply(InputMode mode);
bool isRecording(InputMode mode);

// What the composer shows of the store.
struct InputExtendedViewModel
{
    UserState user;
    std::optional<ContactRef> chat;
    // The shown pages of the chat, oldest first: the own last message and the answered one.
    MessageList messages;
    ContactListState contactList;
    DraftState draft;
    int fileSizeLimitMb = 50;
    QString language;

    // A state change alone never rebuilds the composer: it takes new values when the
    // conversation screen rebuilds it.
    bool operator==(const InputExtendedViewModel &) const { return true; }
};

InputExtendedViewModel inputExtendedViewModel(const AppState &state);

// The composer of the open chat: its text (kept by the text field, mirrored here), mode,
// attached files and the reply or edit under way. Every send leaves through one entry of the
// send map. The draft of the chat is saved 750 ms after the last change, and at once when the
// chat changes or the composer goes, so the last keystrokes are never lost.
class InputExtendedConnector : public VX_CONNECTOR(InputExtendedViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(QString text READ text NOTIFY textReplaced)
    Q_PROPERTY(bool sendEnabled READ isSendMessageButtonEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
    Q_PROPERTY(bool replying READ replying NOTIFY stateChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY stateChanged)
    Q_PROPERTY(int progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(QVariantList attachments READ attachments NOTIFY stateChanged)
    Q_PROPERTY(QString authorAlias READ authorAlias NOTIFY stateChanged)
    Q_PROPERTY(QString lineText READ lineText NOTIFY stateChanged)
    Q_PROPERTY(QVariantList ttlEntries READ ttlEntries CONSTANT)
    // The auto-delete menu: "Delete after" 1 hour, 12 hours, 1 day.
    Q_PROPERTY(vx::FloatingBottomMenuModel *ttlMenu READ ttlMenu CONSTANT)
public:
    static constexpr std::chrono::milliseconds kDraftDelay { 750 };
    static constexpr qint64 kMebibyte = 1048576;

    InputExtendedConnector(AppStore *store, std::shared_ptr<ComposerActions> actions,
                           QObject *parent = nullptr);
    ~InputExtendedConnector() override;

    QString text() const { return _text; }
    InputMode mode() const { return _mode; }
    MessageType messageType() const { return _messageType; }
    const QList<FileData> &attachedFiles() const { return _attached; }
    std::optional<MessageType> extendedMessageType() const { return _targetType; }
    const std::optional<MessageState> &targetMessage() const { return _target; }
    bool isMessageInputNotEmpty() const { return !_text.trimmed().isEmpty(); }
    bool isSendMessageButtonEnabled() const;
    bool editing() const { return _mode == InputMode::EDIT; }
    bool replying() const { return _targetType.has_value(); }
    bool processing() const { return _mode == InputMode::PROCESSING; }
    int progress() const { return _progress; }
    QVariantList attachments() const;
    QString authorAlias() const;
    QString lineText() const;
    QVariantList ttlEntries() const;
    FloatingBottomMenuModel *ttlMenu() { return &_ttlMenu; }
    // Where pasted and prepared pictures go; the context holder's cache by default.
    void setCachePath(QString path) { _cachePath = std::move(path); }

    // The send operation of each message type, bound to the current trimmed text and `ttl`.
    QHash<MessageType, std::function<void()>>
    buildSendMessageButtonMethods(std::optional<qint64> ttl = std::nullopt);
    // Ends the input: text (when `deleteText`), mode, type, files and the reply or edit.
    void fullReset(bool deleteText = true);
    // Attaches the offered files; gives the message type reached before any preparation.
    MessageType attachFiles(QList<FileInfo> files);
    void setMessageType(MessageType type);
    // A paste of `data`: true when it attached files or an image, false for a text paste.
    bool pasteData(const QMimeData &data);

    // The text field changed (typed, pasted, cut): the typing signal, the draft, the limit.
    Q_INVOKABLE void textEdited(const QString &text, int selectionStart, int selectionEnd);
    // The send button (the auto-delete menu passes its seconds; 0: none).
    Q_INVOKABLE void send(int ttlSeconds = 0);
    // Enter without modifiers: sends when there is something to send; always handled.
    Q_INVOKABLE bool enterPressed();
    // Up in an empty input: edits the own last editable message. Handled unless there is text.
    Q_INVOKABLE bool upPressed();
    // Escape: ends a reply or edit keeping the text. False when there was none.
    Q_INVOKABLE bool escapePressed();
    // Ctrl+V or Shift+Insert: files or an image of the clipboard; false for a text paste.
    Q_INVOKABLE bool paste();
    // The attach button: the files chosen in the platform's chooser.
    Q_INVOKABLE void pickFiles();
    // Files picked or dropped.
    Q_INVOKABLE void attachUrls(const QList<QUrl> &urls);
    // A file made ready elsewhere (a picked GIF): attached as it is, and sent at once as a media
    // message (a file message stays one), an answer when one is under way.
    Q_INVOKABLE void sendFile(const QString &name, const QString &path);
    Q_INVOKABLE void removeAttachment(int index);
    // The close button of the reply or edit line.
    Q_INVOKABLE void cancelReplyOrEdit();
    Q_INVOKABLE void startReply(const QString &messageId);
    // A reply to a message as given (a part of its text quoted alone).
    void startReplyTo(const MessageState &message);
    Q_INVOKABLE void startEdit(const QString &messageId);
    // Saves a draft that waits for its delay now.
    Q_INVOKABLE void flushDraft();

Q_SIGNALS:
    // The program set the text (a draft, an edit, a reset); the field takes it.
    void textReplaced();
    void stateChanged();
    void focusRequested();
    // A send or reset ended: the list goes to the newest message.
    void resetDone();
    // The preparation of attached files ended (tests wait for it).
    void filesPrepared();

protected:
    bool compute(bool force) override;
    InputExtendedViewModel factory(const AppState &state) const override
    {
        return inputExtendedViewModel(state);
    }

private:
    struct Pending;
    static QCoro::Task<> choose(QPointer<InputExtendedConnector> self);
    static QCoro::Task<> prepare(QPointer<InputExtendedConnector> self, QList<Pending> pending,
                                 InputMode previous, MessageType result, int generation);

    const ContactState *chat() const;
    void chatChanged();
    void replaceText(const QString &text);
    void localReset(bool deleteText);
    void actualizeMode();
    void sendFileMessage(std::optional<qint64> ttl);
    std::optional<MessageState> findMessage(const QString &id) const;
    qint64 sizeLimit() const { return qint64(viewModel().fileSizeLimitMb) * kMebibyte; }
    QString cachePath() const;

    std::shared_ptr<ComposerActions> _actions;
    QString _text;
    InputMode _mode = InputMode::DEFAULT;
    MessageType _messageType = MessageType::TEXT;
    QList<FileData> _attached;
    int _progress = 0;
    std::optional<MessageState> _target;
    std::optional<MessageType> _targetType;
    QString _chatId;
    bool _started = false;
    // The chat whose draft waits for its delay.
    std::optional<QString> _draftChat;
    std::unique_ptr<Throttler> _draftThrottler;
    // Counts resets: a preparation that outlived one attaches nothing.
    int _generation = 0;
    QString _cachePath;
    FloatingBottomMenuModel _ttlMenu;
};

// The smileys bar: the settings it reads ("useRaderidSmiles", the smileys' order) and changes.
class SmilesBarConnector : public VX_CONNECTOR(SettingsViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(bool hasSmiles READ hasSmiles NOTIFY viewModelChanged)
    Q_PROPERTY(bool sortByLastUse READ sortByLastUse NOTIFY viewModelChanged)
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY viewModelChanged)
    // The picture smileys in the loader's order: { "source", "code" }, five a row on the page.
    Q_PROPERTY(QVariantList smileys READ smileys NOTIFY viewModelChanged)
public:
    // `loader` gives the smileys (none: the registry's, when it has one).
    SmilesBarConnector(AppStore *store, std::function<void(QString, Json)> onChange,
                       QObject *parent = nullptr, SmilesLoader *loader = nullptr);

    bool hasSmiles() const;
    bool sortByLastUse() const;
    QStringList tabTitles() const;
    // Whether the tab at `index` offers the search button (the GIFs tab).
    Q_INVOKABLE bool hasSearchIcon(int index) const;
    Q_INVOKABLE bool hasSortIcon(int index) const { return hasSmiles() && index == 0; }
    Q_INVOKABLE void toggleSort();
    QVariantList smileys() const;
    // A smiley went into the text: its id moves to the front of the recent ones.
    Q_INVOKABLE void smileyUsed(const QString &code);
    // The sticker and GIF tabs' states, owned by `owner` (the tab's item).
    Q_INVOKABLE vx::StickersListConnector *makeStickersList(QObject *owner);
    Q_INVOKABLE vx::GifsSearchState *makeGifs(bool withSearch, QObject *owner);
    // The selected tab opened large in a sheet (true) or the sheet closed: the window's hot keys
    // are off meanwhile.
    Q_INVOKABLE void setExpanded(bool expanded);

protected:
    SettingsViewModel factory(const AppState &state) const override
    {
        return buildSettingsViewModel(state);
    }

private:
    std::function<void(QString, Json)> _onChange;
    SmilesLoader *_loader;
};

} // namespace vx
