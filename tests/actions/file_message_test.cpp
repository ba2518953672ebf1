/*
 * Sends files through the message actions to a test gateway and compares what the service received
 * with the stored rows, the loaded conversation and the reported progress. One file travels with
 * its message in a single multipart request, while several go through a container that is created
 * first and then filled file by file. Until that ends the rows are pending and describe the local
 * files; afterwards they hold the service's media. The remaining tests break this path by
 * stopping, failing or removing a file, or check that captions, quotes and local paths do not
 * leave the device in plain form.
 */
#include "chats_fixture.h"

#include "actions/messages/file_message_actions.h"
#include "actions/messages/forward_action.h"
#include "actions/messages/history_actions.h"
#include "actions/messages/message_metadata.h"
#include "actions/messages/video_thumbnail.h"
#include "modules/service_registry.h"

#include <QFile>

namespace vx::test {
namespace {

using Progress = QList<QPair<qint64, qint64>>;

// Adds recorders for the three ways an upload reports itself: bytes through the action's callback,
// percents from the client, and the list of uploaded files in the open chat. They collect over the
// whole test, so a table of cases clears the ones it reads before each run.
class FileMessageTest : public ChatsTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because the connection below uses the inherited client.
        ChatsTest::SetUp();
        // Every percent each upload publishes, by listener id (the local path).
        QObject::connect(client.get(), &BaseHttpClient::uploadingStarted, client.get(),
                         [this](const QString &id) {
                             // Subscribing from the started signal means no test has to know the
                             // listener id in advance; the percents end up under the path of the
                             // file.
                             client->subscribeToUploadingProgress(
                                 id, [this, id](int percent) { percents[id].append(percent); });
                         });
    }

    // The callback writes into the fixture's list, so one list can span several files of a
    // sending.
    FileSendingProgress recorder()
    {
        return [this](qint64 done, qint64 total) {
            progress.append({ done, total });
        };
    }
    // The "request" field of a multipart request.
    static Json requestOf(const GatewayRequest &request)
    {
        const auto part = request.part(QStringLiteral("request"));
        return part ? json::parse(part->data) : Json();
    }
    // Keeps the order in which the object lists its keys. The comparisons with the receivers and
    // the check for the first metadata key depend on that order.
    static QStringList keysOf(const Json &object)
    {
        QStringList keys;
        for (const auto &[key, value] : object.items())
            keys.append(QString::fromStdString(key));
        return keys;
    }
    // Uses the key of the given chat, so a text encrypted for another receiver does not come out
    // as the expected words. A value that is not a string throws in the conversion.
    QString decrypt(const Json &text, const QString &chatId) const
    {
        return VantreluxCryptoUtils::decryptMessage(QString::fromStdString(text.get<std::string>()),
                                                    keyOf(chatId));
    }
    // Installs `fault` for the `nth` request (1-based) to `path` from now on.
    QMetaObject::Connection failNth(const QByteArray &method, const QString &path, int nth,
                                    Fault fault)
    {
        // The counter is shared because a lambda that is not mutable cannot change its own copy;
        // it can still change what the pointer refers to.
        auto seen = std::make_shared<int>(0);
        return QObject::connect(&gateway, &gateway::TestGateway::requestReceived, &gateway,
                                [this, method, path, nth, fault, seen](const QString &at) {
                                    // The signal carries only the path, so the method is read from
                                    // the request logged last, which is the one being announced.
                                    // Other requests do not count towards nth.
                                    if (at != path || gateway.requests().last().method != method)
                                        return;
                                    // Equality makes the fault go in once: with nth at 2 the first
                                    // and the third request pass untouched. It is installed while
                                    // the request is being announced, so that this same request
                                    // meets it.
                                    if (++*seen == nth)
                                        gateway.fail(method, path, fault);
                                });
    }
    // Every "uploaded" list the chat's last message showed, in order, each once.
    void watchUploaded(const QString &chatId)
    {
        // Looks at the last message after each state change. A finished message has no "uploaded"
        // entry, so a watcher still connected from an earlier case adds nothing.
        QObject::connect(store.get(), &AppStore::stateChanged, store.get(), [this, chatId] {
            const ConversationState *c = store->state().conversations.find(chatId);
            if (!c || c->messages.isEmpty())
                return;
            const Json shown = c->messages.last()->decodedMetadata().value("uploaded", Json());
            if (!shown.is_array() || shown.empty())
                return;
            // Only file names are kept, so the expected lists need not know the folder the test
            // files are in.
            QStringList names;
            for (const Json &path : shown)
                names.append(QFileInfo(QString::fromStdString(path.get<std::string>())).fileName());
            // The state also changes for other reasons, such as progress, and the same list would
            // then be recorded again.
            if (uploaded.isEmpty() || uploaded.last() != names)
                uploaded.append(names);
        });
    }

    Progress progress;
    QHash<QString, QList<int>> percents;
    QList<QStringList> uploaded;
};

// Accepts a series whose byte count never falls and whose total stays the same: (0, 6000), (1000,
// 6000) passes, and (1000, 6000), (500, 6000) does not. An empty or single-entry series passes as
// well, so the callers check separately that steps were recorded.
bool monotone(const Progress &progress)
{
    for (qsizetype i = 1; i < progress.size(); ++i) {
        if (progress[i].first < progress[i - 1].first || progress[i].second != progress[0].second)
            return false;
    }
    return true;
}

// One file goes with the message in one multipart request per kind of receiver.
TEST_F(FileMessageTest, OneFileToPersonsOrAGroup)
{
    // The receiver kind decides the path and the type of the queued message, and the media type
    // decides the row's type. The last field names the person whose queue is read; for the group
    // that is a member, not the group's own id.
    struct Case
    {
        const char *name;
        QList<ContactState> receivers;
        const char *path;
        MediaType mediaType;
        const char *fileName;
        MessageType rowType;
        const char *queuedType;
        QString queuedFor;
    } cases[] = {
        { "an image to two persons",
          { person, other },
          "/api/server/file/message",
          MediaType::IMAGE,
          "photo.jpg",
          MessageType::MEDIA,
          "FILE_MESSAGE",
          kOther },
        { "a document to a group",
          { group },
          "/api/server/file/chat",
          MediaType::FILE,
          "notes.pdf",
          MessageType::FILE,
          "CHAT_FILE_MESSAGE",
          kPerson },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        progress.clear();
        percents.clear();
        const QByteArray bytes(300000, 'p');
        const FileData file = localFile(QString::fromUtf8(c.fileName), c.mediaType, bytes);
        run(SendFileMessageAction({ .text = QStringLiteral("look at this"),
                                    .receivers = c.receivers,
                                    .files = QList<FileData> { file },
                                    .onProgress = recorder() }));

        // Two persons still make one request, because both are listed in its "receivers" with a
        // text of their own.
        const QList<GatewayRequest> sent = gateway.requests("POST", QString::fromUtf8(c.path));
        ASSERT_EQ(sent.size(), 1);
        const Json request = requestOf(sent[0]);
        QStringList expectedReceivers;
        for (const ContactState &r : c.receivers)
            expectedReceivers.append(r.serverId);
        EXPECT_EQ(keysOf(request["receivers"]), expectedReceivers);
        for (const ContactState &r : c.receivers) {
            const Json data = request["receivers"][r.serverId.toStdString()];
            EXPECT_EQ(decrypt(data["text"], r.serverId), QStringLiteral("look at this"))
                << "the caption travels under the receiver's key";
        }
        // A picture's id is its file name without the extension, "photo" for "photo.jpg". A
        // document is sent without an id, and the service chooses one.
        if (c.mediaType == MediaType::FILE)
            EXPECT_TRUE(request["fileId"].is_null());
        else
            EXPECT_EQ(request["fileId"], "photo");
        EXPECT_EQ(request["mediaType"], enumName(c.mediaType));
        EXPECT_TRUE(request["ttl"].is_null());
        EXPECT_EQ(request["metadata"],
                  json::parse(std::string_view(R"({"ttl":null,"client-version":"3.2.1"})")));
        EXPECT_EQ(sent[0].part(QStringLiteral("file"))->data, bytes) << "sent as it is";
        EXPECT_EQ(sent[0].part(QStringLiteral("file"))->fileName, QString::fromUtf8(c.fileName));

        const std::vector<MessageDO> rows = storedMessages();
        // Locally there is one row per receiver: two for the persons, one for the group.
        ASSERT_EQ(rows.size(), size_t(c.receivers.size()));
        const QList<Json> delivered = queued(c.queuedFor, c.queuedType);
        ASSERT_EQ(delivered.size(), 1);
        // What the receiver gets shows the plain file name and not the local path.
        EXPECT_EQ(delivered[0]["metadata"]["mediaFiles"][0]["name"], c.fileName);
        // A document's id is the service's own.
        const Json mediaId = delivered[0]["metadata"]["mediaFiles"][0]["id"];
        if (c.mediaType != MediaType::FILE) {
            EXPECT_EQ(mediaId, "photo");
        }
        for (const MessageDO &row : rows) {
            EXPECT_EQ(row.status, MessageStatus::SENT);
            EXPECT_EQ(row.type, c.rowType);
            const Json metadata = row.decodedMetadata();
            EXPECT_EQ(metadata["mediaFiles"].size(), 1u);
            // The row has to take over the id the service delivered. For a document this is the
            // only place where the id can come from, so it is compared with the queued message
            // instead of a fixed value.
            EXPECT_EQ(metadata["mediaFiles"][0]["id"], mediaId);
            EXPECT_EQ(metadata["mediaFiles"][0]["name"], c.fileName) << "the service's media";
            EXPECT_EQ(metadata["sender"], kServerId.toStdString());
            EXPECT_FALSE(metadata.contains("uploading"));
            EXPECT_FALSE(metadata.contains("uploaded"));
            // Looks at the raw text, since parsing would hide the layout. The line break and
            // single space before the key tell the indented form from a compact one.
            EXPECT_TRUE(row.metadata().contains(QStringLiteral("\n \"ttl\": null")))
                << "the mapper's indented layout";
            // The open conversation is replaced along with the row, so it must show the service's
            // media too and not the upload's placeholder.
            const ConversationState *shown = store->state().conversations.find(row.chatId);
            ASSERT_NE(shown, nullptr);
            ASSERT_EQ(shown->messages.size(), 1);
            EXPECT_EQ(shown->messages.last()->id, row.id);
            const Json loaded = shown->messages.last()->decodedMetadata();
            EXPECT_EQ(loaded["mediaFiles"][0]["name"], c.fileName);
            EXPECT_FALSE(loaded.contains("uploading"));
        }
        // Progress counts the bytes of the file, not of the multipart body around it, so it runs
        // from (0, 300000) to (300000, 300000).
        const qint64 size = bytes.size();
        ASSERT_GE(progress.size(), 2);
        EXPECT_EQ(progress.first(), (QPair<qint64, qint64>(0, size)));
        EXPECT_EQ(progress.last(), (QPair<qint64, qint64>(size, size)));
        EXPECT_TRUE(monotone(progress));
        ASSERT_FALSE(percents.value(file.file).isEmpty());
        EXPECT_EQ(percents.value(file.file).last(), 100);
        // Once sent, the path must no longer count as uploading.
        EXPECT_FALSE(client->isUploading(file.file));
    }
}

// Several files: a container, then each file into it in order; the open chat sees the uploaded
// ones grow, the progress stands at each file's end exactly.
TEST_F(FileMessageTest, SeveralFilesGoThroughAContainer)
{
    struct Case
    {
        const char *name;
        ContactState receiver;
        const char *containerType;
        QString watched;
    } cases[] = { { "to a person", person, "MESSAGE", kPerson },
                  { "to a group", group, "CHAT", groupId } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        progress.clear();
        uploaded.clear();
        // The sizes differ so that each file ends at its own total: 1000, then 1000 + 2000 = 3000,
        // then 3000 + 3000 = 6000.
        const QList<FileData> files
            = { localFile(QStringLiteral("a.jpg"), MediaType::IMAGE, QByteArray(1000, 'a')),
                localFile(QStringLiteral("b.jpg"), MediaType::IMAGE, QByteArray(2000, 'b')),
                localFile(QStringLiteral("c.m4a"), MediaType::VOICE, QByteArray(3000, 'c')) };
        // Connected before the sending, as the growing list is visible only while the upload runs.
        watchUploaded(c.watched);
        run(SendFileMessageAction({ .receivers = QList<ContactState> { c.receiver },
                                    .files = files,
                                    .onProgress = recorder() }));

        const QList<GatewayRequest> created
            = gateway.requests("POST", QStringLiteral("/api/server/file/multi"));
        ASSERT_EQ(created.size(), 1);
        const Json container = json::parse(created[0].body);
        EXPECT_EQ(container["countFiles"], 3);
        EXPECT_EQ(container["type"], c.containerType);
        EXPECT_EQ(keysOf(container["receivers"]), QStringList { c.receiver.serverId });
        const QList<GatewayRequest> puts
            = gateway.requests("PUT", QStringLiteral("/api/server/file/multi"));
        ASSERT_EQ(puts.size(), 3);
        // The ids are the file names without their extensions, and their order shows that the
        // files go up in the order they were given.
        const char *ids[] = { "a", "b", "c" };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(requestOf(puts[i])["fileId"], ids[i]);

        const std::vector<MessageDO> rows = storedMessages();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].status, MessageStatus::SENT);
        EXPECT_EQ(rows[0].type, MessageType::VOICE) << "a voice note among pictures";
        const Json media = rows[0].decodedMetadata()["mediaFiles"];
        ASSERT_EQ(media.size(), 3u) << "the whole message's media";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(media[i]["id"], ids[i]);

        // The full history is compared, so a skipped step, a changed order or a file shown too
        // early would all fail.
        EXPECT_EQ(uploaded,
                  (QList<QStringList> { { QStringLiteral("a.jpg") },
                                        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") },
                                        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                                          QStringLiteral("c.m4a") } }));
        // The list belongs to the running upload and disappears from the message when it is
        // finished.
        EXPECT_FALSE(store->state()
                         .conversations.find(c.watched)
                         ->messages.last()
                         ->decodedMetadata()
                         .contains("uploaded"));
        EXPECT_TRUE(monotone(progress));
        // Picks out the steps at the start and at each file's end. The exact comparison also wants
        // each of them once: if the second file began by reporting 1000 again, that pair would
        // appear twice.
        Progress boundaries;
        for (const auto &step : progress) {
            if (step.first == 0 || step.first == 1000 || step.first == 3000 || step.first == 6000)
                boundaries.append(step);
        }
        EXPECT_EQ(boundaries,
                  (Progress { { 0, 6000 }, { 1000, 6000 }, { 3000, 6000 }, { 6000, 6000 } }));
    }
}

// The container a file goes into is the one the service made.
TEST_F(FileMessageTest, FilesGoIntoTheirOwnContainer)
{
    const QList<FileData> files = { localFile(QStringLiteral("a.jpg"), MediaType::IMAGE, "a"),
                                    localFile(QStringLiteral("b.jpg"), MediaType::IMAGE, "b") };
    // Two persons share one container, so each file is uploaded once and not once per receiver.
    run(SendFileMessageAction(
        { .receivers = QList<ContactState> { person, other }, .files = files }));
    const QStringList containers = gateway.model().containerIds();
    ASSERT_EQ(containers.size(), 1);
    // The id in each upload has to be the one the service returned, not one the client made up.
    for (const GatewayRequest &put :
         gateway.requests("PUT", QStringLiteral("/api/server/file/multi")))
        EXPECT_EQ(requestOf(put)["messageId"], containers.first().toStdString());
    // The shared container still becomes one message for each of the two receivers.
    EXPECT_EQ(queued(kPerson, "FILE_MESSAGE").size(), 1);
    EXPECT_EQ(queued(kOther, "FILE_MESSAGE").size(), 1);
}

// The user stops the upload through the file's path: the rows go, locally; a container goes on
// the service too and no later file is uploaded.
TEST_F(FileMessageTest, CancellingAnUpload)
{
    // Crosses a single file and a container with persons and a group, since each combination has
    // its own request path or number of rows to remove.
    struct Case
    {
        const char *name;
        int files;
        QByteArray method;
        QString path;
        // The request held back, whose file is then stopped.
        int heldRequest;
        QList<ContactState> receivers;
    } cases[] = {
        { "a single file to persons",
          1,
          "POST",
          QStringLiteral("/api/server/file/message"),
          1,
          { person, other } },
        { "the second of three to persons",
          3,
          "PUT",
          QStringLiteral("/api/server/file/multi"),
          2,
          { person, other } },
        { "a single file to a group",
          1,
          "POST",
          QStringLiteral("/api/server/file/chat"),
          1,
          { group } },
        { "the second of three to a group",
          3,
          "PUT",
          QStringLiteral("/api/server/file/multi"),
          2,
          { group } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        gateway.clearFaults();
        QList<FileData> files;
        // Each file has its own name and content: f0.jpg filled with '0', f1.jpg with '1' and so
        // on.
        for (int i = 0; i < c.files; ++i)
            files.append(localFile(QStringLiteral("f%1.jpg").arg(i), MediaType::IMAGE,
                                   QByteArray(500, char('0' + i))));
        // The count of held requests only grows.
        const int heldBefore = gateway.held();
        const QMetaObject::Connection holding
            = failNth(c.method, c.path, c.heldRequest, Fault::hang());
        // Started without waiting for its end, because the held request gets no answer and the
        // sending stays open until the upload is stopped.
        Pending<void> sending(store->dispatchFuture(
            SendFileMessageAction({ .receivers = c.receivers, .files = files })));
        // Only now is the chosen request under way. Stopping earlier could hit a file whose upload
        // has not begun.
        ASSERT_TRUE(pumpUntil([&] { return gateway.held() == heldBefore + 1; }));

        // While it runs the rows show the local files.
        std::vector<MessageDO> rows = storedMessages();
        ASSERT_EQ(rows.size(), size_t(c.receivers.size()));
        for (const MessageDO &row : rows) {
            EXPECT_EQ(row.status, MessageStatus::PENDING);
            const Json metadata = row.decodedMetadata();
            EXPECT_EQ(metadata["uploading"].size(), size_t(c.files));
            EXPECT_EQ(metadata["uploaded"], Json::array()) << "the stored row keeps it empty";
            // While the upload runs, "mediaFiles" holds the full local path as its name. The
            // service's plain name replaces it after a successful sending.
            EXPECT_EQ(metadata["mediaFiles"][0]["name"], files[0].file.toStdString());
        }

        // Requests count from 1 and files from 0, so holding the second request stops files[1].
        const QString stopped = files[c.heldRequest - 1].file;
        EXPECT_TRUE(client->stopUploading({ stopped }));
        // The stopped upload must end the sending as well, or the caller's future would stay open.
        ASSERT_TRUE(sending.wait());
        ASSERT_TRUE(pumpUntil([&] { return storedMessages().empty(); }));
        for (const ContactState &receiver : c.receivers)
            EXPECT_TRUE(loadedIds(receiver.serverId).isEmpty());
        // A stop by the user is final: unlike a failed upload it must not come back through the
        // resend queue.
        EXPECT_EQ(resendQueue->size(), 0);
        // Leaves time for a wrongly started upload to reach the gateway before the count. With
        // three files and the second one held, the count has to stay at 2.
        pumpFor(50ms);
        EXPECT_EQ(gateway.count(c.method, c.path), c.heldRequest) << "no later file";
        // A single file never had a container, so there is a deletion to look for only with
        // several files.
        if (c.files > 1) {
            EXPECT_EQ(gateway.requests("DELETE").size(), 1);
            EXPECT_TRUE(gateway.model().containerIds().isEmpty());
        }
        // Both kinds are checked in the person's queue, because a group's message arrives there
        // under its own type.
        EXPECT_TRUE(queued(kPerson, "FILE_MESSAGE").isEmpty());
        EXPECT_TRUE(queued(kPerson, "CHAT_FILE_MESSAGE").isEmpty());
        // Ends this case's counting, so that requests of later cases on the same path are not seen
        // by it.
        QObject::disconnect(holding);
    }
}

// A container stops at the first file that fails: the half-filled container is deleted, the
// sending is queued once and the resend fills a new container; the receiver gets one message.
TEST_F(FileMessageTest, AContainerStopsAtAFailedFile)
{
    // The test sends only once; the row can reach the sent state only through the resend that
    // follows the failure.
    setConnected(true);
    const QList<FileData> files
        = { localFile(QStringLiteral("a.jpg"), MediaType::IMAGE, QByteArray(100, 'a')),
            localFile(QStringLiteral("b.jpg"), MediaType::IMAGE, QByteArray(100, 'b')),
            localFile(QStringLiteral("c.jpg"), MediaType::IMAGE, QByteArray(100, 'c')) };
    const QString multi = QStringLiteral("/api/server/file/multi");
    // Only the second upload fails. The first file is then already in the container, which makes
    // it half filled.
    failNth("PUT", multi, 2, Fault::logical(50000, QStringLiteral("busy")));
    run(SendFileMessageAction({ .receivers = QList<ContactState> { person }, .files = files }));
    ASSERT_TRUE(pumpUntil([this] {
        const std::vector<MessageDO> rows = storedMessages();
        return rows.size() == 1 && rows[0].status == MessageStatus::SENT;
    }));
    const QList<GatewayRequest> puts = gateway.requests("PUT", multi);
    // Two uploads in the first round, the third file never tried, and three in the second round
    // make 5. Index 2 is therefore the first upload of the resend and has to be "a" again.
    ASSERT_EQ(puts.size(), 5) << "two, the second failing, then all three again";
    EXPECT_EQ(requestOf(puts[2])["fileId"], "a");
    EXPECT_EQ(gateway.count("POST", multi), 2) << "the resend makes a new container";
    const QList<GatewayRequest> deleted = gateway.requests("DELETE");
    // The one deletion must name the container used by the first round; deleting the new one would
    // lose the message.
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_TRUE(deleted[0].path().endsWith(
        QString::fromStdString(requestOf(puts[0])["messageId"].get<std::string>())))
        << "the half-filled one";
    EXPECT_EQ(gateway.model().containerIds().size(), 1);
    EXPECT_EQ(queued(kPerson, "FILE_MESSAGE").size(), 1) << "one message reaches the receiver";
    EXPECT_EQ(resendQueue->size(), 0);
    // One log entry shows that the failure was handled once for the sending as a whole and not for
    // each file.
    EXPECT_EQ(int(stateLog().count(QStringLiteral("Error in SendPersonFileMessageAction"))), 1);
    EXPECT_EQ(storedMessages().size(), 1u);
}

// A quote with files is encrypted for each receiver, so each receiver gets its own request.
TEST_F(FileMessageTest, AQuoteWithFilesTravelsUnderEachReceiversKey)
{
    // The quoted message is a text and the answer a voice note, so the reply type checked below
    // cannot have been copied from the quote.
    const Json quote = { { "quote", "the quoted words" },
                         { "author", kPerson.toStdString() },
                         { "time", 1700 },
                         { "messageId", "m0" },
                         { "quotedMessageType", "TEXT" } };
    const FileData file = localFile(QStringLiteral("v.m4a"), MediaType::VOICE, "voice");
    run(SendFileMessageAction({ .receivers = QList<ContactState> { person, other, group },
                                .files = QList<FileData> { file },
                                .metadata = quote }));
    // The group's request is added after those of the persons, which gives the order the final
    // comparison of receivers expects.
    QList<GatewayRequest> sent
        = gateway.requests("POST", QStringLiteral("/api/server/file/message"));
    sent += gateway.requests("POST", QStringLiteral("/api/server/file/chat"));
    ASSERT_EQ(sent.size(), 3);
    QStringList reached;
    for (const GatewayRequest &one : sent) {
        const Json request = requestOf(one);
        const QStringList to = keysOf(request["receivers"]);
        // With one shared request the quote could be encrypted under one key only, and the other
        // receivers could not read it.
        ASSERT_EQ(to.size(), 1);
        reached += to;
        const Json metadata = request["metadata"];
        // The reply type has to lead the metadata, ahead of the keys given by the caller, so its
        // position is checked as well as its value.
        EXPECT_EQ(keysOf(metadata).first(), QStringLiteral("replyType"));
        EXPECT_EQ(metadata["replyType"], "VOICE");
        EXPECT_EQ(metadata["author"], kPerson.toStdString());
        EXPECT_NE(metadata["quote"], "the quoted words");
        EXPECT_EQ(decrypt(metadata["quote"], to.first()), QStringLiteral("the quoted words"));
    }
    EXPECT_EQ(reached, (QStringList { kPerson, kOther, groupId }));
    for (const MessageDO &row : storedMessages()) {
        // The quote wins over the file: the row is stored as a quote, and the kind of file remains
        // in "replyType".
        EXPECT_EQ(row.type, MessageType::QUOTE);
        EXPECT_EQ(row.status, MessageStatus::SENT);
        EXPECT_EQ(row.decodedMetadata()["replyType"], "VOICE");
        EXPECT_EQ(row.decodedMetadata()["quote"], "the quoted words") << "kept plain locally";
    }
    const QList<Json> delivered = queued(kOther, "FILE_MESSAGE");
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(decrypt(delivered[0]["metadata"]["quote"], kOther),
              QStringLiteral("the quoted words"));
}

// A file that is gone deletes the rows of every receiver and is not retried.
TEST_F(FileMessageTest, AMissingFileDeletesTheRowsOfEveryReceiver)
{
    // The resend queue and the requests are looked at while connected, so a missing connection
    // cannot be why nothing is sent again.
    setConnected(true);
    struct Case
    {
        const char *name;
        int files;
        // Which file goes, and when: before the sending, or once the first upload arrived.
        int gone;
        bool whileUploading;
    } cases[] = { { "a single file removed before", 1, 0, false },
                  { "the second of two removed during the first upload", 2, 1, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        QList<FileData> files;
        for (int i = 0; i < c.files; ++i)
            files.append(localFile(QStringLiteral("m%1.jpg").arg(i), MediaType::IMAGE, "bytes"));
        // The path is copied, since the handler below captures it by value and can run at any
        // point of the sending.
        const QString gone = files[c.gone].file;
        QMetaObject::Connection removing;
        if (c.whileUploading) {
            removing = QObject::connect(&gateway, &gateway::TestGateway::requestReceived, &gateway,
                                        [gone](const QString &path) {
                                            // The handler runs for each request to this path.
                                            // Removing a file that is already gone just returns
                                            // false, so the repetition does no harm.
                                            if (path.endsWith(QLatin1String("file/multi")))
                                                QFile::remove(gone);
                                        });
        } else {
            QFile::remove(gone);
        }
        // The log grows over the whole test, so the count from before is the base. One more entry
        // for two receivers means that the loss is reported once and not for each row.
        const qsizetype logged
            = stateLog().count(QStringLiteral("File not found, deleting message"));
        run(SendFileMessageAction(
            { .receivers = QList<ContactState> { person, other }, .files = files }));
        // Waits for the rows of both persons, because they share the missing file and neither can
        // be sent without it.
        ASSERT_TRUE(pumpUntil([&] { return storedMessages().empty(); }));
        QObject::disconnect(removing);
        EXPECT_TRUE(loadedIds(kPerson).isEmpty());
        EXPECT_TRUE(loadedIds(kOther).isEmpty());
        EXPECT_EQ(stateLog().count(QStringLiteral("File not found, deleting message")), logged + 1);
        EXPECT_EQ(resendQueue->size(), 0);
        // With a single file the loss is noticed before any request, so the service hears nothing
        // about the message.
        EXPECT_EQ(gateway.count("POST", QStringLiteral("/api/server/file/message")), 0);
        EXPECT_TRUE(queued(kPerson, "FILE_MESSAGE").isEmpty());
        if (c.files > 1) {
            EXPECT_TRUE(gateway.model().containerIds().isEmpty()) << "the container went too";
        }
    }
}

// Nothing but the attachment leaves the device in plain text; the support chat keeps its rows.
TEST_F(FileMessageTest, ChatsThatGetNoUpload)
{
    setConnected(true);
    // A key this short cannot be used for encryption. The caption could then only go out in plain
    // text, so the whole message has to stay on the device.
    const ContactState keyless
        = addContact(QStringLiteral("keyless"), ContactType::PERSON, QStringLiteral("short"));
    // The two chats differ in the row they keep: the person's stays pending, while the support
    // chat's is static from the start.
    struct Case
    {
        const char *name;
        ContactState receiver;
        MessageStatus status;
    } cases[] = { { "a person without a usable key", keyless, MessageStatus::PENDING },
                  { "the support chat", support, MessageStatus::STATIC } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        const FileData file = localFile(QStringLiteral("secret.jpg"), MediaType::IMAGE, "img");
        run(SendFileMessageAction({ .text = QStringLiteral("secret caption"),
                                    .receivers = QList<ContactState> { c.receiver },
                                    .files = QList<FileData> { file } }));
        // Moves the time on far enough for delayed work to run, so that a late upload or retry
        // would show up in the log.
        advance(10s);
        EXPECT_TRUE(gateway.requests().isEmpty());
        const std::vector<MessageDO> rows = storedMessages();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].status, c.status);
        // A pending row alone is not enough to enter the queue; without a usable key a retry would
        // end the same way.
        EXPECT_EQ(resendQueue->size(), 0);
    }
}

// The service makes a video's thumbnail; the client fetches it a second after the upload.
TEST_F(FileMessageTest, AVideoThumbnailIsFetchedAfterTheUpload)
{
    const FileData video = localFile(QStringLiteral("clip.mp4"), MediaType::VIDEO, "moving");
    // Read before the sending, so that the repaint caused by the thumbnail can be counted against
    // it.
    const int repaints = store->state().common.forceRepaintsCounter;
    run(SendFileMessageAction(
        { .receivers = QList<ContactState> { person }, .files = QList<FileData> { video } }));
    const QString thumbnail = videoThumbnailPath(video.file);
    // The upload is finished here but the thumbnail must not be there yet, as it is asked for only
    // after the delay.
    EXPECT_FALSE(QFile::exists(thumbnail));
    advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(thumbnail); }));
    // The id in the path is the video's name without its extension, and a count of 1 rules out a
    // repeated fetch.
    EXPECT_EQ(gateway.count("GET", QStringLiteral("/api/server/file/thumbnail/clip")), 1);
    QFile written(thumbnail);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), *gateway.model().file(QStringLiteral("clip"))->thumbnail);
    // The picture lands in a file, which changes nothing in the message itself, so the views need
    // one forced repaint to show it.
    EXPECT_TRUE(
        pumpUntil([&] { return store->state().common.forceRepaintsCounter == repaints + 1; }));
}

// A pending file row sent again rebuilds its attachments from "uploading".
TEST_F(FileMessageTest, AttachmentsOfAStoredRow)
{
    // The metadata is written by hand to cover entries that lack a field: "b.bin" has no media
    // type, "c.mp4" has an unknown one and "d.m4a" has no file name.
    MessageDO row(kPerson, std::nullopt, QDateTime::currentDateTime(), QStringLiteral("r1"),
                  QStringLiteral(R"({"uploading":{"/home/u/a.jpg":{"fileName":"A.jpg",)"
                                 R"("mediaType":"IMAGE"},"/home/u/b.bin":{"fileName":"b"},)"
                                 R"("/home/u/c.mp4":{"fileName":"c.mp4","mediaType":"MOVIE"},)"
                                 R"("/home/u/d.m4a":{"mediaType":"VOICE"}}})"),
                  MessageStatus::PENDING, MessageType::FILE);
    const QList<FileData> files = SendFileMessageAction::filesOf(row);
    ASSERT_EQ(files.size(), 4);
    // A missing or unknown media type falls back to a plain file, and a missing name to the last
    // part of the path, so "/home/u/d.m4a" becomes "d.m4a". The order is that of the "uploading"
    // entries.
    const struct
    {
        const char *file;
        const char *name;
        MediaType type;
    } expected[] = { { "/home/u/a.jpg", "A.jpg", MediaType::IMAGE },
                     { "/home/u/b.bin", "b", MediaType::FILE },
                     { "/home/u/c.mp4", "c.mp4", MediaType::FILE },
                     { "/home/u/d.m4a", "d.m4a", MediaType::VOICE } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(files[i].file, QString::fromUtf8(expected[i].file));
        EXPECT_EQ(files[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(files[i].mediaType, expected[i].type) << expected[i].file;
    }
}

// The local paths a row keeps ("mediaFiles" names while uploading, "uploading" keys, a quoted
// file's name) stay on the device, whatever the sending: single, container, forward of a row
// still uploading, resend after a restart.
TEST_F(FileMessageTest, NoLocalPathReachesARequest)
{
    // The folder is searched for as a whole, so a path in any field is found, whichever file it
    // belongs to.
    const QString local = home.path();
    const FileData one = localFile(QStringLiteral("one.jpg"), MediaType::IMAGE, "one");
    const FileData two = localFile(QStringLiteral("two.m4a"), MediaType::VOICE, "two");
    // The quoted file's name is itself a local path, as it would be when a message of this device
    // is quoted.
    const Json quote
        = { { "quote", "words" },
            { "author", kPerson.toStdString() },
            { "quotedMediaFiles",
              Json::array({ { { "id", "q" },
                              { "name", (local + QStringLiteral("/q.jpg")).toStdString() },
                              { "mediaType", "IMAGE" } } }) } };
    // A row of this device still uploading its two files.
    const auto uploadingRow = [&] {
        // Refusing the container leaves a stored row that still describes its local files, which
        // is the starting point for the forward and the resend.
        gateway.fail("POST", QStringLiteral("/api/server/file/multi"),
                     Fault::logical(40300, QStringLiteral("not now")));
        run(SendFileMessageAction({ .receivers = QList<ContactState> { person },
                                    .files = QList<FileData> { one, two } }));
        const std::vector<MessageDO> rows = storedMessages();
        EXPECT_EQ(rows.size(), 1u);
        // Confirms that the row does hold the local folder; without that, the search in the
        // requests would prove nothing.
        EXPECT_TRUE(rows.at(0).metadata().contains(local)) << "kept on the device";
        // Forgets the refused attempt, so that only the requests of the forward or the resend
        // remain in the log.
        gateway.clearLog();
        return rows.at(0);
    };
    const struct
    {
        const char *name;
        std::function<void()> send;
    } cases[] = {
        { "one file with a quote",
          [&] {
              run(SendFileMessageAction({ .receivers = QList<ContactState> { person, group },
                                          .files = QList<FileData> { one },
                                          .metadata = quote }));
          } },
        { "a container",
          [&] {
              run(SendFileMessageAction({ .receivers = QList<ContactState> { person, group },
                                          .files = QList<FileData> { one, two } }));
          } },
        { "a forward of a row still uploading",
          [&] {
              // The forward is built from the stored row, local names included, and has to replace
              // them before it sends anything to the new receivers.
              const MessageState row = MessageState::fromModel(uploadingRow());
              run(ForwardAction({ .messages = { row }, .receivers = { other, group } }));
          } },
        { "a resend after a restart",
          [&] {
              uploadingRow();
              // Starts from the stored rows alone, the way pending messages are picked up after a
              // restart.
              run(ResendPendingMessagesAction());
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(MessageDAO().deleteAll());
        gateway.clearLog();
        c.send();
        // A sending that made no request would pass the search below without having shown
        // anything.
        ASSERT_FALSE(gateway.requests().isEmpty());
        EXPECT_FALSE(everythingSent().contains(local.toUtf8()));
        // The queues show what receivers would get, which may be assembled by the service from
        // fields the client sent earlier.
        for (const QList<Json> &queue : { gateway.model().pendingMessages(kPerson),
                                          gateway.model().pendingMessages(kOther) }) {
            for (const Json &message : queue)
                EXPECT_FALSE(QByteArray::fromStdString(message.dump()).contains(local.toUtf8()));
        }
    }
}

} // namespace
} // namespace vx::test
