// The GIF search service's client against the test gateway's stand-in, and the reading of its
// answers, mutated ones included.
#include "api_fixture.h"

#include "http/base/api_exceptions.h"
#include "http/base/http_errors.h"
#include "http/gifs_http_api.h"
#include "system/deployment_config.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <random>

namespace vx::test {
namespace {

// Points the GIF client at the gateway by replacing the current DeploymentConfig. That setting is
// shared, so each test has to put the old one back.
class GifsApiTest : public ApiTest
{
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // Taken after the base class has set up, so it includes whatever that changed; configure()
        // builds on this copy.
        saved = DeploymentConfig::current();
        configure(QStringLiteral("test-key"));
    }
    void TearDown() override
    {
        DeploymentConfig::setCurrent(saved);
        ApiTest::TearDown();
    }
    // Starts from the saved configuration on each call, so a test can call it again with another
    // key and change nothing else.
    void configure(const QString &key)
    {
        DeploymentConfig config = saved;
        config.gifService = QUrl(gateway.url().toString() + QStringLiteral("/gifs/"));
        config.gifServiceKey = key;
        DeploymentConfig::setCurrent(config);
    }
    // Rethrows the task's failure from get(), so use it where success is expected. Tests of
    // failures hold a Pending of their own.
    template<typename T> T wait(QCoro::Task<T> task)
    {
        Pending<T> pending(std::move(task));
        EXPECT_TRUE(pending.wait());
        return pending.get();
    }
    QStringList ids(const GifPage &page) const
    {
        QStringList all;
        for (const GifItem &gif : page.gifs)
            all << gif.id;
        return all;
    }

    DeploymentConfig saved;
};

TEST_F(GifsApiTest, TrendingComesInPagesOfTwentyFive)
{
    const struct
    {
        int page;
        int count;
        bool more;
        const char *first;
    } cases[] = {
        { 0, 25, true, "gif01" },
        { 1, 25, true, "gif26" },
        { 2, 10, false, "gif51" },
        { 3, 0, false, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        gateway.clearLog();
        const GifPage page = wait(GifsHttpAPI::trending(c.page));
        EXPECT_EQ(page.gifs.size(), c.count);
        EXPECT_EQ(page.hasMore(), c.more);
        // The last page is empty, and first() must not be called on an empty list.
        if (c.first) {
            EXPECT_EQ(page.gifs.first().id, QString::fromLatin1(c.first));
        }
        const QList<GatewayRequest> asked
            = gateway.requests("GET", QStringLiteral("/gifs/v1/gifs/trending"));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].queryValue(QStringLiteral("api_key")), QStringLiteral("test-key"));
        EXPECT_EQ(asked[0].queryValue(QStringLiteral("offset")), QString::number(c.page * 25));
        EXPECT_EQ(asked[0].queryValue(QStringLiteral("limit")), QStringLiteral("25"));
        EXPECT_EQ(asked[0].queryValue(QStringLiteral("rating")), QStringLiteral("g"));
    }
    const GifItem gif = wait(GifsHttpAPI::trending(0)).gifs.first();
    EXPECT_EQ(gif.type, QStringLiteral("gif"));
    EXPECT_EQ(gif.previewWidth, 160);
    EXPECT_EQ(gif.previewHeight, 120);
    // A real animated GIF, fetched from the address the answer gave.
    QByteArray bytes = wait(GifsHttpAPI::download(gif.fullUrl));
    // The buffer reads from bytes without copying, so the array has to outlive both the buffer and
    // the reader.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "gif");
    EXPECT_EQ(reader.imageCount(), 8);
    const QImage frame = reader.read();
    EXPECT_EQ(frame.size(), QSize(160, 120));
    // The ball is drawn over the sky, not one colour throughout.
    EXPECT_NE(frame.pixel(0, 0), frame.pixel(20, 80));
}

TEST_F(GifsApiTest, TheStandInsStickersArePictures)
{
    for (const auto &pack : gateway.model().service().stickerPacks()) {
        for (const auto &sticker : pack.stickers) {
            // QBuffer needs an array it may write to, hence the copy of the const sticker's bytes.
            QByteArray bytes = sticker.bytes;
            QBuffer buffer(&bytes);
            const QImage picture = QImageReader(&buffer).read();
            // Fatal, because the pixel checks below need a picture that reaches (80, 80). One that
            // cannot be decoded has no size and stops here too.
            ASSERT_EQ(picture.size(), QSize(160, 160)) << pack.id.toStdString();
            EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(picture.pixel(80, 80)), 255);
        }
    }
}

TEST_F(GifsApiTest, SearchSendsItsTextAsTyped)
{
    // The second text is made of characters that have a meaning in a query. "+" must not turn into
    // a space, and "%20" has to arrive as those three characters.
    const struct
    {
        const char *text;
        QStringList found;
    } cases[] = {
        { "cat jump", { "gif10", "gif25", "gif40", "gif55" } },
        { "a+b & c=d #1 %20", {} },
        { "ü 🐱", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        gateway.clearLog();
        const GifPage page = wait(GifsHttpAPI::search(QString::fromUtf8(c.text), 0));
        EXPECT_EQ(ids(page), c.found);
        const QList<GatewayRequest> asked
            = gateway.requests("GET", QStringLiteral("/gifs/v1/gifs/search"));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].queryValue(QStringLiteral("q")), QString::fromUtf8(c.text));
        EXPECT_EQ(asked[0].queryValue(QStringLiteral("lang")), QStringLiteral("en"));
        EXPECT_EQ(asked[0].queryValue(QStringLiteral("api_key")), QStringLiteral("test-key"));
    }
}

TEST_F(GifsApiTest, FailuresThrow)
{
    // Turns the outcome into a word that a table can hold. An exception of another type gives its
    // message, so a mismatch shows what was really thrown.
    const auto failsWith = [this](QCoro::Task<GifPage> task) {
        Pending<GifPage> pending(std::move(task));
        EXPECT_TRUE(pending.wait());
        try {
            pending.get();
        } catch (const HttpStatusException &) {
            return QStringLiteral("status");
        } catch (const GeneralServerErrorException &) {
            return QStringLiteral("refused");
        } catch (const TypeError &) {
            return QStringLiteral("shape");
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("none");
    };
    // A refusal can come as HTTP status 403 or as HTTP 200 with 403 in the answer's meta, and the
    // two give different exceptions. A body that is empty or no JSON counts as a wrong shape, like
    // JSON without a list.
    const struct
    {
        const char *name;
        std::optional<GatewayReply> reply;
        const char *outcome;
    } cases[] = {
        { "a refusal by status", GatewayReply::http(403, "{}"), "status" },
        { "a refusal in the answer",
          GatewayReply::http(200, R"({"data":[],"meta":{"status":403,"msg":"Forbidden"}})"),
          "refused" },
        { "no list", GatewayReply::http(200, R"({"data":{"id":"x"}})"), "shape" },
        { "no JSON", GatewayReply::http(200, "<html>", "text/html"), "shape" },
        { "no answer", GatewayReply::http(200, ""), "shape" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.fail("GET", QStringLiteral("/gifs/v1/gifs/trending"), Fault::answer(*c.reply));
        EXPECT_EQ(failsWith(GifsHttpAPI::trending(0)), QString::fromLatin1(c.outcome));
        // Keeps one case's answer from reaching the next case or the request without a key below.
        gateway.clearFaults();
    }
    // The stand-in, like the service, refuses a request without a key.
    configure(QString());
    // Without a key the client calls itself unconfigured but still sends the request, and the
    // refusal comes from the gateway.
    EXPECT_FALSE(GifsHttpAPI::isConfigured());
    EXPECT_EQ(failsWith(GifsHttpAPI::trending(0)), QStringLiteral("status"));

    Pending<QByteArray> missing(GifsHttpAPI::download(
        QUrl(gateway.url().toString() + QStringLiteral("/gifs/media/none.gif"))));
    ASSERT_TRUE(missing.wait());
    EXPECT_TRUE(missing.error());
    // Plain http is taken from this machine only.
    Pending<QByteArray> outside(
        GifsHttpAPI::download(QUrl(QStringLiteral("http://example.org/a"))));
    ASSERT_TRUE(outside.wait());
    EXPECT_TRUE(outside.error());
}

TEST(GifsAnswers, EntriesAndTheirPictures)
{
    // Seven entries of which three can be used. The others have an address that is no web address,
    // an empty id, images that are no object, or are a bare number; each is skipped without losing
    // its neighbours.
    const Json answer = Json::parse(R"json({"data":[
        {"type":"gif","id":"a","images":{
            "original":{"url":"https://m.example/a.gif","webp":"https://m.example/a.webp",
                        "width":"480","height":"270"},
            "fixed_width":{"url":"https://m.example/a_200.gif","width":"200","height":"113"},
            "preview_webp":{"url":"https://m.example/a_p.webp","width":"150","height":"84"}}},
        {"id":"b","images":{
            "original":{"url":"https://m.example/b.gif","width":480,"height":480},
            "fixed_width":{"url":"https://m.example/b_200.gif","webp":"https://m.example/b.webp",
                           "width":"200","height":"200"}}},
        {"id":"c","images":{"original":{"url":"https://m.example/c.gif"}}},
        {"id":"no-picture","images":{"original":{"url":"javascript:alert(1)"}}},
        {"id":"","images":{"original":{"url":"https://m.example/d.gif"}}},
        {"id":"e","images":"none"},
        17],
        "pagination":{"total_count":3,"count":7,"offset":0},"meta":{"status":200}})json");
    const GifPage page = GifsHttpAPI::pageOf(answer);
    ASSERT_EQ(page.gifs.size(), 3);
    const GifItem &a = page.gifs[0];
    // The full picture prefers the WebP address of "original". Entry b has none there and falls
    // back to its GIF.
    EXPECT_EQ(a.fullUrl.toString(), QStringLiteral("https://m.example/a.webp"));
    // The preview takes preview_webp first, then the WebP of fixed_width, as b shows, and at last
    // the full picture, as c shows.
    EXPECT_EQ(a.previewUrl.toString(), QStringLiteral("https://m.example/a_p.webp"));
    // The sizes come as text in this entry and are read as numbers.
    EXPECT_EQ(std::pair(a.previewWidth, a.previewHeight), std::pair(150, 84));
    const GifItem &b = page.gifs[1];
    EXPECT_TRUE(b.type.isEmpty());
    EXPECT_EQ(b.fullUrl.toString(), QStringLiteral("https://m.example/b.gif"));
    EXPECT_EQ(b.previewUrl.toString(), QStringLiteral("https://m.example/b.webp"));
    const GifItem &c = page.gifs[2];
    EXPECT_EQ(c.previewUrl, c.fullUrl);
    // No size is given for this picture, so 1 by 1 stands in; width and height stay above zero.
    EXPECT_EQ(std::pair(c.previewWidth, c.previewHeight), std::pair(1, 1));
    EXPECT_FALSE(page.hasMore());

    // Without paging a full page may have more behind it.
    Json full = Json::object();
    // Exactly 25 entries, the size of a full page, and no pagination block. The length of the list
    // is then all there is to go by.
    full["data"] = Json::array();
    for (int i = 0; i < 25; ++i)
        full["data"].push_back(answer["data"][0]);
    EXPECT_TRUE(GifsHttpAPI::pageOf(full).hasMore());
}

TEST(GifsAnswers, TheTypeBecomesAnExtensionOnlyAsGifOrWebp)
{
    // The match is exact and minds case: "GIF" and "gif" with a newline both fall back to webp.
    // Text from an answer, such as "../../x", therefore never becomes part of the extension.
    const struct
    {
        const char *type;
        const char *extension;
    } cases[] = {
        { "gif", "gif" },  { "webp", "webp" },    { "", "webp" },       { "sticker", "webp" },
        { "GIF", "webp" }, { "../../x", "webp" }, { "gif/..", "webp" }, { "gif\n", "webp" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(GifsHttpAPI::extensionOf(QString::fromUtf8(c.type)),
                  QString::fromLatin1(c.extension))
            << c.type;
}

TEST_F(GifsApiTest, TheKeyStaysOutOfLogLines)
{
    // The "=" and "/" could be written differently in a URL than in the key itself, and the line
    // below holds the key twice, in the full address and in the query alone.
    configure(QStringLiteral("s3cr=t/k"));
    const QUrl url = GifsHttpAPI::requestUrl(QStringLiteral("v1/gifs/trending"), {}, 0);
    const QString line
        = QStringLiteral("Error transferring ") + url.toString() + " - " + url.query();
    EXPECT_FALSE(GifsHttpAPI::withoutKey(line).contains(QStringLiteral("s3cr")));
    EXPECT_TRUE(GifsHttpAPI::withoutKey(line).contains(QStringLiteral("<key>")));
}

// Real answers mutated at random a few thousand times: each reads into a page or fails with a
// TypeError or a refusal; never a crash or another exception, never an entry without its
// pictures.
TEST(GifsAnswers, MutatedAnswersReadOrFailCleanly)
{
    const std::string samples[] = {
        R"({"data":[{"type":"gif","id":"xT9IgG50Fb7Mi0prBC","title":"cat jump",)"
        R"("images":{"original":{"url":"https://media.example/x/giphy.gif","width":"480",)"
        R"("height":"270","webp":"https://media.example/x/giphy.webp"},"fixed_width":{)"
        R"("url":"https://media.example/x/200w.gif","width":"200","height":"113"}}}],)"
        R"("pagination":{"total_count":4711,"count":1,"offset":25},)"
        R"("meta":{"status":200,"msg":"OK","response_id":"abc"}})",
        R"({"data":[],"pagination":{"total_count":0,"count":0,"offset":0},)"
        R"("meta":{"status":200}})",
        R"({"data":[],"meta":{"status":429,"msg":"API rate limit exceeded"}})",
    };
    // Fragments that upset structure or types: brackets, a number too large for a double, and an
    // escaped zero character, which is six characters of text here and not a zero byte.
    const std::string pieces[] = { "[",    "]",  "{",     "}",    "\"",   ",",       ":",
                                   "null", "-1", "1e400", "\"\"", "true", "\\u0000", "\"gif\"" };
    // A fixed seed gives the same mutations on each run, so a failure can be repeated.
    std::mt19937 random(20240901);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = samples[std::size_t(round) % std::size(samples)];
        const int edits = 1 + int(random() % 4);
        // Earlier edits may have erased the whole text, and the remainder taken below needs a size
        // above zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text.erase(at, 1 + random() % 8);
                break;
            case 1:
                text.insert(at, pieces[random() % std::size(pieces)]);
                break;
            default:
                text[at] = char(random() % 128);
                break;
            }
        }
        // Text that no longer parses is left out, so the checks below apply to answers that are
        // still JSON.
        const std::optional<Json> answer = json::tryParseUntrusted(text);
        if (!answer)
            continue;
        // The two types caught below are the permitted failures. Any other exception leaves the
        // test and fails it.
        try {
            const GifPage page = GifsHttpAPI::pageOf(*answer);
            for (const GifItem &gif : page.gifs) {
                EXPECT_FALSE(gif.id.isEmpty());
                EXPECT_TRUE(gif.fullUrl.isValid() && !gif.fullUrl.host().isEmpty());
                EXPECT_GT(gif.previewWidth, 0);
                EXPECT_GE(page.totalCount, 0);
            }
            ++read;
        } catch (const TypeError &) {
        } catch (const GeneralServerErrorException &) {
        }
    }
    // Guards against a test that proves nothing: if nearly all mutations failed to parse or were
    // refused, the checks on the entries would hardly have run.
    EXPECT_GT(read, 100);
}

} // namespace
} // namespace vx::test
