// FileMessageHttpAPI over the gateway's file service, through the registered client.
#include "api_fixture.h"

#include "http/file_message_http_api.h"
#include "modules/service_registry.h"

#include <QFile>
#include <QTemporaryDir>

namespace vx::test {
namespace {

// Calls the static functions of FileMessageHttpAPI and checks both ends of each exchange: which
// callbacks ran, from the log in Calls, and what the gateway received or stored. A call has to be
// awaited before its log is read, because the callbacks fill it while the call runs. The functions
// take no client as an argument but find it through the service registry, which is why the last
// test can take it away. Comparing the whole log, and not just one entry, also proves that no
// other recorded callback ran.
class FileMessageApiTest : public ApiTest
{
protected:
    // Builds a request for two receivers, one with a caption and one without. The map keeps
    // insertion order, and the tests rely on it: bob's p1 is expected in the first answer and
    // carol's p2 in the second. The file id matches the base name of the abc.jpg that is sent with
    // it.
    static CreateFileMessageRequest receivers()
    {
        OrderedMap<FileMessageRequestData> to;
        to.insert(QStringLiteral("bob"), { QStringLiteral("caption"), QStringLiteral("p1") });
        to.insert(QStringLiteral("carol"), { std::nullopt, QStringLiteral("p2") });
        CreateFileMessageRequest request;
        request.receivers = to;
        request.fileId = QStringLiteral("abc");
        request.mediaType = MediaType::IMAGE;
        return request;
    }
};

TEST_F(FileMessageApiTest, SingleFileMessages)
{
    struct Case
    {
        const char *path;
        bool chat;
    };
    // Both entry points take the same arguments and must behave alike; they differ in the path
    // they post to. The log and the answers are made anew for each turn, so a success from the
    // first cannot pass for one from the second.
    for (const Case &c :
         { Case { "/api/server/file/message", false }, Case { "/api/server/file/chat", true } }) {
        Calls outcome;
        std::optional<QList<UploadFileResponse>> answers;
        const FileData file = localFile(QStringLiteral("abc.jpg"), MediaType::IMAGE, "JPEGDATA");
        const CreateFileMessageRequest request = receivers();
        if (c.chat) {
            await(FileMessageHttpAPI::sendChatSingleFileMessage(
                request, file, outcome.failure(), outcome.value(&answers),
                { .onInterrupted = outcome.event("interrupted") }));
        } else {
            await(FileMessageHttpAPI::sendSingleFileMessage(
                request, file, outcome.failure(), outcome.value(&answers),
                { .onInterrupted = outcome.event("interrupted") }));
        }
        EXPECT_EQ(outcome.log, QStringList { QStringLiteral("success") }) << c.path;
        // The assertions stop the test here, since the lines below would otherwise read an empty
        // optional or index past a short list.
        ASSERT_TRUE(answers);
        ASSERT_EQ(answers->size(), 2);
        EXPECT_EQ((*answers)[0].pendingId, QStringLiteral("p1"));
        EXPECT_EQ((*answers)[1].pendingId, QStringLiteral("p2"));
        EXPECT_EQ((*answers)[0].fileId, QStringLiteral("abc"));
        EXPECT_TRUE((*answers)[0].getId());
        ASSERT_TRUE((*answers)[0].mediaFiles);
        EXPECT_EQ((*answers)[0].mediaFiles->at(0).name, QStringLiteral("abc.jpg"));
        // The gateway's log still holds the first turn's request during the second. Selecting by
        // path keeps the count at one.
        const auto sent = gateway.requests("POST", QString::fromUtf8(c.path));
        ASSERT_EQ(sent.size(), 1);
        const auto requestPart = sent[0].part(QStringLiteral("request"));
        ASSERT_TRUE(requestPart);
        // The text itself is compared, not parsed JSON, so the order of the keys and the handling
        // of the missing caption count too.
        EXPECT_EQ(QString::fromUtf8(requestPart->data), json::toText(request))
            << "the mapper's layout";
        const auto filePart = sent[0].part(QStringLiteral("file"));
        ASSERT_TRUE(filePart);
        EXPECT_EQ(filePart->fileName, QStringLiteral("abc.jpg"));
        EXPECT_EQ(filePart->data, QByteArray("JPEGDATA"));
        EXPECT_EQ(gateway.model().file(QStringLiteral("abc"))->bytes, QByteArray("JPEGDATA"));
    }
}

TEST_F(FileMessageApiTest, StoppedUploadIsInterruptedNotFailed)
{
    const FileData file
        = localFile(QStringLiteral("big.mp4"), MediaType::VIDEO, QByteArray(5000, 'v'));
    // The gateway takes the request and does not answer, which keeps the upload open long enough
    // to be stopped. Without this it could finish before the stop.
    gateway.fail("POST", QStringLiteral("/api/server/file/message"), Fault::hang());
    Calls outcome;
    std::optional<QList<UploadFileResponse>> answers;
    // Held as Pending rather than awaited, because the test has to act while the call is under
    // way. The log and the answers are declared before it and so outlive the callbacks that write
    // to them. The last argument, file.file, is the key by which isUploading and stopUploading
    // find this upload.
    Pending<void> sending(FileMessageHttpAPI::sendSingleFileMessage(
        receivers(), file, outcome.failure(), outcome.value(&answers),
        { .onInterrupted = outcome.event("interrupted") }, file.file));
    // Stopping is tried only once the gateway holds the request, so that it interrupts a real
    // transfer and not one still waiting to start.
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    EXPECT_TRUE(client->isUploading(file.file));
    EXPECT_TRUE(client->stopUploading({ file.file }));
    ASSERT_TRUE(sending.wait());
    EXPECT_EQ(outcome.log, QStringList { QStringLiteral("interrupted") })
        << "neither failed nor succeeded";
}

TEST_F(FileMessageApiTest, ContainerOfSeveralFiles)
{
    OrderedMap<FileMessageRequestData> to;
    to.insert(QStringLiteral("bob"), { std::nullopt, QStringLiteral("p1") });
    CreateFileMessageRequest containerRequest;
    containerRequest.receivers = to;
    // The announced count decides which upload is the last one. With 2, the first file is answered
    // by a single object and the second by a list with an entry for each receiver.
    containerRequest.countFiles = 2;
    containerRequest.type = ContainerType::MESSAGE;
    Calls created;
    std::optional<CreateFileMessageContainerResponse> container;
    await(FileMessageHttpAPI::createFileMessageContainer(containerRequest, created.failure(),
                                                         created.value(&container)));
    ASSERT_EQ(created.count("success"), 1);
    ASSERT_TRUE(container);
    // This id ties the later calls together: both uploads name it as their messageId, and the
    // delete at the end uses it.
    const QString containerId = container->id;
    EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/file/multi"))[0].body,
              json::toText(containerRequest).toUtf8());

    const FileData document = localFile(QStringLiteral("notes.txt"), MediaType::FILE, "text");
    const FileData image = localFile(QStringLiteral("abc.jpg"), MediaType::IMAGE, "jpeg");
    Calls first;
    std::optional<UploadFileResponse> firstAnswer;
    // The template argument sets the shape in which the answer is read. The caller must know
    // whether more files follow: a single response before the last file, a list for the last.
    await(FileMessageHttpAPI::uploadFileToContainer<UploadFileResponse>(
        document, containerId, first.failure(), first.value(&firstAnswer),
        { .onInterrupted = first.event("interrupted") }));
    ASSERT_TRUE(firstAnswer) << "one answer before the last file";
    EXPECT_TRUE(firstAnswer->fileId);
    Calls last;
    std::optional<QList<UploadFileResponse>> lastAnswers;
    await(FileMessageHttpAPI::uploadFileToContainer<QList<UploadFileResponse>>(
        image, containerId, last.failure(), last.value(&lastAnswers),
        { .onInterrupted = last.event("interrupted") }));
    // value_or turns a missing answer into an empty list, so a failed upload shows as size 0
    // instead of reading an empty optional. The expected size is 1 because bob is the one
    // receiver.
    ASSERT_EQ(lastAnswers.value_or(QList<UploadFileResponse>()).size(), 1)
        << "one answer per receiver for the last";
    EXPECT_EQ((*lastAnswers)[0].pendingId, QStringLiteral("p1"));

    // Files are added with PUT on the path where POST made the container. The log keeps the order
    // of arrival, so entry 0 is the document and entry 1 the image.
    const auto puts = gateway.requests("PUT", QStringLiteral("/api/server/file/multi"));
    ASSERT_EQ(puts.size(), 2);
    const Json fileRequest
        = Json::parse(puts[0].part(QStringLiteral("request"))->data.toStdString());
    EXPECT_TRUE(fileRequest["fileId"].is_null()) << "a FILE has no id of its own";
    EXPECT_EQ(fileRequest["messageId"], containerId.toStdString());
    EXPECT_EQ(fileRequest["mediaType"], "FILE");
    const Json imageRequest
        = Json::parse(puts[1].part(QStringLiteral("request"))->data.toStdString());
    // An image does carry an id, here the base name of abc.jpg, while the document above is sent
    // with null.
    EXPECT_EQ(imageRequest["fileId"], "abc");
    EXPECT_EQ(imageRequest["mediaType"], "IMAGE");

    Calls deleted;
    await(FileMessageHttpAPI::deleteFileMessageContainer(containerId, deleted.failure()));
    EXPECT_TRUE(deleted.errors.isEmpty());
    // The second delete finds nothing and must report it. Both calls write to the same log, and
    // the first leaves it empty because a delete takes no success callback, so the single entry
    // below comes from the second.
    await(FileMessageHttpAPI::deleteFileMessageContainer(containerId, deleted.failure()));
    EXPECT_EQ(deleted.log, QStringList { QStringLiteral("failure:NotFoundException") });
}

TEST_F(FileMessageApiTest, PresenceAndDownloads)
{
    gateway.model().storeFile({ QStringLiteral("f1"),
                                QStringLiteral("a.jpg"),
                                QStringLiteral("IMAGE"),
                                "bytes",
                                QByteArray("thumb"),
                                kServerId,
                                {} });
    // This file has no thumbnail, which separates a missing thumbnail from a missing file: its
    // thumbnail is not found, yet the file itself is reported as present.
    gateway.model().storeFile({ QStringLiteral("f2"),
                                QStringLiteral("b.pdf"),
                                QStringLiteral("FILE"),
                                "pdf",
                                std::nullopt,
                                kServerId,
                                {} });
    struct Case
    {
        const char *id;
        bool thumbnail;
        std::optional<QByteArray> bytes;
        bool notFound;
    };
    const Case cases[] = {
        { "f1", false, QByteArray("bytes"), false },
        { "f1", true, QByteArray("thumb"), false },
        { "f2", true, std::nullopt, true },
        { "nope", false, std::nullopt, true },
    };
    const QTemporaryDir target;
    for (const Case &c : cases) {
        Calls outcome;
        const QString id = QString::fromUtf8(c.id);
        // The two suffixes keep the file and the thumbnail of f1 apart. On a shared path, the
        // bytes of the first download could be taken for those of the second.
        const QString path = target.filePath(id + (c.thumbnail ? ".thumb" : ".file"));
        if (c.thumbnail) {
            await(
                FileMessageHttpAPI::downloadThumbnail(id, path, outcome.failure(), outcome.done(),
                                                      { .onNotFound = outcome.event("notFound") }));
        } else {
            await(FileMessageHttpAPI::downloadFile(id, path, outcome.failure(), outcome.done(),
                                                   { .onNotFound = outcome.event("notFound") }));
        }
        // Exactly one of the two callbacks may run for a download, so the expected counts mirror
        // each other.
        EXPECT_EQ(outcome.count("notFound"), c.notFound ? 1 : 0) << c.id;
        EXPECT_EQ(outcome.count("success"), c.notFound ? 0 : 1) << c.id;
        QFile written(path);
        // A file that cannot be opened reads as no value, so the not-found cases also check that
        // no file, not even an empty one, is left at the target path.
        EXPECT_EQ(written.open(QIODevice::ReadOnly) ? std::optional(written.readAll())
                                                    : std::nullopt,
                  c.bytes)
            << c.id;
        // With an onNotFound handler given, a missing file is an expected outcome and must not
        // reach the failure callback as well.
        EXPECT_TRUE(outcome.errors.isEmpty()) << c.id;

        Calls presence;
        await(FileMessageHttpAPI::isFileExists(id, presence.failure(), presence.done(),
                                               { .onNotFound = presence.event("notFound") }));
        EXPECT_EQ(presence.count("notFound") + presence.count("success"), 1) << c.id;
        // Only the unknown id is absent. The f2 case expects presence here although its thumbnail
        // was not found above. QLatin1String compares the characters, where == on two plain
        // pointers would compare addresses.
        EXPECT_EQ(presence.count("notFound"), QLatin1String(c.id) == QLatin1String("nope") ? 1 : 0)
            << c.id;
    }
}

TEST_F(FileMessageApiTest, FilePermissions)
{
    gateway.model().storeFile({ QStringLiteral("f1"),
                                QStringLiteral("a.jpg"),
                                QStringLiteral("IMAGE"),
                                "bytes",
                                std::nullopt,
                                kServerId,
                                {} });
    Calls granted;
    // The chats come first in the call and the people last, but the body lists receivers before
    // chats, and the gateway's readers follow that order: bob, then group-1.
    await(FileMessageHttpAPI::addFilePermission(
        QStringList { QStringLiteral("group-1") }, { QStringLiteral("f1") }, granted.failure(),
        granted.done(), QStringList { QStringLiteral("bob") }));
    EXPECT_EQ(granted.count("success"), 1);
    EXPECT_EQ(gateway.requests("PUT", QStringLiteral("/api/server/file/receivers"))[0].body,
              QByteArray(R"({"fileIds":["f1"],"receivers":["bob"],"chats":["group-1"]})"));
    EXPECT_EQ(gateway.model().file(QStringLiteral("f1"))->readers,
              (QStringList { QStringLiteral("bob"), QStringLiteral("group-1") }));

    Calls unknown;
    // Neither chats nor receivers are given here, and the body must leave both keys out rather
    // than send null. A missing file is also treated differently from deleteFileMessageContainer,
    // which hands NotFoundException to the failure callback.
    await(FileMessageHttpAPI::addFilePermission(std::nullopt, { QStringLiteral("gone") },
                                                unknown.failure(), unknown.done()));
    EXPECT_EQ(unknown.count("success"), 0) << "not found reaches no callback";
    EXPECT_TRUE(unknown.errors.isEmpty());
    // Index 1, because the log still holds the granted request from above.
    EXPECT_EQ(gateway.requests("PUT", QStringLiteral("/api/server/file/receivers"))[1].body,
              QByteArray(R"({"fileIds":["gone"]})"));
}

TEST_F(FileMessageApiTest, EveryFailureReachesTheFailureCallback)
{
    // A success callback that throws.
    gateway.model().storeFile({ QStringLiteral("f1"),
                                QStringLiteral("a.jpg"),
                                QStringLiteral("IMAGE"),
                                "bytes",
                                std::nullopt,
                                kServerId,
                                {} });
    Calls throwing;
    // The file exists, so the success callback does run, and its exception is caught and passed to
    // the failure callback instead of leaving the awaited call. The lambda logs nothing itself, so
    // the failure is the one entry.
    await(FileMessageHttpAPI::isFileExists(QStringLiteral("f1"), throwing.failure(),
                                           [] { throw StateError(QStringLiteral("view gone")); },
                                           { .onNotFound = throwing.event("notFound") }));
    EXPECT_EQ(throwing.log, QStringList { QStringLiteral("failure:StateError") });
    // An id that is no path segment: nothing is sent.
    gateway.clearLog();
    // The log was cleared just before, so an empty one proves that the bad id was refused before
    // any request left. ArgumentError is also what encodePathSegment throws for "..".
    Calls badId;
    const QTemporaryDir target;
    await(FileMessageHttpAPI::downloadFile(QStringLiteral(".."), target.filePath("f"),
                                           badId.failure(), badId.done(),
                                           { .onNotFound = badId.event("notFound") }));
    EXPECT_EQ(badId.log, QStringList { QStringLiteral("failure:ArgumentError") });
    EXPECT_TRUE(gateway.requests().isEmpty());
    // The same where the id is part of a request's path.
    Calls badPath;
    await(FileMessageHttpAPI::isFileExists(QStringLiteral("."), badPath.failure(), badPath.done(),
                                           { .onNotFound = badPath.event("notFound") }));
    EXPECT_EQ(badPath.log, QStringList { QStringLiteral("failure:ArgumentError") })
        << "and no success";
    EXPECT_TRUE(gateway.requests().isEmpty());
    // No client registered.
    ServiceRegistry::instance().reset();
    // This part comes last because the calls above need the registered client. Its absence must
    // arrive through the failure callback like other errors, and not as an exception thrown at the
    // caller.
    Calls noClient;
    await(FileMessageHttpAPI::deleteFileMessageContainer(QStringLiteral("c"), noClient.failure()));
    EXPECT_EQ(noClient.log, QStringList { QStringLiteral("failure:ServiceUnavailableException") });
}

} // namespace
} // namespace vx::test
