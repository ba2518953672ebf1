#pragma once

#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/server_message_dao.h"
#include "mappers/ordered_map.h"
#include "model/dto/message_do.h"
#include "model/wire/messages.h"
#include "redux/state/contact_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace vx {

class AppContextHolder;
class AppStore;
class CallManager;
class LocalizationManager;
class Logger;
class NotificationsBridge;
class SoundEngine;
struct AppState;

// The services every processor uses, looked up once in the service registry.
struct ProcessorServices
{
    std::shared_ptr<AppStore> store;
    std::shared_ptr<Logger> logger;
    std::shared_ptr<AppContextHolder> context;
    std::shared_ptr<SoundEngine> sounds;
    std::shared_ptr<NotificationsBridge> notifications;
    std::shared_ptr<CallManager> calls;
    std::shared_ptr<LocalizationManager> localization;

    // Throws when one of them is not ready: they are the processors' declared dependencies.
    static ProcessorServices fromRegistry();
};

// The writes of a run of quietly applied messages, made together when the run ends: one
// transaction for the messages instead of one per message. Until then nothing is written, so a
// run cut short is applied again by the next catch-up (the stored ids keep that to once).
struct SilentBatch
{
    // Ids of the run already stored before it started.
    QSet<QString> storedIds;
    std::vector<MessageDO> rows;
    QSet<QString> rowIds;
    QSet<QString> chats;
    // Buffer rows that are done, and those applied but not confirmed.
    QStringList done;
    QStringList processed;

    QCoro::Task<> flush(ServerMessageDAO buffer) const;
};

// The path of a server message through the client. Live: its buffer row is written, a receipt
// goes to the service, then it is applied. In the catch-up: it is applied quietly (the batch
// receipt came before). Either way the own user's messages (another device) and other people's
// take different steps, and the buffer row is deleted once the message is both confirmed and
// applied. Processors live as long as the factory that holds them and run only inside its
// serial queue.
class AbstractMessageProcessor : public QObject
{
public:
    explicit AbstractMessageProcessor(ProcessorServices services);
    ~AbstractMessageProcessor() override;

    // Complete when everything, receipts and writes included, is done; never fail.
    virtual QCoro::Task<> processInteractive(ServerMessage message);
    QCoro::Task<> processSilent(ServerMessage message);
    // The same, writing into `batch` instead of the database.
    QCoro::Task<> processSilent(ServerMessage message, std::shared_ptr<SilentBatch> batch);

    // Whether the own user wrote it (on another device).
    bool isOwn(const ServerMessage &message) const;

protected:
    // The single receipt, then the message is applied, confirmed or not.
    virtual QCoro::Task<> confirm(ServerMessage message);
    virtual QCoro::Task<> processOwn(ServerMessage message);
    virtual QCoro::Task<> processForeign(ServerMessage message);
    virtual QCoro::Task<> processOwnSilent(ServerMessage message);
    virtual QCoro::Task<> processForeignSilent(ServerMessage message);

    QCoro::Task<> process(ServerMessage message);
    QCoro::Task<> commitConfirming(ServerMessage message);
    // Done when confirmed (the row goes); else flagged processed for the next catch-up.
    QCoro::Task<> commitProcessing(ServerMessage message);
    void logConfirmationError(const QString &what, std::exception_ptr error,
                              const QStringList &stack) const;
    // Sends one receipt; true when the service took it.
    QCoro::Task<bool> sendReceipt(ServerMessageType status, QStringList confirmable,
                                  OrderedMap<QStringList> notifiable);
    // The single receipt of a message's own id: READ_CONFIRM, confirmable only.
    QCoro::Task<bool> acknowledge(ServerMessage message);

    // --- shared steps
    // The content under the chat's key; quotes of newer programs too; one emoji becomes EMOJI.
    static void decryptContent(MessageDO &row, const ContactState &contact);
    // False when the message's time to live has run out; else starts its expiry timer.
    bool handleTtl(MessageDO &row);
    QCoro::Task<> commonMessageLogic(MessageDO row, ContactState contact);
    QCoro::Task<> commonSilentMessageLogic(MessageDO row);
    QCoro::Task<> commonOwnMessageLogic(MessageDO row);
    QCoro::Task<> commonDeleteMessageLogic(QString chatId, QStringList ids);
    // The same on its own store: the expiry timer's deletion runs outside the serial queue and
    // may outlive the processors.
    static QCoro::Task<> deleteMessages(std::shared_ptr<AppStore> store, QString chatId,
                                        QStringList ids);
    bool isMessageRead(const ServerMessage &message) const;
    void showIncomingMessagePopup(const MessageDO &row);
    // Whether a row of that id is stored: a message that comes again is applied once.
    QCoro::Task<bool> isStored(QString id) const;
    // The id of the event's notice at `index` among its notices: the same whenever the event is
    // applied, so that one applied again (the program ended before its commit) writes its
    // notices once.
    static QString noticeId(const ServerMessage &event, int index = 0);

    // The steps of person (COMMON, FILE_MESSAGE) and group (CHAT_MESSAGE, CHAT_FILE_MESSAGE)
    // messages: receipt to the sender, then stored with the unread count and the alerts; own
    // messages of another device stored quietly; the catch-up's quiet storing.
    QCoro::Task<> receiveForeign(ServerMessage message, bool group);
    QCoro::Task<> receiveOwn(ServerMessage message, bool group);
    QCoro::Task<> receiveSilent(ServerMessage message, bool group);
    // The files of a file message go into the cache, stored or not.
    void loadMedia(const ServerMessage &message);

    const AppState &state() const;
    QString userServerId() const;
    std::optional<ContactState> contactOf(const QString &serverId) const;
    // The sum of the unread counts of the contact list.
    int totalUnreadCount() const;

    ProcessorServices _services;
    // Set while a batched quiet processing runs.
    std::shared_ptr<SilentBatch> _batch;
    MessageDAO _messageDAO;
    ContactDAO _contactDAO;
    ServerMessageDAO _messagesBufferDAO;
};

// Sends its receipt itself, inside its own steps.
class NonConfirmProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;

protected:
    QCoro::Task<> confirm(ServerMessage message) override;
};

// Call signals: applied at once, no buffer row and no receipt when live.
class InstantMessageProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;
    QCoro::Task<> processInteractive(ServerMessage message) override;
};

// Acknowledges and otherwise ignores.
class UnknownMessageProcessor : public AbstractMessageProcessor
{
public:
    using AbstractMessageProcessor::AbstractMessageProcessor;
};

// "3.1.1" is above "3.1.0": dotted versions compared part by part as numbers.
bool isVersionAbove(const QString &version, const QString &than);
// Whether the JSON array `list` holds the string `id`; false for anything but an array.
bool isListedIn(const Json &list, const QString &id);

} // namespace vx
