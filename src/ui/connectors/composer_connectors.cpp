#include "ui/connectors/composer_connectors.h"

#include "actions/contacts/sharing_actions.h"
#include "actions/messages/file_message_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/text_message_actions.h"
#include "actions/settings/settings_actions.h"
#include "context/app_context_holder.h"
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
    QPointer<AppStore> _store;
};

QString mediaTypeName(MediaType type)
{
    return enumText(type);
}

} // namespace

std::shared_ptr<ComposerActions> dispatchingComposerActions(AppStore *store)
{
    return std::make_shared<DispatchingComposerActions>(store);
}

bool isEditOrReply(InputMode mode)
{
    return mode == InputMode::EDIT || mode == InputMode::REPLY;
}

bool isRecording(InputMode mode)
{
    return mode == InputMode::RECORDING || mode == InputMode::RECORDING_HOLD
        || mode == InputMode::RECORDING_PAUSED;
}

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
    if (!model.draft.text)
        model.draft.text = QString();
    return model;
}

struct InputExtendedConnector::Pending
{
    FileInfo file;
    AttachKind kind;
};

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
    for (qint64 seconds : { 3600, 43200, 86400 }) {
        // Sends only while there is something to send; otherwise the menu just closes.
        menu.buttons << ButtonEntity { .title = ttlTitle(seconds), .tapHandler = [this, seconds] {
                                          send(int(seconds));
                                      } };
    }
    _ttlMenu.setParams(std::move(menu));
    connectToStore();
}

InputExtendedConnector::~InputExtendedConnector()
{
    flushDraft();
}

bool InputExtendedConnector::compute(bool force)
{
    const bool changed = Connector::compute(force);
    const QString id = chat() ? chat()->serverId : QString();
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

void InputExtendedConnector::chatChanged()
{
    // The old chat keeps its last keystrokes.
    flushDraft();
    _chatId = chat() ? chat()->serverId : QString();
    if (_chatId.isEmpty())
        return;
    // Restoring a draft sends no typing signal and saves nothing.
    replaceText(viewModel().draft.text.value_or(QString()));
    fullReset(false);
    Q_EMIT focusRequested();
}

void InputExtendedConnector::replaceText(const QString &text)
{
    _draftThrottler->cancel();
    _draftChat.reset();
    _text = limitComposerText(textWithCaretAtEnd(text)).value_or(textWithCaretAtEnd(text)).text;
    Q_EMIT textReplaced();
    Q_EMIT stateChanged();
}

void InputExtendedConnector::textEdited(const QString &text, int selectionStart, int selectionEnd)
{
    if (text == _text)
        return;
    if (isRecording(_mode)) {
        _text.clear();
        Q_EMIT textReplaced();
        return;
    }
    const std::optional<TextEditValue> limited = limitComposerText(TextEditValue {
        .text = text, .selectionStart = selectionStart, .selectionEnd = selectionEnd });
    _text = limited ? limited->text : text;
    if (limited)
        Q_EMIT textReplaced();
    const ContactState *open = chat();
    if (open && !_text.isEmpty() && !open->serverId.isEmpty())
        _actions->sendTyping(*open);
    if (open) {
        if (isMessageInputNotEmpty()) {
            _draftChat = _chatId;
            _draftThrottler->waitAndRun([this] { flushDraft(); });
        } else {
            _draftThrottler->cancel();
            _draftChat.reset();
            _actions->updateDraft(_chatId, QString());
        }
    }
    Q_EMIT stateChanged();
}

void InputExtendedConnector::flushDraft()
{
    if (!_draftChat)
        return;
    const QString chatId = *_draftChat;
    _draftChat.reset();
    _draftThrottler->cancel();
    _actions->updateDraft(chatId, _text);
}

bool InputExtendedConnector::isSendMessageButtonEnabled() const
{
    if (_mode == InputMode::PROCESSING)
        return false;
    return isMessageInputNotEmpty() || !_attached.isEmpty();
}

QHash<MessageType, std::function<void()>>
InputExtendedConnector::buildSendMessageButtonMethods(std::optional<qint64> ttl)
{
    const QString text = _text.trimmed();
    QHash<MessageType, std::function<void()>> methods;
    methods.insert(MessageType::TEXT, [this, text, ttl] {
        _actions->sendText(text, isSingleEmojiText(text) ? MessageType::EMOJI : MessageType::TEXT,
                           std::nullopt, ttl);
        fullReset();
    });
    methods.insert(MessageType::EDIT, [this, text] {
        if (_target && text != _target->content.value_or(QString())) {
            MessageState edited = *_target;
            edited.content = text;
            _actions->editMessage(std::move(edited));
        }
        fullReset();
    });
    const Json metadata = quoteMetadata(_target, viewModel().language);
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
    methods.insert(MessageType::VOICE, [this] { sendFileMessage(std::nullopt); });
    methods.insert(MessageType::FILE, [this, ttl] { sendFileMessage(ttl); });
    methods.insert(MessageType::MEDIA, [this, ttl] { sendFileMessage(ttl); });
    return methods;
}

void InputExtendedConnector::sendFileMessage(std::optional<qint64> ttl)
{
    _actions->sendFiles(_attached, _text.trimmed(), std::nullopt, ttl);
    fullReset();
}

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
    ++_generation;
    _target.reset();
    _targetType.reset();
    actualizeMode();
    Q_EMIT stateChanged();
    Q_EMIT resetDone();
}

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
    const std::optional<qint64> ttl
        = ttlSeconds > 0 ? std::optional<qint64>(ttlSeconds) : std::nullopt;
    const auto methods = buildSendMessageButtonMethods(ttl);
    const auto method = methods.find(_targetType.value_or(_messageType));
    if (method != methods.end())
        (*method)();
    Q_EMIT focusRequested();
}

bool InputExtendedConnector::enterPressed()
{
    send();
    return true;
}

bool InputExtendedConnector::upPressed()
{
    if (!_text.isEmpty())
        return false;
    if (const std::optional<MessageState> own
        = lastOwnEditableMessage(viewModel().messages, viewModel().user.serverId))
        startEdit(own->id);
    return true;
}

bool InputExtendedConnector::escapePressed()
{
    if (!_targetType)
        return false;
    fullReset(false);
    return true;
}

void InputExtendedConnector::cancelReplyOrEdit()
{
    if (_targetType == MessageType::EDIT)
        localReset(true);
    _target.reset();
    _targetType.reset();
    actualizeMode();
    Q_EMIT stateChanged();
}

std::optional<MessageState> InputExtendedConnector::findMessage(const QString &id) const
{
    const MessageList &messages = viewModel().messages;
    const qsizetype at = indexOfMessage(messages, id);
    if (at < 0)
        return std::nullopt;
    return *messages.at(at);
}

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

void InputExtendedConnector::startEdit(const QString &messageId)
{
    const std::optional<MessageState> message = findMessage(messageId);
    if (!message)
        return;
    _target = message;
    _targetType = MessageType::EDIT;
    _attached.clear();
    replaceText(message->content.value_or(QString()));
    actualizeMode();
    Q_EMIT stateChanged();
    Q_EMIT focusRequested();
}

QString InputExtendedConnector::cachePath() const
{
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

MessageType InputExtendedConnector::attachFiles(QList<FileInfo> files)
{
    MessageType result = _messageType;
    bool tooLarge = false;
    QList<Pending> pending;
    for (const FileInfo &file : files) {
        if (file.path.isEmpty())
            continue;
        // Every kind of file is held to the limit here, not first at the upload.
        if (file.size > sizeLimit()) {
            tooLarge = true;
            continue;
        }
        const AttachKind kind = attachKindOf(file);
        switch (kind) {
        case AttachKind::File:
            result = MessageType::FILE;
            _attached.append(FileData(file.name, file.path, MediaType::FILE));
            break;
        case AttachKind::UnsupportedImage:
            if (store())
                store()->logger().w(QStringLiteral("Error getting attaching image size"));
            result = MessageType::FILE;
            _attached.append(FileData(file.name, file.path, MediaType::FILE));
            _actions->toast(S::imageFormatUnsupported() + QLatin1Char(' ') + S::canBeSentAsFile());
            break;
        case AttachKind::Image:
            result = result == MessageType::FILE ? MessageType::FILE : MessageType::MEDIA;
            pending.append({ file, kind });
            break;
        case AttachKind::Video:
            pending.append({ file, kind });
            break;
        }
    }
    if (!pending.isEmpty()) {
        const InputMode previous = _mode;
        _mode = InputMode::PROCESSING;
        _progress = 0;
        Q_EMIT stateChanged();
        prepare(QPointer<InputExtendedConnector>(this), pending, previous, result, _generation);
    } else {
        _messageType = result;
        Q_EMIT stateChanged();
    }
    if (tooLarge)
        _actions->toast(S::fileIsTooLarge(viewModel().fileSizeLimitMb));
    return result;
}

QCoro::Task<> InputExtendedConnector::prepare(QPointer<InputExtendedConnector> self,
                                              QList<Pending> pending, InputMode previous,
                                              MessageType result, int generation)
{
    const QString cache = self->cachePath();
    std::vector<QCoro::Task<FileData>> tasks;
    for (const Pending &p : pending) {
        if (p.kind == AttachKind::Image)
            tasks.push_back(prepareImage(
                p.file.path,
                imageTargetPath(cache, QMimeDatabase().mimeTypeForFile(p.file.path).name())));
        else
            tasks.push_back(prepareVideo(p.file.path, cache));
    }
    QList<FileData> prepared;
    bool failed = false;
    for (qsizetype i = 0; i < qsizetype(tasks.size()); ++i) {
        try {
            prepared.append(co_await std::move(tasks[size_t(i)]));
        } catch (const std::exception &e) {
            // The file goes as it is rather than not at all.
            failed = true;
            prepared.append(FileData(pending[i].file.name, pending[i].file.path, MediaType::FILE));
            if (self && self->store())
                self->store()->logger().w(QStringLiteral("An attached file could not be prepared: ")
                                          + QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        if (self->_generation == generation) {
            self->_progress += 100 / int(tasks.size());
            Q_EMIT self->stateChanged();
        }
    }
    if (!self)
        co_return;
    if (self->_generation != generation) {
        Q_EMIT self->filesPrepared();
        co_return;
    }
    bool tooLarge = false;
    for (const FileData &file : prepared) {
        if (QFileInfo(file.file).size() > self->sizeLimit()) {
            tooLarge = true;
            continue;
        }
        self->_attached.append(file);
    }
    self->_messageType
        = result == MessageType::FILE || failed ? MessageType::FILE : MessageType::MEDIA;
    self->_mode = previous;
    self->actualizeMode();
    Q_EMIT self->stateChanged();
    if (tooLarge)
        self->_actions->toast(S::fileIsTooLarge(self->viewModel().fileSizeLimitMb));
    if (failed)
        self->_actions->toast(S::imageFormatUnsupported() + QLatin1Char(' ')
                              + S::canBeSentAsFile());
    Q_EMIT self->filesPrepared();
}

bool InputExtendedConnector::pasteData(const QMimeData &data)
{
    std::optional<QList<FileInfo>> files;
    try {
        files = filesOfPaste(data, cachePath());
    } catch (const std::exception &e) {
        if (store())
            store()->logger().w(QStringLiteral("The pasted image could not be stored: ")
                                + QString::fromUtf8(e.what()));
        return true;
    }
    if (!files)
        return false;
    attachFiles(*files);
    return true;
}

bool InputExtendedConnector::paste()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && pasteData(*data);
}

void InputExtendedConnector::pickFiles()
{
    choose(QPointer<InputExtendedConnector>(this));
}

QCoro::Task<> InputExtendedConnector::choose(QPointer<InputExtendedConnector> self)
{
    const std::shared_ptr<FileChooser> chooser = optionalService<FileChooser>();
    if (!chooser)
        co_return;
    const QStringList paths = co_await chooser->chooseFiles();
    if (self && !paths.isEmpty())
        self->attachFiles(fileInfosOf(paths));
}

void InputExtendedConnector::attachUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    attachFiles(fileInfosOf(paths));
}

void InputExtendedConnector::removeAttachment(int index)
{
    if (index < 0 || index >= _attached.size())
        return;
    _attached.removeAt(index);
    if (_attached.isEmpty())
        _messageType = MessageType::TEXT;
    Q_EMIT stateChanged();
}

QVariantList InputExtendedConnector::attachments() const
{
    QVariantList list;
    for (const FileData &file : _attached) {
        list << QVariantMap { { QStringLiteral("name"), file.name },
                              { QStringLiteral("path"), file.file },
                              { QStringLiteral("mediaType"), mediaTypeName(file.mediaType) },
                              { QStringLiteral("size"), sizeToStr(QFileInfo(file.file).size()) } };
    }
    return list;
}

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

SmilesBarConnector::SmilesBarConnector(AppStore *store, std::function<void(QString, Json)> onChange,
                                       QObject *parent, SmilesLoader *loader)
    : Connector(store, parent)
    , _onChange(std::move(onChange))
    , _loader(loader)
{
    if (!_loader) {
        auto &registry = ServiceRegistry::instance();
        if (registry.isReady<SmilesLoader>())
            _loader = registry.get<SmilesLoader>().get();
    }
    if (!_onChange) {
        QPointer<AppStore> target(store);
        _onChange = [target](QString key, Json value) {
            if (target)
                target->dispatch(
                    UpdateSettingsAction({ .key = std::move(key), .value = std::move(value) }));
        };
    }
    connectToStore();
    // The order of the smileys is taken when the bar opens.
    if (_loader && hasSmiles() && sortByLastUse()) {
        const SettingsItemState *recent
            = viewModel().settings.item(QStringLiteral("_lastUsedSmiles"));
        _loader->sort(recent ? recent->listValues() : QStringList());
    }
}

QVariantList SmilesBarConnector::smileys() const
{
    QVariantList list;
    if (!_loader || !hasSmiles())
        return list;
    for (int i = 0; i < _loader->itemsCount(); ++i) {
        const std::optional<QString> asset = _loader->getSmileAssetById(i);
        const std::optional<QString> code = _loader->getSmileCodeById(i);
        if (!asset || !code)
            continue;
        list << QVariantMap { { QStringLiteral("source"), QStringLiteral("qrc:/") + *asset },
                              { QStringLiteral("code"), *code } };
    }
    return list;
}

void SmilesBarConnector::smileyUsed(const QString &code)
{
    const std::optional<QString> id = SmilesLoader::getSmileRawCode(code);
    if (id && store())
        store()->dispatch(AddLastUsedSmileAction({ .code = *id }));
}

bool SmilesBarConnector::hasSmiles() const
{
    return viewModel()
        .settings.getValue<bool>(QStringLiteral("useRaderidSmiles"), false)
        .value_or(false);
}

bool SmilesBarConnector::sortByLastUse() const
{
    return viewModel()
        .settings.getValue<bool>(QStringLiteral("_sortSmilesByLastUse"), false)
        .value_or(false);
}

QStringList SmilesBarConnector::tabTitles() const
{
    QStringList titles;
    if (hasSmiles())
        titles << S::smiles();
    titles << S::emoji() << S::gifs() << S::stickers();
    return titles;
}

bool SmilesBarConnector::hasSearchIcon(int index) const
{
    return index == (hasSmiles() ? 2 : 1);
}

void SmilesBarConnector::toggleSort()
{
    _onChange(QStringLiteral("_sortSmilesByLastUse"), Json(!sortByLastUse()));
}

} // namespace vx
