/*
 * Checks how attachments of chat messages and channel posts get from the gateway into the cache
 * directory. A test stores files on the gateway, puts a message into the database and the store,
 * runs a load action and polls until the result shows on disk, in the metadata or in the request
 * log. For a chat message the action also touches the store: after a delay the message object is
 * replaced so its views rebuild, or it is marked expired when the service lacks the file. Posts
 * report through a callback instead.
 */
#include "action_fixture.h"

#include "actions/media/post_media_content_action.h"
#include "actions/messages/media_content_actions.h"
#include "actions/messages/message_actions.h"
#include "actions/messages/message_metadata.h"
#include "context/download_manager.h"
#include "db/dao/message_dao.h"
#include "modules/service_registry.h"
#include "redux/reducers/conversation_reducers.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vx::test {
namespace {

// The name matters for its extension: for an image, id "img-1" with name "a.png" is cached as
// "img-1.png".
MediaFile media(const QString &id, const QString &name, MediaType type)
{
    MediaFile file;
    file.id = id;
    file.name = name;
    file.mediaType = type;
    return file;
}

// The client's cache under the test's HOME and a download manager over the fixture's client,
// with one person whose chat holds the messages.
class MediaContentTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        // The cache lies under HOME, so homeFiles() lists cached files with a leading "cache/".
        cache = home.path() + QStringLiteral("/cache");
        context->setSystemPaths({ .downloadsPath = home.path() + QStringLiteral("/downloads"),
                                  .databasePath = home.path() + QStringLiteral("/Vantrelux"),
                                  .cachePath = cache,
                                  .avatarsPath = cache + QStringLiteral("/images/avatars") });
        downloads = std::make_shared<DownloadManager>(
            ServiceRegistry::instance().get<BaseHttpClient>(), logger);
        // The member keeps the same manager at hand, so that tests can ask whether a download is
        // still running.
        ServiceRegistry::instance().registerSingleton(downloads);
        addContact(kPerson, ContactType::PERSON, QString());
        // Counts every state change of the store, so a test sets the counter to zero just before
        // the span it measures.
        QObject::connect(store.get(), &AppStore::stateChanged, [this] { ++changes; });
    }
    void TearDown() override
    {
        // A pending rebuild of a message's views holds its action until its timer runs.
        advance(LoadMediaContentAction::kRebuildDelay);
        ActionTest::TearDown();
    }

    // A file the service holds, with a thumbnail unless none is given.
    void serve(const MediaFile &file, const QByteArray &bytes,
               std::optional<QByteArray> thumbnail = std::nullopt)
    {
        gateway::GatewayModel::StoredFile stored;
        stored.id = file.id;
        stored.name = file.name;
        stored.mediaType = enumText(file.mediaType);
        stored.bytes = bytes;
        // No thumbnail and an empty one are different cases: the first leaves the field unset, the
        // second stores zero bytes.
        stored.thumbnail = std::move(thumbnail);
        stored.owner = kPerson;
        // Sent to the fixture's account, which may read it.
        stored.readers = { kServerId };
        gateway.model().storeFile(std::move(stored));
    }
    // A stored message of the person's chat with these attachments, its chat loaded.
    MessageState message(const QString &id, MessageType type, const Json &metadata,
                         const QString &content = QString())
    {
        MessageDO row(kPerson, content, clock.now(), id, metadata::compact(metadata),
                      MessageStatus::RECEIVED, type);
        row.sender = kPerson;
        row.receiver = kServerId;
        // The row has to be in the database before the chat is loaded, because for the first
        // message the load is what brings it into the store.
        await(MessageDAO().insert(row));
        // Once the chat is loaded, a new row does not appear in the state by itself, so later
        // messages are added with a reducer.
        if (!store->state().conversations.contains(kPerson))
            run(LoadContactMessagesAction({ .serverId = kPerson }));
        else
            store->dispatch(AddMessageReducer({ .message = MessageState::fromModel(row) }));
        // This is a separate object built from the row. Tests that compare object identity have to
        // take theirs from loaded().
        return MessageState::fromModel(row);
    }
    MessageState withFiles(const QString &id, MessageType type, const QList<MediaFile> &files)
    {
        Json metadata = Json::object();
        metadata[metadata::kMediaFiles] = json::write(files);
        return message(id, type, metadata);
    }
    MessageRef loaded(const QString &id) const
    {
        // Looks the message up afresh on each call. A ref taken earlier keeps the old object, so
        // isSameObject tells whether the store has replaced the message since. The chat must
        // already be loaded, or at() throws.
        const MessageList &messages = store->state().conversations.at(kPerson).messages;
        return messages.at(indexOfMessage(messages, id));
    }
    Json storedMetadata(const QString &id)
    {
        // The row must exist, as the result is dereferenced unchecked.
        return await(MessageDAO().findById(id))->decodedMetadata();
    }
    QString storedMetadataText(const QString &id)
    {
        // The raw text, for checks on the exact compact form rather than on the decoded values.
        return await(MessageDAO().findById(id))->metadata();
    }
    QByteArray cached(const QString &relative) const
    {
        QFile file(cache + QLatin1Char('/') + relative);
        // A missing file and an empty one both give an empty array, so polls on isEmpty() wait for
        // content and not just for the file to appear.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every file under HOME but the logs and the data directory, relative to HOME.
    QStringList homeFiles() const
    {
        QStringList files;
        // Hidden files are included so that a leftover temporary file with a leading dot would be
        // seen too.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Drops HOME and the slash after it: "/h/cache/a" under "/h" becomes "cache/a".
            const QString path = it.next().mid(home.path().size() + 1);
            const bool log = path.endsWith(u".log");
            if (!path.startsWith(QStringLiteral("Vantrelux/")) && !log)
                files.append(path);
        }
        // The iterator promises no order, and callers compare the list with a fixed one.
        files.sort();
        return files;
    }
    int requests(const QString &path) const { return gateway.count("GET", path); }
    QString commonLog() const
    {
        QFile file(loggers->getLogger(Module::COMMON)->filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString cache;
    std::shared_ptr<DownloadManager> downloads;
    int changes = 0;
};

TEST_F(MediaContentTest, MediaOfAMessageLandsInTheCacheAndRebuildsItsViewsOnce)
{
    const QList<MediaFile> files {
        media(QStringLiteral("img-1"), QStringLiteral("a.png"), MediaType::IMAGE),
        media(QStringLiteral("img-2"), QStringLiteral("b.jpeg"), MediaType::IMAGE),
        media(QStringLiteral("vid-1"), QStringLiteral("c.mp4"), MediaType::VIDEO)
    };
    // Whole file and thumbnail have different bytes, so the cached content shows which of the two
    // was fetched.
    serve(files[0], "full png", QByteArray("thumb png"));
    serve(files[1], "full jpeg", QByteArray("thumb jpeg"));
    serve(files[2], "full video", QByteArray("thumb video"));
    const MessageState m = withFiles(QStringLiteral("m"), MessageType::MEDIA, files);
    // Held across the load to see later whether the store still has the same object.
    const MessageRef before = loaded(m.id);
    EXPECT_TRUE(isReloadMediaRequired(*before));

    run(LoadMediaContentAction({ .message = m }));
    // The files arrive after the action has returned, hence the poll. The video's thumbnail is a
    // picture, so "c.mp4" is cached as "vid-1.jpg".
    ASSERT_TRUE(pumpUntil([this] {
        return !cached(QStringLiteral("images/thumb/img-1.png")).isEmpty()
            && !cached(QStringLiteral("images/thumb/img-2.jpeg")).isEmpty()
            && !cached(QStringLiteral("video/thumb/vid-1.jpg")).isEmpty();
    }));
    EXPECT_EQ(cached(QStringLiteral("images/thumb/img-1.png")), "thumb png");
    EXPECT_EQ(cached(QStringLiteral("images/thumb/img-2.jpeg")), "thumb jpeg");
    EXPECT_EQ(cached(QStringLiteral("video/thumb/vid-1.jpg")), "thumb video");
    // Thumbnails only, never the whole files.
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/thumbnail/vid-1")), 1);
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/img-1")), 0);
    // The old object gives a new answer because the check looks at the files on disk, not at a
    // flag in the message.
    EXPECT_FALSE(isReloadMediaRequired(*before));

    // Lets outstanding events finish before the counter is reset, so that only the rebuild is
    // counted.
    pumpFor(std::chrono::milliseconds(50));
    changes = 0;
    // One millisecond before the rebuild, which is due at 500.
    advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(loaded(m.id).isSameObject(before));
    EXPECT_EQ(changes, 0);
    advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(loaded(m.id).isSameObject(before));
    // The replacement carries the same metadata; a new object is all the views need to rebuild.
    EXPECT_EQ(loaded(m.id)->decodedMetadata(), before->decodedMetadata());
    // Three files arrived, but they share one rebuild and so cause one state change.
    EXPECT_EQ(changes, 1);
    advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(changes, 1);
}

TEST_F(MediaContentTest, AVoiceNoteIsCachedWhole)
{
    const MediaFile voice
        = media(QStringLiteral("voice-1"), QStringLiteral("note.m4a"), MediaType::VOICE);
    serve(voice, "the whole recording");
    run(LoadMediaContentAction(
        { .message = withFiles(QStringLiteral("v"), MessageType::VOICE, { voice }) }));
    ASSERT_TRUE(
        pumpUntil([this] { return !cached(QStringLiteral("audio/voice-1.m4a")).isEmpty(); }));
    EXPECT_EQ(cached(QStringLiteral("audio/voice-1.m4a")), "the whole recording");
    // The request goes to the path of the file itself, not to the thumbnail path used for images
    // and videos.
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/voice-1")), 1);
}

TEST_F(MediaContentTest, ReloadIsRequiredWhileACachedFileIsMissing)
{
    const MediaFile image = media(QStringLiteral("i"), QStringLiteral("x.png"), MediaType::IMAGE);
    const MediaFile video = media(QStringLiteral("v"), QStringLiteral("x.mp4"), MediaType::VIDEO);
    const MediaFile file = media(QStringLiteral("f"), QStringLiteral("x.pdf"), MediaType::FILE);
    const MediaFile hostile
        = media(QStringLiteral("../../i"), QStringLiteral("x.png"), MediaType::IMAGE);
    // Each row lists the attachments, the files already in the cache and the expected answer. A
    // video counts as cached only by its jpg: with "video/thumb/v.mp4" present, "v.jpg" is still
    // missing and a reload is required.
    const struct
    {
        const char *name;
        QList<MediaFile> files;
        QStringList present;
        bool expired;
        bool required;
    } cases[] = {
        { "image cached", { image }, { "images/thumb/i.png" }, false, false },
        { "image missing", { image }, {}, false, true },
        { "one of two missing", { image, video }, { "images/thumb/i.png" }, false, true },
        { "video cached as jpg", { video }, { "video/thumb/v.jpg" }, false, false },
        { "video cached under its own extension", { video }, { "video/thumb/v.mp4" }, false, true },
        { "expired", { image }, {}, true, false },
        { "a file is never cached", { file }, {}, false, false },
        { "an id that names no cache file", { hostile }, {}, false, false },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row with an empty cache, or "i.png" from the first row would satisfy the
        // second.
        QDir(cache).removeRecursively();
        for (const QString &relative : c.present) {
            QDir().mkpath(QFileInfo(cache + QLatin1Char('/') + relative).path());
            QFile out(cache + QLatin1Char('/') + relative);
            // An empty file is enough, since only its presence counts here.
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
        // Built by hand, without database or store: the check needs just the metadata and the
        // cache directory.
        MessageState m;
        m.id = QString::number(++n);
        m.chatId = kPerson;
        Json metadata = Json::object();
        metadata[metadata::kMediaFiles] = json::write(c.files);
        // The flag is set only for expired rows; the others leave the key out altogether.
        if (c.expired)
            metadata[metadata::kIsContentExpired] = true;
        m.metadata = metadata::compact(metadata);
        EXPECT_EQ(isReloadMediaRequired(m), c.required);
    }
    // Metadata without any media list means there is nothing to reload.
    MessageState none;
    none.metadata = QStringLiteral("{}");
    EXPECT_FALSE(isReloadMediaRequired(none));
}

// A FILE asks the service whether it still has the file, and nothing is downloaded: a yes stores
// the time of the check (due again after an hour), a no marks the message expired, which the
// media lists then leave out.
TEST_F(MediaContentTest, AFileMessageOnlyAsksWhetherItsFileStillExists)
{
    const MediaFile kept = media(QStringLiteral("doc-1"), QStringLiteral("a.pdf"), MediaType::FILE);
    const MediaFile gone = media(QStringLiteral("doc-2"), QStringLiteral("b.pdf"), MediaType::FILE);
    // Only the first document is put on the gateway, so asking about "doc-2" gets a no.
    serve(kept, "pdf bytes");
    const MessageState first = withFiles(QStringLiteral("f1"), MessageType::FILE, { kept });
    const MessageState second = withFiles(QStringLiteral("f2"), MessageType::FILE, { gone });
    EXPECT_TRUE(isFileExistenceCheckDue(first));

    run(LoadMediaContentAction({ .message = first }));
    // The fixture's clock moves only through advance, so this still equals the time the action
    // stored.
    const qint64 checkedAt = clock.now().toMSecsSinceEpoch();
    ASSERT_TRUE(pumpUntil(
        [&] { return storedMetadata(first.id).contains(metadata::kLastExistenceCheck); }));
    EXPECT_EQ(storedMetadata(first.id)[metadata::kLastExistenceCheck], checkedAt);
    // The new time must reach the loaded message as well, because the due check below reads it
    // from there.
    EXPECT_EQ(loaded(first.id)->decodedMetadata().value(metadata::kLastExistenceCheck, Json()),
              checkedAt);
    EXPECT_TRUE(storedMetadataText(first.id).contains(QStringLiteral("\"lastExistenceCheck\":")));
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/presence/doc-1")), 1);
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/doc-1")), 0);
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/thumbnail/doc-1")), 0);
    // Neither a document nor a temporary file may turn up anywhere under HOME.
    EXPECT_EQ(homeFiles(), QStringList());

    EXPECT_FALSE(isFileExistenceCheckDue(*loaded(first.id)));
    // Exactly an hour, 3,600,000 ms, is not yet due; the check falls due one millisecond later.
    advance(std::chrono::seconds(3600));
    EXPECT_FALSE(isFileExistenceCheckDue(*loaded(first.id)));
    advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(isFileExistenceCheckDue(*loaded(first.id)));
    // Takes the message from the store, because "first" was built before the check and has no
    // check time in its metadata.
    run(LoadMediaContentAction({ .message = *loaded(first.id) }));
    const qint64 recheckedAt = clock.now().toMSecsSinceEpoch();
    // The key is there from the first check, so the poll has to wait for the new value and not for
    // the key.
    ASSERT_TRUE(pumpUntil(
        [&] { return storedMetadata(first.id)[metadata::kLastExistenceCheck] == recheckedAt; }));
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/presence/doc-1")), 2);

    run(LoadMediaContentAction({ .message = second }));
    ASSERT_TRUE(pumpUntil([&] { return storedMetadata(second.id).contains("isContentExpired"); }));
    // The compact form is what the media lists match to leave the message out.
    EXPECT_TRUE(
        storedMetadataText(second.id).contains(QStringLiteral("\"isContentExpired\":true")));
    EXPECT_TRUE(isContentExpired(*loaded(second.id)));
    // An expired message is not asked about again, although it has no check time.
    EXPECT_FALSE(isFileExistenceCheckDue(*loaded(second.id)));
    // Both messages are of type FILE, so the one missing from the result was left out for its
    // expiry mark.
    const std::vector<MessageDO> files
        = await(MessageDAO().getMessagesOfTypes(false, kPerson, MessageType::FILE));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().id, first.id);
}

TEST_F(MediaContentTest, AThumbnailTheServiceNoLongerHasMarksTheMessageExpired)
{
    // The image is never served, so the request for its thumbnail finds nothing.
    const MediaFile image = media(QStringLiteral("old"), QStringLiteral("a.png"), MediaType::IMAGE);
    const MessageState m = withFiles(QStringLiteral("m"), MessageType::MEDIA, { image });
    run(LoadMediaContentAction({ .message = m }));
    ASSERT_TRUE(pumpUntil([&] { return isContentExpired(*loaded(m.id)); }));
    // Store and database are polled separately, so the test does not depend on which of them is
    // updated first.
    ASSERT_TRUE(pumpUntil([&] { return storedMetadata(m.id).contains("isContentExpired"); }));
    // Its thumbnail is still missing from the cache, but the mark stops further attempts to load
    // it.
    EXPECT_FALSE(isReloadMediaRequired(*loaded(m.id)));
    EXPECT_EQ(homeFiles(), QStringList());
}

// Callers that handle the outcome themselves: their callbacks run instead of the rebuild and
// the mark.
TEST_F(MediaContentTest, CallersMayHandleTheOutcomeThemselves)
{
    const MediaFile image = media(QStringLiteral("i"), QStringLiteral("a.png"), MediaType::IMAGE);
    const MediaFile gone = media(QStringLiteral("g"), QStringLiteral("b.png"), MediaType::IMAGE);
    // Only the first image exists on the gateway, so one message leads to onSuccess and the other
    // to onNotFound.
    serve(image, "png", QByteArray("thumb"));
    const MessageState found = withFiles(QStringLiteral("found"), MessageType::MEDIA, { image });
    const MessageState lost = withFiles(QStringLiteral("lost"), MessageType::MEDIA, { gone });
    int succeeded = 0;
    int notFound = 0;
    const MessageRef before = loaded(found.id);
    run(LoadMediaContentAction({ .message = found,
                                 .onSuccess = [&succeeded] { ++succeeded; },
                                 .onNotFound =
                                     [&notFound] {
                                         ++notFound;
                                     } }));
    run(LoadMediaContentAction({ .message = lost,
                                 .onSuccess = [&succeeded] { ++succeeded; },
                                 .onNotFound =
                                     [&notFound] {
                                         ++notFound;
                                     } }));
    ASSERT_TRUE(pumpUntil([&] { return succeeded == 1 && notFound == 1; }));
    // Past the 500 ms rebuild delay, so a rebuild that had been scheduled would show in the next
    // check.
    advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(loaded(found.id).isSameObject(before));
    EXPECT_FALSE(isContentExpired(*loaded(lost.id)));
    EXPECT_FALSE(storedMetadata(lost.id).contains("isContentExpired"));
    // The callback replaces only the follow-up in the store; the thumbnail is cached as usual.
    EXPECT_EQ(cached(QStringLiteral("images/thumb/i.png")), "thumb");
}

TEST_F(MediaContentTest, StickersLoadByTheIdOfTheirContentOrOfOlderFiles)
{
    const auto &stickers = gateway.model().service().stickerPacks().first().stickers;
    // One sticker is needed for each of the two ways to name it, and they must differ so that the
    // second load cannot be met by the first one's file.
    ASSERT_GE(stickers.size(), 2);
    const QString fromContent = stickers[0].id;
    const QString fromFiles = stickers[1].id;
    // The current form: the message's content is the sticker data as JSON, and its id names the
    // sticker.
    StickerData data;
    data.id = fromContent;
    data.packId = gateway.model().service().stickerPacks().first().id;
    run(LoadMediaContentAction({ .message = message(QStringLiteral("s1"), MessageType::STICKER,
                                                    Json::object(), json::toText(data)) }));
    // The older form has no content; the sticker's id is the key in the "files" metadata, with a
    // file name as its value.
    Json older = Json::object();
    older[metadata::kFiles] = Json { { fromFiles.toStdString(), "sticker.png" } };
    run(LoadMediaContentAction(
        { .message = message(QStringLiteral("s2"), MessageType::STICKER, older) }));
    // Read without polling, unlike the other media: the file has to be in place once run returns.
    // Stickers are cached under the bare id, with no extension.
    EXPECT_EQ(cached(QStringLiteral("stickers/") + fromContent), stickers[0].bytes);
    EXPECT_EQ(cached(QStringLiteral("stickers/") + fromFiles), stickers[1].bytes);

    // One the service does not know: nothing written, nothing marked.
    data.id = QStringLiteral("unknown-sticker");
    const MessageState unknown
        = message(QStringLiteral("s3"), MessageType::STICKER, Json::object(), json::toText(data));
    run(LoadMediaContentAction({ .message = unknown }));
    // The sticker was asked for once, so the missing file comes from the service's answer and not
    // from a refusal on the client.
    EXPECT_EQ(requests(QStringLiteral("/api/server/sticker/unknown-sticker")), 1);
    EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/stickers/unknown-sticker")));
    // Unlike a missing thumbnail, an unknown sticker does not expire its message.
    EXPECT_FALSE(isContentExpired(*loaded(unknown.id)));
}

// Ids from peers become file names only as they are: one the sanitiser would change is refused
// with a log line and not even requested, so a hostile id never writes outside the cache and two
// ids never share a file.
TEST_F(MediaContentTest, IdsThatAreNoSafeFileNameAreRefused)
{
    // Covers a climb out of the folder, a subfolder, a bare parent reference and a colon.
    const QList<MediaFile> hostile {
        media(QStringLiteral("../../escape"), QStringLiteral("a.png"), MediaType::IMAGE),
        media(QStringLiteral("a/b"), QStringLiteral("b.png"), MediaType::IMAGE),
        media(QStringLiteral(".."), QStringLiteral("c"), MediaType::VOICE),
        media(QStringLiteral("c:evil"), QStringLiteral("d.png"), MediaType::IMAGE),
    };
    // The name "a/b" would get if its slash became an underscore. Were the id rewritten instead of
    // refused, both files would end up in "a_b.png".
    const MediaFile sibling
        = media(QStringLiteral("a_b"), QStringLiteral("b.png"), MediaType::IMAGE);
    // The refused ids are served too, so their absence from the cache cannot be explained by a
    // file not found.
    for (const MediaFile &file : hostile)
        serve(file, "bytes", QByteArray("hostile thumb"));
    serve(sibling, "bytes", QByteArray("sibling thumb"));
    QList<MediaFile> all = hostile;
    // The valid file comes last, so its arrival shows that refusals before it do not stop the rest
    // of the list.
    all.append(sibling);
    run(LoadMediaContentAction(
        { .message = withFiles(QStringLiteral("m"), MessageType::MEDIA, all) }));
    StickerData sticker;
    // The id inside a sticker's content has to pass the same test as the id of a file.
    sticker.id = QStringLiteral("../sticker");
    run(LoadMediaContentAction({ .message = message(QStringLiteral("s"), MessageType::STICKER,
                                                    Json::object(), json::toText(sticker)) }));
    ASSERT_TRUE(
        pumpUntil([this] { return !cached(QStringLiteral("images/thumb/a_b.png")).isEmpty(); }));
    // Gives a wrongly started download time to write its file before the directory is listed.
    pumpFor(std::chrono::milliseconds(100));

    // The listing spans all of HOME, not just the thumbnail folder: "../../escape" from
    // "cache/images/thumb" would become "cache/escape.png" and show up here.
    EXPECT_EQ(homeFiles(), QStringList { QStringLiteral("cache/images/thumb/a_b.png") });
    EXPECT_EQ(cached(QStringLiteral("images/thumb/a_b.png")), "sibling thumb");
    for (const QString &path :
         { QStringLiteral("/api/server/file/thumbnail/../../escape"),
           QStringLiteral("/api/server/file/thumbnail/a/b"), QStringLiteral("/api/server/file/.."),
           QStringLiteral("/api/server/file/thumbnail/c:evil"),
           QStringLiteral("/api/server/sticker/../sticker") })
        EXPECT_EQ(requests(path), 0) << path.toStdString();
    // Four files and one sticker make five refusals. A lower bound, so a name that is refused more
    // than once does no harm.
    EXPECT_GE(commonLog().count(QStringLiteral("Refused the file name")), 5);
}

TEST_F(MediaContentTest, AFailedDownloadIsLoggedAndLeavesTheMessage)
{
    const MediaFile empty = media(QStringLiteral("e"), QStringLiteral("a.png"), MediaType::IMAGE);
    // The service has the file but answers with a thumbnail of zero bytes. That is a failed
    // download and not a missing file, so the message must not expire.
    serve(empty, "png", QByteArray());
    const MessageState m = withFiles(QStringLiteral("m"), MessageType::MEDIA, { empty });
    const MessageRef before = loaded(m.id);
    run(LoadMediaContentAction({ .message = m }));
    // A failure changes neither the cache nor the message, which leaves the log line as the sign
    // that it has happened.
    ASSERT_TRUE(
        pumpUntil([this] { return stateLog().contains(QStringLiteral("File data is empty")); }));
    advance(std::chrono::milliseconds(600));
    // The same object after the rebuild delay means the message was neither rebuilt nor marked.
    EXPECT_TRUE(loaded(m.id).isSameObject(before));
    EXPECT_EQ(homeFiles(), QStringList());
    // The message stays open for another attempt.
    EXPECT_TRUE(isReloadMediaRequired(*before));
}

TEST_F(MediaContentTest, MediaIsStreamedIntoOwnerOnlyCacheFilesWhateverItsName)
{
    // Longer than the 255 bytes that common file systems allow for one name.
    const QString longId(300, QLatin1Char('x'));
    // An extension that is too long or has more than plain characters is dropped, so "n.m4a;rm
    // -rf" leaves just "v-2". An id too long for a file name is replaced by the 64 hex digits of
    // its SHA-256 hash and keeps its extension.
    const struct
    {
        const char *name;
        MediaFile file;
        // Where it lands under the cache directory.
        QString cachedAs;
    } cases[] = {
        { "a thumbnail", media(QStringLiteral("t-1"), QStringLiteral("a.png"), MediaType::IMAGE),
          QStringLiteral("images/thumb/t-1.png") },
        { "a voice note", media(QStringLiteral("v-1"), QStringLiteral("n.m4a"), MediaType::VOICE),
          QStringLiteral("audio/v-1.m4a") },
        { "an extension that is not plain",
          media(QStringLiteral("v-2"), QStringLiteral("n.m4a;rm -rf"), MediaType::VOICE),
          QStringLiteral("audio/v-2") },
        { "an extension too long",
          media(QStringLiteral("v-3"), QStringLiteral("n.abcdefghijklmnopq"), MediaType::VOICE),
          QStringLiteral("audio/v-3") },
        { "an id too long for a file name",
          media(longId, QStringLiteral("n.m4a"), MediaType::VOICE),
          QStringLiteral("audio/")
              + QString::fromLatin1(
                  QCryptographicHash::hash(longId.toUtf8(), QCryptographicHash::Sha256).toHex())
              + QStringLiteral(".m4a") },
    };
    // 3 << 20 is 3,145,728 bytes, large enough that the body does not arrive in a single small
    // read.
    const QByteArray body(3 << 20, 'b');
    int n = 0;
    for (const auto &c : cases) {
        // Whole file and thumbnail get the same body, so one comparison fits both images and voice
        // notes.
        serve(c.file, body, body);
        const MessageType type
            = c.file.mediaType == MediaType::VOICE ? MessageType::VOICE : MessageType::MEDIA;
        run(LoadMediaContentAction(
            { .message = withFiles(QStringLiteral("m%1").arg(++n), type, { c.file }) }));
        ASSERT_TRUE(pumpUntil([&] { return cached(c.cachedAs) == body; })) << c.name;
        // Qt reports the owner's rights twice, as Owner and as User bits, so both pairs are
        // expected. The mask 0x7777 keeps the bits of group and others in the comparison, and they
        // must be zero.
        EXPECT_EQ(QFileInfo(cache + QLatin1Char('/') + c.cachedAs).permissions() & 0x7777,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                      | QFileDevice::WriteUser)
            << c.name;
        const QString folder = QFileInfo(cache + QLatin1Char('/') + c.cachedAs).path();
        // 0x0077 selects the bits of group and others. The folder needs its own check, as its
        // owner also has the right to enter it.
        EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << c.name;
    }
    // Nothing but the cached files: no temporary file is left.
    EXPECT_EQ(homeFiles().size(), qsizetype(std::size(cases)))
        << homeFiles().join(' ').toStdString();

    // A body cut off leaves no file.
    const MediaFile cut = media(QStringLiteral("v-cut"), QStringLiteral("n.m4a"), MediaType::VOICE);
    serve(cut, body);
    // The gateway breaks off this one response partway through the body.
    gateway.fail("GET", QStringLiteral("/api/server/file/v-cut"), gateway::Fault::truncate());
    run(LoadMediaContentAction(
        { .message = withFiles(QStringLiteral("m-cut"), MessageType::VOICE, { cut }) }));
    // There is no file to wait for, so the test waits until the manager no longer counts the
    // download as running.
    ASSERT_TRUE(pumpUntil([&] { return !downloads->isDownloadInProgress(cut.id); }));
    pumpFor(std::chrono::milliseconds(50));
    // Still one file for each of the five rows: the part that did arrive has been removed.
    EXPECT_EQ(homeFiles().size(), qsizetype(std::size(cases)))
        << homeFiles().join(' ').toStdString();
}

// The map's key normally equals the file's id; for files without an id the key takes its place.
PostState post(const QString &id, const OrderedMap<MediaFile> &files)
{
    PostState p;
    p.id = id;
    p.channelId = QStringLiteral("channel");
    p.media = Shared<OrderedMap<MediaFile>>(files);
    return p;
}

TEST_F(MediaContentTest, PostMediaIsLoadedOnlyWhenNotCached)
{
    const MediaFile image = media(QStringLiteral("pi"), QStringLiteral("a.png"), MediaType::IMAGE);
    const MediaFile file = media(QStringLiteral("pf"), QStringLiteral("b.pdf"), MediaType::FILE);
    const MediaFile video = media(QStringLiteral("pv"), QStringLiteral("c.mp4"), MediaType::VIDEO);
    serve(image, "png", QByteArray("post thumb"));
    serve(file, "pdf");
    serve(video, "mp4", QByteArray("video thumb"));
    int loadedFiles = 0;
    // Shared by all loads in this test, so the counter shows the total number of callbacks.
    const auto count = [&loadedFiles] {
        ++loadedFiles;
    };
    // Drops what the setup sent, so that the size of the log below counts only requests made for
    // posts.
    gateway.clearLog();
    const PostState withMedia = post(
        QStringLiteral("p1"), { { image.id, image }, { file.id, file }, { video.id, video } });

    run(LoadPostMediaContentAction(
        { .post = post(QStringLiteral("p0"), {}), .onMediaLoaded = count }));
    EXPECT_EQ(gateway.requests().size(), 0);

    // Twice at once: one download per file; the FILE only asked about, the video after it still
    // loaded; one call per file written.
    store->dispatch(LoadPostMediaContentAction({ .post = withMedia, .onMediaLoaded = count }));
    // Dispatched rather than run, so that the second load can meet the downloads of the first
    // still in progress.
    store->dispatch(LoadPostMediaContentAction({ .post = withMedia, .onMediaLoaded = count }));
    // Two loads of two downloadable files could give four calls; two are expected, one each for
    // the image and the video.
    ASSERT_TRUE(pumpUntil([&] { return loadedFiles == 2; }));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(loadedFiles, 2);
    EXPECT_EQ(cached(QStringLiteral("images/thumb/pi.png")), "post thumb");
    EXPECT_EQ(cached(QStringLiteral("video/thumb/pv.jpg")), "video thumb");
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/thumbnail/pi")), 1);
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/thumbnail/pv")), 1);
    // Existence checks are not shared between loads, so each of the two actions asks once.
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/presence/pf")), 2);

    // Everything cached: only the FILE, which is never cached, is asked about again.
    gateway.clearLog();
    run(LoadPostMediaContentAction({ .post = withMedia, .onMediaLoaded = count }));
    pumpFor(std::chrono::milliseconds(100));
    // The total is checked as well as the path, so a repeated thumbnail request would be noticed.
    EXPECT_EQ(gateway.requests().size(), 1);
    EXPECT_EQ(requests(QStringLiteral("/api/server/file/presence/pf")), 1);
    EXPECT_EQ(loadedFiles, 2);
}

TEST_F(MediaContentTest, PostMediaOfOlderVersionsIsNamedByItsKeys)
{
    // The file itself carries no id, so the map key is the only thing that can name it.
    MediaFile unnamed = media(QString(), QStringLiteral("a.png"), MediaType::IMAGE);
    unnamed.blurHash = QStringLiteral("LKO2");
    const PostState older
        = post(QStringLiteral("p"),
               { { QStringLiteral("key-1"), unnamed }, { QStringLiteral("../key-2"), unnamed } });
    // The key becomes the id and the other fields, such as the blur hash, are kept.
    const QList<MediaFile> files = getPostMedia(older);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].id, QStringLiteral("key-1"));
    EXPECT_EQ(files[0].blurHash, QStringLiteral("LKO2"));
    // The key is passed on as it stands, "../" included; this step neither cleans nor drops it.
    EXPECT_EQ(files[1].id, QStringLiteral("../key-2"));

    serve(media(QStringLiteral("key-1"), QStringLiteral("a.png"), MediaType::IMAGE), "png",
          QByteArray("keyed thumb"));
    run(LoadPostMediaContentAction({ .post = older }));
    ASSERT_TRUE(
        pumpUntil([this] { return !cached(QStringLiteral("images/thumb/key-1.png")).isEmpty(); }));
    pumpFor(std::chrono::milliseconds(100));
    // Of the two attachments only "key-1" leaves a file, and nothing is written for "../key-2"
    // anywhere under HOME.
    EXPECT_EQ(homeFiles(), QStringList { QStringLiteral("cache/images/thumb/key-1.png") });
}

TEST_F(MediaContentTest, APostThumbnailNotFoundIsAskedForAgainNextTime)
{
    // Never served, so every request for its thumbnail finds nothing.
    const MediaFile image
        = media(QStringLiteral("missing"), QStringLiteral("a.png"), MediaType::IMAGE);
    int loadedFiles = 0;
    // The same post is loaded twice; the first miss must not be remembered as an answer for the
    // second.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        run(LoadPostMediaContentAction({ .post = post(QStringLiteral("p"), { { image.id, image } }),
                                         .onMediaLoaded = [&loadedFiles] {
                                             ++loadedFiles;
                                         } }));
        // The log is not cleared between rounds, so the count equals the attempt number. Waiting
        // for the manager to be idle keeps the second attempt from joining the first one's
        // download.
        ASSERT_TRUE(pumpUntil([&] {
            return requests(QStringLiteral("/api/server/file/thumbnail/missing")) == attempt
                && !downloads->isDownloadInProgress(image.id);
        }));
    }
    // The callback stands for a written file, so a miss does not call it.
    EXPECT_EQ(loadedFiles, 0);
    EXPECT_EQ(homeFiles(), QStringList());
}

} // namespace
} // namespace vx::test
