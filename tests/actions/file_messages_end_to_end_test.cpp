/*
 * Checks file attachments from end to end: SendFileMessageAction uploads them through the test
 * gateway, and DownloadManager writes them to disk for a second account. The fixture signs that
 * account in and adds it as a contact under a shared key, so a test sends as this client and reads
 * as the other. The first test takes the attachment ids from the queued message's metadata and
 * compares the downloaded bytes with those sent. The second shows that a third account is refused
 * the same attachment. Downloads share one temporary folder and are looked up there by id.
 */
#include "action_fixture.h"

#include "actions/messages/file_message_actions.h"
#include "context/download_manager.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "system/logger.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// fillRange counts 32-bit words, not bytes, hence the division by 4. The generated words depend
// only on the seed, so they repeat from run to run, and the different seeds keep one file from
// passing for another.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Two accounts on one gateway: this client sends a document and three pictures in one message;
// the other account reads its queue with its own client and fetches the attachments through the
// program's download manager, as the receiving program would.
class FileMessagesEndToEndTest : public ActionTest
{
protected:
    // The base fixture comes first because signIn and addContact work on what it sets up. The
    // contact carries pairKey, the same key the test later uses to decrypt the received text.
    void SetUp() override
    {
        ActionTest::SetUp();
        receiver = signIn(kReceiver, QStringLiteral("user-b"));
        contact = addContact(kReceiver, ContactType::PERSON, pairKey);
        downloads = std::make_unique<DownloadManager>(
            receiver,
            std::make_shared<Logger>(Module::COMMON, saved.filePath(QStringLiteral("common.log")),
                                     0));
    }
    void TearDown() override
    {
        // The manager is released before the base fixture is torn down, while everything its
        // client relies on is still up.
        downloads.reset();
        ActionTest::TearDown();
    }

    QList<ServerMessage> receiverQueue()
    {
        // A "not found" answer counts as an empty queue, so a message that never arrived fails the
        // caller's size check instead of ending the test with an exception.
        try {
            return await(receiver->processAuthenticatedRequest<QList<ServerMessage>>(
                HttpRequestType::GET, QStringLiteral("message")));
        } catch (const NotFoundException &) {
            return {};
        }
    }
    // Downloads the file into the receiver's folder; the final report.
    DownloadStatus download(const QString &id)
    {
        std::optional<DownloadStatus> last;
        downloads->createTask(
            id, id, [&] { last = DownloadStatus::complete; }, saved.path(),
            DownloadCallback([&](DownloadStatus status, int) {
                // running and downloaded are only intermediate reports. Any other status ends the
                // wait, as does the completion callback; if neither comes within 30 s, the
                // expectation fails and undefined is returned.
                if (status != DownloadStatus::running && status != DownloadStatus::downloaded)
                    last = status;
            }));
        EXPECT_TRUE(pumpUntil([&] { return last.has_value(); }, 30s))
            << "download of " << id.toStdString();
        return last.value_or(DownloadStatus::undefined);
    }

    const QString kReceiver = QStringLiteral("server-b");
    const QString pairKey = VantreluxCryptoUtils::generateKey();
    QTemporaryDir saved;
    std::shared_ptr<BaseHttpClient> receiver;
    std::unique_ptr<DownloadManager> downloads;
    ContactState contact;
};

TEST_F(FileMessagesEndToEndTest, ADocumentAndThreePicturesArriveWhole)
{
    // The sizes differ on purpose in scale and remainder: 700 * 1024 + 3 is 716803 bytes and 64 *
    // 1024 + 1 is 65537, so a lost or padded tail would show in the size check.
    const struct
    {
        const char *name;
        MediaType type;
        QByteArray bytes;
    } sent[] = {
        { "report.pdf", MediaType::FILE, randomBytes(20 * 1024 * 1024, 1) },
        { "first.jpg", MediaType::IMAGE, randomBytes(300 * 1024, 2) },
        { "second.png", MediaType::IMAGE, randomBytes(700 * 1024 + 3, 3) },
        { "third.jpg", MediaType::IMAGE, randomBytes(64 * 1024 + 1, 4) },
    };
    QList<FileData> files;
    for (const auto &s : sent)
        files.append(localFile(QString::fromUtf8(s.name), s.type, s.bytes));
    run(SendFileMessageAction({ .text = QStringLiteral("the papers and the photos"),
                                .receivers = QList<ContactState> { contact },
                                .files = files }));
    ASSERT_EQ(gateway.count("POST", QStringLiteral("/api/server/file/multi")), 1)
        << "one container";
    const std::vector<MessageDO> rows = storedMessages();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, MessageStatus::SENT);

    const QList<ServerMessage> queue = receiverQueue();
    ASSERT_EQ(queue.size(), 1);
    const ServerMessage &message = queue[0];
    EXPECT_EQ(message.type, ServerMessageType::FILE_MESSAGE);
    EXPECT_EQ(message.sender, kServerId);
    EXPECT_EQ(VantreluxCryptoUtils::decryptMessage(message.content.value_or(QString()), pairKey),
              QStringLiteral("the papers and the photos"));
    // A missing "mediaFiles" key gives an empty array, which the size assertion then reports. That
    // assertion also keeps media[i] in range below, where entries must stand in the order the
    // files were sent.
    const Json media = message.metadata.value("mediaFiles", Json::array());
    ASSERT_EQ(media.size(), std::size(sent));
    for (size_t i = 0; i < std::size(sent); ++i) {
        SCOPED_TRACE(sent[i].name);
        const QString id = QString::fromStdString(media[i]["id"].get<std::string>());
        EXPECT_EQ(media[i]["name"], sent[i].name) << "the shown name, never the local path";
        ASSERT_EQ(download(id), DownloadStatus::complete);
        QFile arrived(QDir(saved.path()).filePath(id));
        ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
        const QByteArray bytes = arrived.readAll();
        EXPECT_EQ(bytes.size(), sent[i].bytes.size());
        // Compared as a plain bool, so a mismatch does not print up to 20 MB of data.
        EXPECT_TRUE(bytes == sent[i].bytes) << "the bytes differ";
    }
}

// A file reaches only the accounts it was sent to.
TEST_F(FileMessagesEndToEndTest, AnotherAccountCannotFetchTheAttachment)
{
    run(SendFileMessageAction(
        { .receivers = QList<ContactState> { contact },
          .files = QList<FileData> { localFile(QStringLiteral("private.jpg"), MediaType::IMAGE,
                                               randomBytes(4096, 5)) } }));
    const std::shared_ptr<BaseHttpClient> stranger
        = signIn(QStringLiteral("server-c"), QStringLiteral("user-c"));
    DownloadManager strangers(
        stranger,
        std::make_shared<Logger>(Module::COMMON, saved.filePath(QStringLiteral("stranger.log")),
                                 0));
    std::optional<DownloadStatus> last;
    strangers.createTask(
        QStringLiteral("private"), QStringLiteral("private"),
        [&] { last = DownloadStatus::complete; }, saved.path(),
        DownloadCallback([&](DownloadStatus status, int) {
            if (status != DownloadStatus::running && status != DownloadStatus::downloaded)
                last = status;
        }));
    // This has to be an assertion that stops the test, because the next line dereferences last.
    ASSERT_TRUE(pumpUntil([&] { return last.has_value(); }));
    EXPECT_EQ(*last, DownloadStatus::failed);
    // This check must come before the receiver's download, which writes to the same folder under
    // the same name.
    EXPECT_FALSE(QFile::exists(QDir(saved.path()).filePath(QStringLiteral("private"))));
    // The same id works for the receiver, which shows that the stranger failed for want of access
    // and not because the id was unknown.
    EXPECT_EQ(download(QStringLiteral("private")), DownloadStatus::complete) << "the receiver may";
}

} // namespace
} // namespace vx::test
