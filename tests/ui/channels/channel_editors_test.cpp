// The post editor and the channel creator headless: their checks and limits, the pictures of a
// post, and what creating sets off.
#include "app_context/app_context_holder.h"
#include "context/media_helpers.h"
#include "modules/service_registry.h"
#include "recording_channel_dispatcher.h"
#include "redux_fixture.h"
#include "system/version.h"
#include "test_util.h"
#include "ui/connectors/channel_connectors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::RecordingChannelDispatcher;

using test::settle;

// Stands in for the picture dialog: the task finishes at once with whatever the test put in files,
// and the bool argument is ignored. A test sets files before it calls attachImages.
class FakeChooser : public ImageChooser
{
public:
    QStringList files;
    QCoro::Task<QStringList> chooseImages(bool) override { co_return files; }
};

// The check needs no store or editor, as canSend is called on the class. The title is required in
// every case; the second half may be a text or at least one file. A text of spaces and line breaks
// counts as empty, so "Title" with " \n " and 0 files fails, while " Title " with " Text " passes.
TEST(PostEditorChecks, SendNeedsATitleAndATextOrAPicture)
{
    struct Case
    {
        const char *title;
        const char *content;
        int files;
        bool canSend;
    };
    const std::vector<Case> cases {
        { "Title", "", 0, false },        { "Title", "Text", 0, true },
        { "Title", "", 1, true },         { "", "Text", 2, false },
        { "   ", "Text", 1, false },      { "Title", " \n ", 0, false },
        { " Title ", " Text ", 0, true },
    };
    for (const Case &c : cases) {
        // Names the failing row, since all rows share the one EXPECT below.
        SCOPED_TRACE(testing::Message()
                     << '"' << c.title << "\" \"" << c.content << "\" " << c.files);
        EXPECT_EQ(CreatePostConnector::canSend(QString::fromLatin1(c.title),
                                               QString::fromLatin1(c.content), c.files),
                  c.canSend);
    }
}

// GoogleTest builds a new fixture for each test, so the recorded actions start empty every time.
// The tests play the part of the code that would answer an action: they fetch it from the
// dispatcher and call its callbacks by hand.
class ChannelEditorsTest : public test::StoreFixture
{
protected:
    std::shared_ptr<RecordingChannelDispatcher> dispatcher
        = std::make_shared<RecordingChannelDispatcher>();
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
};

TEST_F(ChannelEditorsTest, TheEditorsCutTheirTextsAtTheirLimits)
{
    // The picture preparer is left empty because this test attaches no files.
    CreatePostConnector editor(&store, dispatcher, chooser, {});
    EXPECT_EQ(editor.setTitle(QString(150, u'a')), QString(100, u'a'));
    EXPECT_EQ(editor.setContent(QString(5000, u'b')).size(), 4096);
    // This character takes two UTF-16 units, so 101 of them have a QString size of 202. Keeping
    // exactly 100, a size of 200, shows that the title limit counts whole characters and never
    // splits a surrogate pair.
    const QString smile = QString::fromUtf8("\U0001F600");
    EXPECT_EQ(editor.setTitle(smile.repeated(101)), smile.repeated(100));
    ChannelCreatorConnector creator(&store, dispatcher, {});
    EXPECT_EQ(creator.setAlias(QString(51, u'x')), QString(50, u'x'));
    EXPECT_EQ(creator.setDescription(QString(200, u'y')), QString(180, u'y'));
}

// Prepared pictures: a file per source, or none for a source named "bad".
QCoro::Task<std::optional<FileData>> fakePrepare(QString source)
{
    // A source ending in 1 takes 30 ms and the others 10 ms, so a first picture can finish after a
    // later one. The time is that of the fixture's clock, which the test moves by hand.
    co_await sleepFor(std::chrono::milliseconds(source.endsWith(u'1') ? 30 : 10));
    if (source.contains(QStringLiteral("bad")))
        co_return std::nullopt;
    co_return FileData(QStringLiteral("IMG_1.jpg"), source + QStringLiteral(".jpg"),
                       MediaType::IMAGE);
}

TEST_F(ChannelEditorsTest, PicturesJoinInThePickersOrderAndTheEditorLeavesTheBusyState)
{
    // The failing source sits between the good ones, so dropping it must not disturb the order of
    // the rest.
    chooser->files
        = { QStringLiteral("/pics/p1"), QStringLiteral("/pics/bad"), QStringLiteral("/pics/p2") };
    CreatePostConnector editor(&store, dispatcher, chooser, fakePrepare);
    editor.setTitle(QStringLiteral("Title"));
    EXPECT_FALSE(editor.canSend());
    editor.attachImages();
    // Lets the preparations reach their waits before the clock is moved.
    settle();
    EXPECT_TRUE(editor.busy());
    // After 10 ms "bad" and "p2" are through, but "p1" still has 20 ms to go.
    clock.advance(std::chrono::milliseconds(10));
    settle();
    EXPECT_TRUE(editor.busy()) << "the slower first picture is not ready yet";
    // 10 + 20 = 30 ms is enough only if the pictures are prepared side by side; one after another
    // they would take 30 + 10 + 10 = 50 ms.
    clock.advance(std::chrono::milliseconds(20));
    settle();
    EXPECT_FALSE(editor.busy());
    // The order is that of the chooser, not of completion: "p2" was ready first yet comes second,
    // and "bad" leaves no gap.
    EXPECT_EQ(editor.filePaths(),
              (QStringList { QStringLiteral("/pics/p1.jpg"), QStringLiteral("/pics/p2.jpg") }));
    EXPECT_TRUE(editor.canSend());
    editor.removeFile(0);
    // Index 0 again, because the first removal moved "p2" to the front.
    editor.removeFile(0);
    EXPECT_FALSE(editor.canSend()) << "without its pictures a post without text is not sent";
}

TEST_F(ChannelEditorsTest, CreatingSendsTheTrimmedPostAndAFailureBringsTheButtonBack)
{
    CreatePostConnector editor(&store, dispatcher, chooser, fakePrepare);
    editor.setTitle(QStringLiteral("  Title "));
    editor.setContent(QStringLiteral(" Text\n"));
    editor.create();
    EXPECT_TRUE(editor.busy());
    // A second press while the first post is under way must be ignored, which the count of 1 below
    // confirms.
    editor.create();
    ASSERT_EQ(dispatcher->count(QStringLiteral("CreatePost")), 1);
    auto &create = dispatcher->last<CreatePostAction>(QStringLiteral("CreatePost"));
    EXPECT_EQ(create.header, QStringLiteral("Title"));
    EXPECT_EQ(create.content, QStringLiteral("Text"));
    // The action carries a list even for a post without pictures: it is present but empty. ASSERT
    // stops the test before a null would be dereferenced.
    ASSERT_TRUE(create.files);
    EXPECT_TRUE(create.files->isEmpty());
    // The editor stays busy until the action reports back. Its title and text survive the failure,
    // so the same post can be sent again at once.
    create.onFailure();
    EXPECT_FALSE(editor.busy());
    EXPECT_TRUE(editor.canSend());
}

// A picture of any format is kept as the JPEG its name says, under a new UUID in the cache's
// "images" folder, with its thumbnail; the picked file stays.
TEST_F(ChannelEditorsTest, APickedPictureIsReEncodedAsJpegUnderAUuid)
{
    QTemporaryDir home;
    auto context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("device"));
    const QString cache = home.filePath(QStringLiteral("cache"));
    // The third path is the cache folder, under whose "images" subfolder the result is expected
    // further down.
    context->setSystemPaths({ home.path(), home.path(), cache, cache + "/images/avatars" });
    ServiceRegistry::instance().registerSingleton(context);
    const QString source = home.filePath(QStringLiteral("picked.png"));
    QImage image(600, 300, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(source, "PNG"));

    // The outer optional stays empty until the coroutine has finished; the inner one is its
    // answer, empty if the picture could not be prepared. Hence the two separate assertions before
    // the value is read.
    std::optional<std::optional<FileData>> result;
    // The lambda captures nothing and takes its data as parameters, because parameters are kept in
    // the coroutine's frame while the temporary lambda is gone after this statement.
    [](QString source, std::optional<std::optional<FileData>> *result) -> QCoro::Task<> {
        *result = co_await cachePostImage()(source);
    }(source, &result);
    // Runs the event loop for up to 200 × 10 ms, about 2 seconds, and stops as soon as there is a
    // result.
    for (int i = 0; i < 200 && !result; ++i)
        QTest::qWait(10);
    // The reset comes before the assertions below, since a failing ASSERT leaves the test at once
    // and the context would remain registered for later tests.
    ServiceRegistry::instance().reset();
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result);
    const FileData &file = **result;
    EXPECT_EQ(file.mediaType, MediaType::IMAGE);
    EXPECT_TRUE(file.name.startsWith(QStringLiteral("IMG_")));
    EXPECT_TRUE(file.name.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(QFileInfo(file.file).dir().path(), cache + QStringLiteral("/images"));
    // 32 hex digits and 4 hyphens make 36, so the name has no braces.
    EXPECT_EQ(QFileInfo(file.file).completeBaseName().size(), 36) << "a UUID";
    QFile copy(file.file);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The content is checked as well, because the ".jpg" ending alone proves nothing about the
    // format.
    EXPECT_TRUE(copy.read(3).startsWith("\xff\xd8\xff")) << "JPEG, not the picked PNG";
    EXPECT_TRUE(QFileInfo::exists(imageThumbnailPath(file.file)));
    EXPECT_TRUE(QFileInfo::exists(source));
}

// "de" matches a listed code and is selected; "pt_BR" is not shortened to the listed "pt", so
// nothing is selected.
TEST_F(ChannelEditorsTest, TheCreatorPreselectsOnlyTheExactLanguageOfTheSetting)
{
    const ChannelFilterParams params { .categories
                                       = { { QStringLiteral("news"), QStringLiteral("News") } },
                                       .languages
                                       = { { QStringLiteral("pt"), QStringLiteral("Portuguese") },
                                           { QStringLiteral("de"), QStringLiteral("German") } } };
    for (const auto &[language, selected] :
         { std::pair { "de", "de" }, std::pair { "pt_BR", "" } }) {
        AppState state;
        SettingsItemState item;
        item.key = QStringLiteral("language");
        item.value = language;
        state.settings.data = { { item.key, item } };
        // The setting is in the store before the creator is built, and each round builds a new
        // creator, so no selection carries over.
        setState(state);
        ChannelCreatorConnector creator(
            &store, dispatcher,
            [params](QString) -> QCoro::Task<std::optional<ChannelFilterParams>> {
                // The outer lambda is a plain function that hands its captured lists to a
                // coroutine as an argument. The coroutine then owns a copy and does not depend on
                // the outer lambda still existing when it resumes.
                return
                    [](ChannelFilterParams p) -> QCoro::Task<std::optional<ChannelFilterParams>> {
                        co_return p;
                    }(params);
            });
        settle();
        EXPECT_EQ(creator.selectedLanguage().value_or(QString()), QString::fromLatin1(selected))
            << language;
        // The titles keep the order of the supplied lists and are not sorted; chooseLanguage takes
        // a position in this list.
        EXPECT_EQ(creator.languageTitles(),
                  (QStringList { QStringLiteral("Portuguese"), QStringLiteral("German") }));
    }
}

TEST_F(ChannelEditorsTest, CreateNeedsANameALanguageAndACategoryAndRunsOnce)
{
    const ChannelFilterParams params { .categories
                                       = { { QStringLiteral("news"), QStringLiteral("News") } },
                                       .languages
                                       = { { QStringLiteral("de"), QStringLiteral("German") } } };
    ChannelCreatorConnector creator(
        &store, dispatcher, [params](QString) -> QCoro::Task<std::optional<ChannelFilterParams>> {
            return [](ChannelFilterParams p) -> QCoro::Task<std::optional<ChannelFilterParams>> {
                co_return p;
            }(params);
        });
    // The lists must have arrived before an entry can be chosen by its index.
    settle();
    creator.setAlias(QStringLiteral("   "));
    creator.chooseLanguage(0);
    creator.chooseCategory(0);
    EXPECT_FALSE(creator.canCreate()) << "a name of spaces only";
    creator.setAlias(QStringLiteral(" My news "));
    EXPECT_TRUE(creator.canCreate());
    // One capital for each word, with the outer spaces ignored: " My news " gives "MN".
    EXPECT_EQ(creator.initials(), QStringLiteral("MN"));
    creator.setAvatar(QByteArray("jpeg bytes"));
    EXPECT_TRUE(creator.hasAvatar());
    creator.removeAvatar();
    EXPECT_FALSE(creator.hasAvatar());
    // Set again after the removal so that the action below has a picture to carry; the bytes are
    // expected there unchanged.
    creator.setAvatar(QByteArray("jpeg bytes"));

    QSignalSpy created(&creator, &ChannelCreatorConnector::created);
    creator.create();
    EXPECT_TRUE(creator.processing());
    EXPECT_FALSE(creator.canCreate());
    creator.create();
    ASSERT_EQ(dispatcher->count(QStringLiteral("CreateChannel")), 1);
    auto &create = dispatcher->last<CreateChannelAction>(QStringLiteral("CreateChannel"));
    EXPECT_EQ(create.alias, QStringLiteral("My news"));
    EXPECT_EQ(create.category, QStringLiteral("news"));
    EXPECT_EQ(create.languageCode, QStringLiteral("de"));
    EXPECT_EQ(create.description, QString());
    EXPECT_EQ(create.avatarData, QByteArray("jpeg bytes"));
    // A failure ends the processing but keeps the name, choices and picture, so the next create
    // needs no new input.
    create.onCreateFailure();
    EXPECT_FALSE(creator.processing());
    EXPECT_TRUE(creator.canCreate());
    creator.create();
    // This answers the second request. The signal count of 1 covers both attempts, so the failed
    // one emitted nothing, and success also sets off a reload of the local channels.
    dispatcher->last<CreateChannelAction>(QStringLiteral("CreateChannel")).onCreated();
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(dispatcher->runs.last().name, QStringLiteral("LoadLocalChannels"));
}

// With an empty loader there are no entries, so index 0 is out of range and both choices must have
// no effect. The name is valid, which leaves the missing language and category as the reason
// canCreate is false.
TEST_F(ChannelEditorsTest, WithoutTheServicesListsNothingCanBeChosen)
{
    ChannelCreatorConnector creator(&store, dispatcher, {});
    creator.setAlias(QStringLiteral("Name"));
    creator.chooseLanguage(0);
    creator.chooseCategory(0);
    EXPECT_TRUE(creator.languageTitles().isEmpty());
    EXPECT_FALSE(creator.canCreate());
}

} // namespace
} // namespace vx
