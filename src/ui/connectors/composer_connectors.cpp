/*
 * Keeps the composer's text, mode, reply or edit target and attachments, and turns them into
 * actions when the user sends. Store changes arrive through compute(), which calls chatChanged()
 * when another chat opens; keystrokes arrive through textEdited(), which sends typing signals and
 * schedules the draft. send() picks a handler by the target type, or by the message type without a
 * target, and each handler ends in fullReset(). Changes made by the program rather than the user
 * go through replaceText(), which drops a waiting draft save.
 */
#include "ui/connectors/composer_connectors.h"

#include "actions/contacts/sharing_actions.h"
#include "actions/messages/file_message_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/text_message_actions.h"
#include "actions/settings/settings_actions.h"
#include "app_context/app_context_holder.h"
#include "context/smiles_loader.h"
#include "format/emoji_text.h"
#include "format/text_utils.h"
#include "l10n/s.h"
#include "services/services.h"
#include "system/logger.h"
#include "ui/connectors/composer_text.h"
#include "utils/throttler.h"
#include "ws/ws_connect_provider.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace vx {

namespace {

// Forwards the composer's requests to the store, except typing, which goes straight to the socket
// connection and is dropped when there is none.
class DispatchingComposerActions : public ComposerActions
{
public:
    explicit DispatchingComposerActions(AppStore *store)
        : _store(store)
    {
    }
    void sendText(QString text, MessageType type, std::optional<Json> metadata,
                  std::optional<qint64> ttl) override
    {
        if (_store)
            _store->dispatch(SendTextMessageAction({ .text = std::move(text),
                                                     .type = type,
                                                     .metadata = std::move(metadata),
                                                     .ttl = ttl }));
    }
    void sendFiles(QList<FileData> files, QString text, std::optional<Json> metadata,
                   std::optional<qint64> ttl) override
    {
        if (_store)
            _store->dispatch(SendFileMessageAction({ .text = std::move(text),
                                                     .files = std::move(files),
                                                     .metadata = std::move(metadata),
                                                     .ttl = ttl }));
    }
    void editMessage(MessageState message) override
    {
        if (_store)
            _store->dispatch(EditMessageAction({ .message = std::move(message) }));
    }
    void updateDraft(QString chatId, QString text) override
    {
        if (_store)
            _store->dispatch(
                UpdateDraftAction({ .chatId = std::move(chatId), .text = std::move(text) }));
    }
    void sendTyping(ContactState chat) override
    {
        if (const auto connection = optionalService<WSConnectProvider>())
            connection->sendTypingSignal(chat);
    }
    void toast(QString text) override
    {
        if (_store)
            _store->showToast(text);
    }

private:
    // Weak, because shared owners may keep this object longer than the store lives; the store
    // calls then do nothing.
    QPointer<AppStore> _store;
};

} // namespace

std::shared_ptr<ComposerActions> dispatchingComposerActions(AppStore *store)
{
    return std::make_shared<DispatchingComposerActions>(store);
}

// The two modes that follow from a target, which actualizeMode() takes back once the target is
// gone.
bool isEditOrReply(InputMode mode)
{
    return mode == InputMode::EDIT || mode == InputMode::REPLY;
}

// In these modes textEdited() discards typed text and actualizeMode() leaves the mode alone.
bool isRecording(InputMode mode)
{
    return mode == InputMode::RECORDING || mode == InputMode::RECORDING_HOLD
        || mode == InputMode::RECORDING_PAUSED;
}

// Messages and draft are looked up by the selected contact's id; with no chat selected both keep
// their defaults.
InputExtendedViewModel inputExtendedViewModel(const AppState &state)
{
    InputExtendedViewModel model;
    model.user = state.user;
    model.contactList = state.contactList;
    model.chat = state.contactList.selectedContact;
    model.fileSizeLimitMb = (*state.common.remoteConfig).fileSizeLimitMb;
    model.language
        = state.settings.getValue<QString>(QStringLiteral("language")).value_or(QString());
    if (model.chat) {
        const QString &id = (*model.chat)->serverId;
        if (const ConversationState *conversation = state.conversations.find(id))
            model.messages = conversation->pagedMessages();
        if (const DraftState *draft = state.drafts.find(id))
            model.draft = *draft;
    }
    // A missing draft and an empty one give the same text, so readers need not tell them apart.
    if (!model.draft.text)
        model.draft.text = QString();
    return model;
}

InputExtendedConnector::InputExtendedConnector(AppStore *store,
                                               std::shared_ptr<ComposerActions> actions,
                                               QObject *parent)
    : Connector(store, parent)
    , _actions(std::move(actions))
    , _draftThrottler(std::make_unique<Throttler>(kDraftDelay))
{
    // The program's end saves the draft too.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &InputExtendedConnector::flushDraft);
    FloatingBottomMenuParams menu { .headerText = S::deleteAfter(), .buttons = {} };
    // Lifetimes of 1, 12 and 24 hours. ttlEntries() repeats these numbers, so both lists have to
    // change together.
    for (qint64 seconds : { 3600, 43200, 86400 }) {
        // Sends only while there is something to send; otherwise the menu just closes.
        menu.buttons << ButtonEntity { .title = ttlTitle(seconds), .tapHandler = [this, seconds] {
                                          send(int(seconds));
                                      } };
    }
    _ttlMenu.setParams(std::move(menu));
    // Comes last, because handling a state can reach chatChanged(), which needs the throttler and
    // the actions.
    connectToStore();
}

InputExtendedConnector::~InputExtendedConnector()
{
    // A save still waiting in the throttler would otherwise be lost with the object.
    flushDraft();
}

bool InputExtendedConnector::compute(bool force)
{
    // The base runs first, since chat() reads the view model it refreshes.
    const bool changed = Connector::compute(force);
    const QString id = chat() ? chat()->serverId : QString();
    // After the first run only another id counts. A new message in the open chat also changes the
    // model, but must not wipe the text being typed.
    if (changed && (!_started || id != _chatId)) {
        _started = true;
        chatChanged();
    }
    return changed;
}

const ContactState *InputExtendedConnector::chat() const
{
    const std::optional<ContactRef> &selected = viewModel().chat;
    return selected ? &selected->get() : nullptr;
}

// The flush has to precede replaceText(), which forgets a waiting save. With no chat open, nothing
// is restored or reset.
void InputExtendedConnector::chatChanged()
{
    // The old chat keeps its last keystrokes.
    flushDraft();
    _chatId = chat() ? chat()->serverId : QString();
    if (_chatId.isEmpty())
        return;
    // Restoring a draft sends no typing signal and saves nothing.
    replaceText(viewModel().draft.text.value_or(QString()));
    // Passing false keeps the draft just restored; true would erase it and store an empty one. The
    // raised generation also discards files still being prepared for the old chat.
    fullReset(false);
    Q_EMIT focusRequested();
}

void InputExtendedConnector::replaceText(const QString &text)
{
    // Text set by the program is not a keystroke, so a waiting save is dropped rather than left to
    // store it as a draft.
    _draftThrottler->cancel();
    _draftChat.reset();
    _text = limitComposerText(textWithCaretAtEnd(text)).value_or(textWithCaretAtEnd(text)).text;
    Q_EMIT textReplaced();
    Q_EMIT stateChanged();
}

void InputExtendedConnector::textEdited(const QString &text, int selectionStart, int selectionEnd)
{
    // A replaced text that the field reports back ends here, so it causes neither a typing signal
    // nor a save.
    if (text == _text)
        return;
    if (isRecording(_mode)) {
        _text.clear();
        Q_EMIT textReplaced();
        return;
    }
    const std::optional<TextEditValue> limited = limitComposerText(TextEditValue {
        .text = text, .selectionStart = selectionStart, .selectionEnd = selectionEnd });
    // The limit yields a value only when it had to change the text; the field is then told to take
    // over the shortened version.
    _text = limited ? limited->text : text;
    if (limited)
        Q_EMIT textReplaced();
    const ContactState *open = chat();
    // Emptying the field is not announced as typing.
    if (open && !_text.isEmpty() && !open->serverId.isEmpty())
        _actions->sendTyping(*open);
    if (open) {
        if (isMessageInputNotEmpty()) {
            // The chat's id is kept with the waiting save, so the text lands in the chat it was
            // typed in.
            _draftChat = _chatId;
            _draftThrottler->waitAndRun([this] { flushDraft(); });
        } else {
            // An emptied input is stored at once. The waiting save goes first, since it has
            // nothing left to store.
            _draftThrottler->cancel();
            _draftChat.reset();
            _actions->updateDraft(_chatId, QString());
        }
    }
    Q_EMIT stateChanged();
}

void InputExtendedConnector::flushDraft()
{
    // An unset _draftChat means that nothing is unsaved. That lets the throttler, a chat change,
    // the program's end and the destructor all call this without saving twice.
    if (!_draftChat)
        return;
    const QString chatId = *_draftChat;
    _draftChat.reset();
    _draftThrottler->cancel();
    _actions->updateDraft(chatId, _text);
}

// Attachments alone are enough to send, without text.
bool InputExtendedConnector::isSendMessageButtonEnabled() const
{
    if (_mode == InputMode::PROCESSING)
        return false;
    return isMessageInputNotEmpty() || !_attached.isEmpty();
}

// Maps each sendable type to its handler. The trimmed text is copied now, while the VOICE, FILE
// and MEDIA handlers read the composer when they run, so build the map right before using it.
QHash<MessageType, std::function<void()>>
InputExtendedConnector::buildSendMessageButtonMethods(std::optional<qint64> ttl)
{
    const QString text = _text.trimmed();
    QHash<MessageType, std::function<void()>> methods;
    methods.insert(MessageType::TEXT, [this, text, ttl] {
        // A text that is just one emoji goes out as EMOJI instead of TEXT.
        _actions->sendText(text, isSingleEmojiText(text) ? MessageType::EMOJI : MessageType::TEXT,
                           std::nullopt, ttl);
        fullReset();
    });
    methods.insert(MessageType::EDIT, [this, text] {
        // An unchanged edit sends nothing but still ends the edit: with the content "hi", the
        // input " hi " is trimmed to the same text.
        if (_target && text != _target->content.value_or(QString())) {
            // The edit works on a copy of the whole message, so its id and other fields go along
            // with the new content.
            MessageState edited = *_target;
            edited.content = text;
            _actions->editMessage(std::move(edited));
        }
        fullReset();
    });
    const Json metadata = quoteMetadata(_target, viewModel().language);
    // A reply carries its quote as metadata: with attachments it is a file message, without them a
    // text message of type QUOTE.
    if (!_attached.isEmpty()) {
        methods.insert(MessageType::QUOTE, [this, files = _attached, text, metadata, ttl] {
            _actions->sendFiles(files, text, metadata, ttl);
            fullReset();
        });
    } else {
        methods.insert(MessageType::QUOTE, [this, text, metadata, ttl] {
            _actions->sendText(text, MessageType::QUOTE, metadata, ttl);
            fullReset();
        });
    }
    // The lifetime is left out for voice messages, even when one was chosen.
    methods.insert(MessageType::VOICE, [this] { sendFileMessage(std::nullopt); });
    methods.insert(MessageType::FILE, [this, ttl] { sendFileMessage(ttl); });
    methods.insert(MessageType::MEDIA, [this, ttl] { sendFileMessage(ttl); });
    return methods;
}

void InputExtendedConnector::sendFileMessage(std::optional<qint64> ttl)
{
    // No quote is passed, because a reply is sent by the QUOTE handler. The files are handed over
    // before fullReset() clears them.
    _actions->sendFiles(_attached, _text.trimmed(), std::nullopt, ttl);
    fullReset();
}

// Resets text, mode and type but keeps target and attachments, which fullReset() clears. If the
// text is already empty, the stored draft is not touched.
void InputExtendedConnector::localReset(bool deleteText)
{
    if (deleteText && !_text.isEmpty()) {
        replaceText(QString());
        if (!_chatId.isEmpty())
            _actions->updateDraft(_chatId, QString());
    }
    _mode = InputMode::DEFAULT;
    _messageType = MessageType::TEXT;
}

void InputExtendedConnector::fullReset(bool deleteText)
{
    localReset(deleteText);
    _attached.clear();
    // Tells a prepare() still running that its files belong to content that no longer exists.
    ++_generation;
    _target.reset();
    _targetType.reset();
    actualizeMode();
    Q_EMIT stateChanged();
    Q_EMIT resetDone();
}

// Derives the mode from _targetType, so code that changes the target calls this afterwards.
// Recording and processing take precedence and are left alone; EDIT without a target falls back to
// DEFAULT.
void InputExtendedConnector::actualizeMode()
{
    if (isRecording(_mode) || _mode == InputMode::PROCESSING)
        return;
    if (_mode == InputMode::MULTISELECT)
        _mode = InputMode::DEFAULT;
    if (_targetType == MessageType::QUOTE)
        _mode = InputMode::REPLY;
    else if (_targetType == MessageType::EDIT)
        _mode = InputMode::EDIT;
    else if (isEditOrReply(_mode))
        _mode = InputMode::DEFAULT;
}

void InputExtendedConnector::send(int ttlSeconds)
{
    if (!isSendMessageButtonEnabled())
        return;
    // Zero or a negative number means a message without a lifetime.
    const std::optional<qint64> ttl
        = ttlSeconds > 0 ? std::optional<qint64>(ttlSeconds) : std::nullopt;
    const auto methods = buildSendMessageButtonMethods(ttl);
    // The target wins: a reply with a picture has the message type MEDIA but the target type
    // QUOTE, so the QUOTE handler runs. A type without a handler sends nothing.
    const auto method = methods.find(_targetType.value_or(_messageType));
    if (method != methods.end())
        (*method)();
    Q_EMIT focusRequested();
}

// Reports the key as handled even when there was nothing to send.
bool InputExtendedConnector::enterPressed()
{
    send();
    return true;
}

bool InputExtendedConnector::upPressed()
{
    // With text in the field the key is left to the caller, for example to move the caret.
    if (!_text.isEmpty())
        return false;
    if (const std::optional<MessageState> own
        = lastOwnEditableMessage(viewModel().messages, viewModel().user.serverId))
        startEdit(own->id);
    return true;
}

// Acts only while replying or editing. It keeps the text, but drops the attachments along with the
// target.
bool InputExtendedConnector::escapePressed()
{
    if (!_targetType)
        return false;
    fullReset(false);
    return true;
}

void InputExtendedConnector::cancelReplyOrEdit()
{
    // While editing, the field holds the old message's text, so it is removed; the text of a reply
    // is the user's own and stays.
    if (_targetType == MessageType::EDIT)
        localReset(true);
    _target.reset();
    _targetType.reset();
    actualizeMode();
    Q_EMIT stateChanged();
}

// Returns a copy, so a target stays valid when the message list changes later.
std::optional<MessageState> InputExtendedConnector::findMessage(const QString &id) const
{
    const MessageList &messages = viewModel().messages;
    const qsizetype at = indexOfMessage(messages, id);
    if (at < 0)
        return std::nullopt;
    return *messages.at(at);
}

// An id that is not among the loaded messages changes nothing. Text and attachments are kept for
// the reply.
void InputExtendedConnector::startReply(const QString &messageId)
{
    const std::optional<MessageState> message = findMessage(messageId);
    if (!message)
        return;
    _target = message;
    _targetType = MessageType::QUOTE;
    actualizeMode();
    Q_EMIT stateChanged();
    Q_EMIT focusRequested();
}

// Takes the message itself, so it need not be in the open chat's loaded list.
void InputExtendedConnector::startReplyTo(const MessageState &message)
{
    _target = message;
    _targetType = MessageType::QUOTE;
    actualizeMode();
    Q_EMIT stateChanged();
    Q_EMIT focusRequested();
}

void InputExtendedConnector::startEdit(const QString &messageId)
{
    const std::optional<MessageState> message = findMessage(messageId);
    if (!message)
        return;
    _target = message;
    _targetType = MessageType::EDIT;
    // An edit sends only text, so attachments are dropped before the message's content fills the
    // field.
    _attached.clear();
    replaceText(message->content.value_or(QString()));
    actualizeMode();
    Q_EMIT stateChanged();
    Q_EMIT focusRequested();
}

QString InputExtendedConnector::cachePath() const
{
    // A path set on the connector goes before the application's own; the result is empty while
    // neither is available.
    if (!_cachePath.isEmpty())
        return _cachePath;
    if (const auto context = optionalService<AppContextHolder>();
        context && context->hasSystemPaths())
        return context->systemPaths().cachePath;
    return {};
}

void InputExtendedConnector::setMessageType(MessageType type)
{
    _messageType = type;
    Q_EMIT stateChanged();
}

// Falls back from the alias to the raw sender, and to an empty string when that is missing too.
QString InputExtendedConnector::authorAlias() const
{
    if (!_target)
        return {};
    return messageAuthorAlias(_target, viewModel().user, viewModel().contactList)
        .value_or(_target->sender.value_or(QString()));
}

QString InputExtendedConnector::lineText() const
{
    if (!_target || !_targetType)
        return {};
    return replyOrEditLineText(*_target, *_targetType, viewModel().language);
}

QVariantList InputExtendedConnector::ttlEntries() const
{
    QVariantList entries;
    for (qint64 seconds : { 3600, 43200, 86400 })
        entries << QVariantMap { { QStringLiteral("seconds"), seconds },
                                 { QStringLiteral("title"), ttlTitle(seconds) } };
    return entries;
}

} // namespace vx
