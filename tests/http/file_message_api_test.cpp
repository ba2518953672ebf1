// FileMessageHttpAPI over the gateway's file service, through the registered client.
#include "http_fixture.h"

#include "http/file_message_http_api.h"
#include "modules/service_registry.h"

#include <QFile>

namespace vx::test {
namespace {

struct Outcome
{
    int successes = 0;
    int interrupted = 0;
    int notFound = 0;
    QStringList failures;
    QList<UploadFileResponse> answers;
    std::optional<UploadFileResponse> answer;
    std::optional<CreateFileMessageContainerResponse> container;
    std::optional<QByteArray> bytes;

    FailureCallback failure()
    {
        return [this](std::exception_ptr error, const QStringList &stack) {
            failures << typeOf(error);
            EXPECT_FALSE(stack.isEmpty());
        };
    }
    CaseCallback interrupt()
    {
        return [this] {
            ++interrupted;
        };
    }
    CaseCallback missing()
    {
        return [this] {
            ++notFound;
        };
    }
    SuccessCallback<QList<UploadFileResponse>> list()
    {
        return [this](QList<UploadFileResponse> value) {
            ++successes;
            answers = std::move(value);
        };
    }
    SuccessCallback<UploadFileResponse> one()
    {
        return [this](UploadFileResponse value) {
            ++successes;
            answer = std::move(value);
        };
    }
    SuccessCallback<CreateFileMessageContainerResponse> created()
    {
        return [this](CreateFileMessageContainerResponse value) {
            ++successes;
            container = std::move(value);
        };
    }
    SuccessCallback<void> done()
    {
        return [this] {
            ++successes;
        };
    }
    SuccessCallback<std::optional<QByteArray>> file()
    {
        return [this](std::optional<QByteArray> value) {
            ++successes;
            bytes = std::move(value);
        };
    }
};

class FileMessageApiTest : public HttpTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(authorize(), AuthResultType::AUTH);
        // The registry does not own the fixture's client.
        ServiceRegistry::instance().registerSingleton(
            std::shared_ptr<BaseHttpClient>(client.get(), [](BaseHttpClient *) {}));
    }
    void TearDown() override { ServiceRegistry::instance().reset(); }

    FileData localFile(const QString &name, MediaType type, const QByteArray &bytes)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return FileData(name, path, type);
    }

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
    for (const Case &c :
         { Case { "/api/server/file/message", false }, Case { "/api/server/file/chat", true } }) {
        Outcome outcome;
        const FileData file = localFile(QStringLiteral("abc.jpg"), MediaType::IMAGE, "JPEGDATA");
        const CreateFileMessageRequest request = receivers();
        if (c.chat) {
            await(FileMessageHttpAPI::sendChatSingleFileMessage(request, file, outcome.interrupt(),
                                                                outcome.failure(), outcome.list()));
        } else {
            await(FileMessageHttpAPI::sendSingleFileMessage(request, file, outcome.interrupt(),
                                                            outcome.failure(), outcome.list()));
        }
        EXPECT_EQ(outcome.successes, 1) << c.path;
        EXPECT_TRUE(outcome.failures.isEmpty())
            << outcome.failures.join(QLatin1Char(',')).toStdString();
        ASSERT_EQ(outcome.answers.size(), 2);
        EXPECT_EQ(outcome.answers[0].pendingId, QStringLiteral("p1"));
        EXPECT_EQ(outcome.answers[1].pendingId, QStringLiteral("p2"));
        EXPECT_EQ(outcome.answers[0].fileId, QStringLiteral("abc"));
        EXPECT_TRUE(outcome.answers[0].getId());
        ASSERT_TRUE(outcome.answers[0].mediaFiles);
        EXPECT_EQ(outcome.answers[0].mediaFiles->at(0).name, QStringLiteral("abc.jpg"));
        const auto sent = gateway.requests("POST", QString::fromUtf8(c.path));
        ASSERT_EQ(sent.size(), 1);
        const auto requestPart = sent[0].part(QStringLiteral("request"));
        ASSERT_TRUE(requestPart);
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
    gateway.fail("POST", QStringLiteral("/api/server/file/message"), Fault::hang());
    Outcome outcome;
    Pending<void> sending(FileMessageHttpAPI::sendSingleFileMessage(
        receivers(), file, outcome.interrupt(), outcome.failure(), outcome.list(), file.file));
    ASSERT_TRUE(pumpUntil([&] { return gateway.held() == 1; }));
    EXPECT_TRUE(client->isUploading(file.file));
    EXPECT_TRUE(client->stopUploading({ file.file }));
    ASSERT_TRUE(sending.wait());
    EXPECT_EQ(outcome.interrupted, 1);
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_EQ(outcome.successes, 0);
}

TEST_F(FileMessageApiTest, ContainerOfSeveralFiles)
{
    OrderedMap<FileMessageRequestData> to;
    to.insert(QStringLiteral("bob"), { std::nullopt, QStringLiteral("p1") });
    CreateFileMessageRequest containerRequest;
    containerRequest.receivers = to;
    containerRequest.countFiles = 2;
    containerRequest.type = ContainerType::MESSAGE;
    Outcome created;
    await(FileMessageHttpAPI::createFileMessageContainer(containerRequest, created.failure(),
                                                         created.created()));
    ASSERT_EQ(created.successes, 1);
    ASSERT_TRUE(created.container);
    const QString containerId = created.container->id;
    EXPECT_EQ(gateway.requests("POST", QStringLiteral("/api/server/file/multi"))[0].body,
              json::toText(containerRequest).toUtf8());

    const FileData document = localFile(QStringLiteral("notes.txt"), MediaType::FILE, "text");
    const FileData image = localFile(QStringLiteral("abc.jpg"), MediaType::IMAGE, "jpeg");
    Outcome first;
    await(FileMessageHttpAPI::uploadFileToContainer<UploadFileResponse>(
        document, containerId, first.interrupt(), first.failure(), first.one()));
    ASSERT_TRUE(first.answer) << "one answer before the last file";
    EXPECT_TRUE(first.answer->fileId);
    Outcome last;
    await(FileMessageHttpAPI::uploadFileToContainer<QList<UploadFileResponse>>(
        image, containerId, last.interrupt(), last.failure(), last.list()));
    ASSERT_EQ(last.answers.size(), 1) << "one answer per receiver for the last";
    EXPECT_EQ(last.answers[0].pendingId, QStringLiteral("p1"));

    const auto puts = gateway.requests("PUT", QStringLiteral("/api/server/file/multi"));
    ASSERT_EQ(puts.size(), 2);
    const Json fileRequest
        = Json::parse(puts[0].part(QStringLiteral("request"))->data.toStdString());
    EXPECT_TRUE(fileRequest["fileId"].is_null()) << "a FILE has no id of its own";
    EXPECT_EQ(fileRequest["messageId"], containerId.toStdString());
    EXPECT_EQ(fileRequest["mediaType"], "FILE");
    const Json imageRequest
        = Json::parse(puts[1].part(QStringLiteral("request"))->data.toStdString());
    EXPECT_EQ(imageRequest["fileId"], "abc");
    EXPECT_EQ(imageRequest["mediaType"], "IMAGE");

    Outcome deleted;
    await(FileMessageHttpAPI::deleteFileMessageContainer(containerId, deleted.failure()));
    EXPECT_TRUE(deleted.failures.isEmpty());
    await(FileMessageHttpAPI::deleteFileMessageContainer(containerId, deleted.failure()));
    EXPECT_EQ(deleted.failures, QStringList { QStringLiteral("NotFoundException") });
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
    for (const Case &c : cases) {
        Outcome outcome;
        const QString id = QString::fromUtf8(c.id);
        if (c.thumbnail) {
            await(FileMessageHttpAPI::downloadThumbnail(id, outcome.failure(), outcome.missing(),
                                                        outcome.file()));
        } else {
            await(FileMessageHttpAPI::downloadFile(id, outcome.failure(), outcome.missing(),
                                                   outcome.file()));
        }
        EXPECT_EQ(outcome.notFound, c.notFound ? 1 : 0) << c.id;
        EXPECT_EQ(outcome.successes, c.notFound ? 0 : 1) << c.id;
        EXPECT_EQ(outcome.bytes, c.bytes) << c.id;
        EXPECT_TRUE(outcome.failures.isEmpty()) << c.id;

        Outcome presence;
        await(FileMessageHttpAPI::isFileExists(id, presence.failure(), presence.missing(),
                                               presence.done()));
        EXPECT_EQ(presence.notFound + presence.successes, 1) << c.id;
        EXPECT_EQ(presence.notFound, QLatin1String(c.id) == QLatin1String("nope") ? 1 : 0) << c.id;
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
    Outcome granted;
    await(FileMessageHttpAPI::addFilePermission(
        QStringList { QStringLiteral("group-1") }, { QStringLiteral("f1") }, granted.failure(),
        granted.done(), QStringList { QStringLiteral("bob") }));
    EXPECT_EQ(granted.successes, 1);
    EXPECT_EQ(gateway.requests("PUT", QStringLiteral("/api/server/file/receivers"))[0].body,
              QByteArray(R"({"fileIds":["f1"],"receivers":["bob"],"chats":["group-1"]})"));
    EXPECT_EQ(gateway.model().file(QStringLiteral("f1"))->readers,
              (QStringList { QStringLiteral("bob"), QStringLiteral("group-1") }));

    Outcome unknown;
    await(FileMessageHttpAPI::addFilePermission(std::nullopt, { QStringLiteral("gone") },
                                                unknown.failure(), unknown.done()));
    EXPECT_EQ(unknown.successes, 0) << "not found reaches no callback";
    EXPECT_TRUE(unknown.failures.isEmpty());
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
    Outcome throwing;
    await(FileMessageHttpAPI::isFileExists(QStringLiteral("f1"), throwing.failure(),
                                           throwing.missing(),
                                           [] { throw StateError(QStringLiteral("view gone")); }));
    EXPECT_EQ(throwing.failures, QStringList { QStringLiteral("StateError") });
    // An id that is no path segment: nothing is sent.
    gateway.clearLog();
    Outcome badId;
    await(FileMessageHttpAPI::downloadFile(QStringLiteral(".."), badId.failure(), badId.missing(),
                                           badId.file()));
    EXPECT_EQ(badId.failures, QStringList { QStringLiteral("ArgumentError") });
    EXPECT_TRUE(gateway.requests().isEmpty());
    // The same where the id is part of a request's path.
    Outcome badPath;
    await(FileMessageHttpAPI::isFileExists(QStringLiteral("."), badPath.failure(),
                                           badPath.missing(), badPath.done()));
    EXPECT_EQ(badPath.failures, QStringList { QStringLiteral("ArgumentError") });
    EXPECT_EQ(badPath.successes, 0);
    EXPECT_TRUE(gateway.requests().isEmpty());
    // No client registered.
    ServiceRegistry::instance().reset();
    Outcome noClient;
    await(FileMessageHttpAPI::deleteFileMessageContainer(QStringLiteral("c"), noClient.failure()));
    EXPECT_EQ(noClient.failures, QStringList { QStringLiteral("ServiceUnavailableException") });
}

} // namespace
} // namespace vx::test
