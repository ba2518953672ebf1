// The GIF tab against the test gateway's stand-in of the GIF service: trending and searched GIFs,
// the wait while typing, paging, stale answers, failures, and the picked GIF in the cache.
#include "sticker_fixture.h"

#include "context/media_helpers.h"
#include "l10n/s.h"
#include "ui/connectors/gif_picker.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// Runs GifsSearchState against the test gateway and checks both ends of it. A test builds a state
// with picker() or started(), gives it text, taps or page requests, moves the typing delay on with
// advance() and pumps until the shown ids are the expected ones. ids() reads what the state shows
// and catalogue() takes the expected answer from the gateway's own model, while queries() and
// gifRequests() tell what was really asked. Faults are set after started() wherever the first
// trending page has to come through.
class GifPickerTest : public StickerScreensTest
{
protected:
    // Leaves the state unstarted, so that a test can look at it, or set it up, before the first
    // request goes out.
    std::unique_ptr<GifsSearchState> picker(bool withSearch = false)
    {
        auto made = std::make_unique<GifsSearchState>(store.get(), withSearch);
        // The tester is a child of the state and dies with it. In Fatal mode a wrong row signal or
        // index aborts the run at the moment it happens, whichever test is running.
        new QAbstractItemModelTester(qobject_cast<QAbstractItemModel *>(made->resultsObject()),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     made.get());
        return made;
    }
    // Started, its first page shown.
    std::unique_ptr<GifsSearchState> started(bool withSearch = false)
    {
        auto made = picker(withSearch);
        made->start();
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. After a failed wait the test therefore goes on with the
        // state.
        EXPECT_TRUE(settled(*made));
        return made;
    }
    // Waits first for the phase to leave "loading" and then for the gateway to hold no answer
    // back. If the first wait fails, the second is not tried.
    bool settled(const GifsSearchState &state)
    {
        return pumpUntil([&state] { return state.phase() != QLatin1String("loading"); })
            && pumpUntil([this] { return gateway.held() == 0; });
    }
    // Keeps the row order, so that a comparison with catalogue() checks the order as well as the
    // content.
    static QStringList ids(const GifsSearchState &state)
    {
        QStringList all;
        for (const GifItem &gif : state.results().rows())
            all << gif.id;
        return all;
    }
    // Lists the searched texts in the order of the requests. A request without "q" gives an empty
    // entry instead of vanishing from the count.
    QStringList queries() const
    {
        QStringList all;
        for (const auto &request : gifRequests(QStringLiteral("search")))
            all << request.queryValue(QStringLiteral("q")).value_or(QString());
        return all;
    }
    // The expected ids: a slice of all GIFs for an empty query, else of the gateway's matches. The
    // defaults give the first page, 25 being the limit the state sends.
    QStringList catalogue(const QString &query = {}, int from = 0, int count = 25)
    {
        const QList<gateway::GifsModel::Gif> all = query.isEmpty()
            ? gateway.model().gifs().gifs()
            : gateway.model().gifs().search(query);
        QStringList found;
        // Stops at the end of the list as well as at the count: of 60 GIFs, from 50 with a count
        // of 25 gives the ten ids 50 to 59.
        for (qsizetype i = from; i < all.size() && i < from + count; ++i)
            found << all[i].id;
        return found;
    }
    QString imagesPath() const
    {
        return context->systemPaths().cachePath + QStringLiteral("/images");
    }
};

TEST_F(GifPickerTest, WithoutAKeyTheTabOffersNothingAndAsksNothing)
{
    setGifKey(QString());
    auto state = picker();
    EXPECT_FALSE(state->configured());
    state->start();
    state->setQuery(QStringLiteral("cat"));
    // Longer than the 500 ms a typed text rests, so a search that had been scheduled would be due
    // by now. Pumping then gives it time to reach the gateway.
    advance(600ms);
    pumpFor(30ms);
    EXPECT_TRUE(gifRequests(QStringLiteral("trending")).isEmpty());
    EXPECT_TRUE(gifRequests(QStringLiteral("search")).isEmpty());
    EXPECT_EQ(state->results().rowCount(), 0);
}

TEST_F(GifPickerTest, TheTabStartsWithTheFirstPageOfTrendingGifs)
{
    auto state = picker();
    // The phase is "loading" even before start(), so settled() cannot return early on a state that
    // has not asked yet.
    EXPECT_EQ(state->phase(), QStringLiteral("loading"));
    state->start();
    ASSERT_TRUE(settled(*state));
    EXPECT_EQ(state->phase(), QStringLiteral("results"));
    EXPECT_EQ(ids(*state), catalogue());
    const auto asked = gifRequests(QStringLiteral("trending"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("limit")), QStringLiteral("25"));
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("rating")), QStringLiteral("g"));
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("api_key")), QStringLiteral("test-key"));
    const QModelIndex first = state->results().index(0);
    EXPECT_EQ(first.data(GifRowTraits::IdRole).toString(), catalogue().first());
    // Compares the path alone, which leaves the gateway's host and port out of the test.
    EXPECT_TRUE(first.data(GifRowTraits::PreviewRole)
                    .toUrl()
                    .path()
                    .startsWith(QStringLiteral("/gifs/media/")));
    EXPECT_EQ(first.data(GifRowTraits::WidthRole).toInt(), 160);
}

TEST_F(GifPickerTest, TypingRunsOneSearchForTheWholeTextOnceItHasRested)
{
    auto state = started(true);
    state->setQuery(QStringLiteral("c"));
    advance(100ms);
    state->setQuery(QStringLiteral("ca"));
    advance(100ms);
    state->setQuery(QStringLiteral("cat"));
    // Each change of the text starts the wait again. "cat" is set at 200 ms, so its search is due
    // at 700 ms; this step ends at 699 ms. A wait counted from "c" would have ended at 500 ms.
    advance(499ms);
    EXPECT_TRUE(queries().isEmpty());
    advance(1ms);
    ASSERT_TRUE(pumpUntil([this] { return !queries().isEmpty(); }));
    ASSERT_TRUE(pumpUntil([&] { return ids(*state) == catalogue(QStringLiteral("cat")); }));
    // The whole list is compared, which also shows that neither "c" nor "ca" was sent on the way.
    EXPECT_EQ(queries(), QStringList { "cat" });
    EXPECT_EQ(gifRequests(QStringLiteral("search"))[0].queryValue(QStringLiteral("lang")),
              QStringLiteral("en"));
    EXPECT_TRUE(state->searchMode());
}

TEST_F(GifPickerTest, TheBackArrowEndsTheSearchWithTheTrendingGifs)
{
    auto state = started(true);
    QSignalSpy replaced(state.get(), &GifsSearchState::queryReplaced);
    QSignalSpy focus(state.get(), &GifsSearchState::focusRequested);
    QSignalSpy unfocus(state.get(), &GifsSearchState::focusCleared);
    // Out of search mode the button gives the field the focus.
    EXPECT_FALSE(state->searchMode());
    state->searchButtonPressed();
    EXPECT_EQ(focus.size(), 1);
    // focusRequested is a mere request. The test plays the text field here and reports the focus
    // back, and that is what turns search mode on.
    state->setQueryFocused(true);
    EXPECT_TRUE(state->searchMode());

    state->setQuery(QStringLiteral("dog"));
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return ids(*state) == catalogue(QStringLiteral("dog")); }));
    // Drops the requests made so far, among them the trending page of started(), so that the count
    // of 1 below stands for the reload alone.
    gateway.clearLog();
    state->searchButtonPressed();
    EXPECT_EQ(unfocus.size(), 1);
    // The state emptied the text itself, so the field has to be told to show the new one.
    EXPECT_EQ(replaced.size(), 1);
    EXPECT_TRUE(state->query().isEmpty());
    // With the query already empty, the focus is the last thing that keeps search mode on.
    state->setQueryFocused(false);
    EXPECT_FALSE(state->searchMode());
    ASSERT_TRUE(pumpUntil([&] { return ids(*state) == catalogue(); }));
    EXPECT_EQ(gifRequests(QStringLiteral("trending")).size(), 1);
    // No search of the cleared text waits behind it.
    advance(600ms);
    EXPECT_TRUE(gifRequests(QStringLiteral("search")).isEmpty());
}

TEST_F(GifPickerTest, SearchModeIsAFocusedFieldOrAQueryThatIsNotBlank)
{
    // The state is not started: search mode follows from the focus and the text at once, without a
    // request or a wait. Three spaces count as blank and do not turn it on.
    const struct
    {
        bool focused;
        const char *query;
        bool searchMode;
    } cases[] = {
        { false, "", false },   { true, "", true },    { false, "   ", false },
        { false, "cat", true }, { true, "cat", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        auto state = picker(true);
        state->setQueryFocused(c.focused);
        state->setQuery(QString::fromLatin1(c.query));
        EXPECT_EQ(state->searchMode(), c.searchMode);
    }
}

TEST_F(GifPickerTest, AQueryIsCutAtFiftyCharacters)
{
    auto state = started(true);
    QSignalSpy replaced(state.get(), &GifsSearchState::queryReplaced);
    const QString typed = QString(60, QLatin1Char('a'));
    state->setQuery(typed);
    EXPECT_EQ(state->query(), typed.left(50));
    // The field still shows 60 characters while the state holds 50, so the signal has to hand the
    // cut text back to it.
    EXPECT_EQ(replaced.size(), 1);
    // The same text again replaces nothing.
    state->setQuery(typed.left(50));
    EXPECT_EQ(replaced.size(), 1);
    advance(500ms);
    ASSERT_TRUE(pumpUntil([this] { return !queries().isEmpty(); }));
    EXPECT_EQ(queries(), QStringList { typed.left(50) });
}

// The gateway has 60 trending GIFs, so pages of 25 bring the rows to 25, 50 and 60.
TEST_F(GifPickerTest, MorePagesAreAppendedUntilThereAreNoMore)
{
    auto state = started();
    ASSERT_EQ(state->results().rowCount(), 25);
    state->loadMore();
    // Asked once while the page is on its way.
    state->loadMore();
    ASSERT_TRUE(pumpUntil([&] { return state->results().rowCount() == 50; }));
    state->loadMore();
    ASSERT_TRUE(pumpUntil([&] { return state->results().rowCount() == 60; }));
    state->loadMore();
    // That no request comes cannot be waited for, so a fixed time is pumped in which a fourth one
    // would show up.
    pumpFor(50ms);
    EXPECT_EQ(ids(*state), catalogue({}, 0, 60));
    QStringList offsets;
    for (const auto &request : gifRequests(QStringLiteral("trending")))
        offsets << request.queryValue(QStringLiteral("offset")).value_or(QString());
    // An offset is the number of rows already there. A page asked twice would appear as a second
    // "25", and a request past the end as "60".
    EXPECT_EQ(offsets, QStringList({ "0", "25", "50" }));
}

TEST_F(GifPickerTest, AFailedLaterPageKeepsWhatIsShownAndEndsThePaging)
{
    auto state = started();
    // Set after started(), so the first page is already shown when the refusal comes.
    gateway.fail("GET", QStringLiteral("/gifs/v1/gifs/trending"), gateway::Fault::status(403));
    state->loadMore();
    ASSERT_TRUE(pumpUntil([this] { return gifRequests(QStringLiteral("trending")).size() == 2; }));
    // The wait above ends when the request is logged, which can be before its answer is handled.
    // This gives the state time to take the failure in.
    pumpFor(50ms);
    EXPECT_EQ(state->phase(), QStringLiteral("results"));
    EXPECT_EQ(ids(*state), catalogue());
    state->loadMore();
    pumpFor(50ms);
    // The two requests are the first page and the failed one. After the failure loadMore() asks
    // nothing more.
    EXPECT_EQ(gifRequests(QStringLiteral("trending")).size(), 2);
}

TEST_F(GifPickerTest, TheAnswerOfAnOlderSearchIsDropped)
{
    auto state = started(true);
    // Holds the answer to "cat" back for 5 s of advanced time. "dog" is asked 500 ms later and
    // answered at once, which turns the order of the two answers round.
    gateway.fail("GET", QStringLiteral("/gifs/v1/gifs/search"),
                 gateway::Fault { gateway::Fault::Kind::Delay, {}, 5s });
    state->setQuery(QStringLiteral("cat"));
    advance(500ms);
    ASSERT_TRUE(pumpUntil([this] { return gateway.held() == 1; }));
    state->setQuery(QStringLiteral("dog"));
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return ids(*state) == catalogue(QStringLiteral("dog")); }));
    // The held answer for "cat" arrives last.
    advance(5s);
    ASSERT_TRUE(pumpUntil([this] { return gateway.held() == 0; }));
    pumpFor(50ms);
    EXPECT_EQ(ids(*state), catalogue(QStringLiteral("dog")));
    // Both searches did go out, so it is the late answer that was dropped and not the request that
    // was left out.
    EXPECT_EQ(queries(), QStringList({ "cat", "dog" }));
}

TEST_F(GifPickerTest, AFailedOrEmptySearchShowsNoResults)
{
    const struct
    {
        const char *name;
        const char *query;
        std::optional<gateway::Fault> fault;
    } cases[] = {
        { "nothing found", "zebra", std::nullopt },
        { "a refused request", "cat", gateway::Fault::status(403) },
        { "connections that keep dropping", "dog", gateway::Fault::drop() },
        { "no JSON", "party", gateway::Fault::answer(gateway::GatewayReply::http(200, "<html>")) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearFaults();
        auto state = started(true);
        // Ten failures are there to outlast the automatic retries. If the fault ran out earlier, a
        // retry would succeed and show GIFs instead of the "empty" phase.
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/gifs/v1/gifs/search"), *c.fault, 10);
        state->setQuery(QString::fromLatin1(c.query));
        advance(500ms);
        ASSERT_TRUE(pumpThroughRetries([&] { return state->phase() == QLatin1String("empty"); }));
        gateway.clearFaults();
        EXPECT_EQ(state->results().rowCount(), 0);
        // Pull to refresh asks again.
        state->refresh();
        // Either sign will do. With the fault gone, "cat" leaves the "empty" phase, while "zebra"
        // finds nothing again and is recognised by its second request.
        ASSERT_TRUE(pumpUntil([&] {
            return state->phase() != QLatin1String("empty") || queries().count(c.query) == 2;
        }));
    }
}

TEST_F(GifPickerTest, APickedGifIsStoredWithItsThumbnailAndHandedOn)
{
    // Rows 1 to 3 get an empty type, "webp" and a type with a path in it. The file name must end
    // in ".webp" for all three, so "../png" never becomes part of a path. The list is set before
    // started(), as the types come with the trending page.
    QList<gateway::GifsModel::Gif> gifs = gateway.model().gifs().gifs();
    gifs[1].type.clear();
    gifs[2].type = QStringLiteral("webp");
    gifs[3].type = QStringLiteral("../png");
    gateway.model().gifs().setGifs(gifs);
    const struct
    {
        int row;
        bool withSearch;
        const char *extension;
    } cases[] = {
        { 0, false, ".gif" },
        { 1, false, ".webp" },
        { 2, true, ".webp" },
        { 3, true, ".webp" },
    };
    // A lower-case UUID of version 1, whose third group starts with 1, followed by an extension of
    // letters alone.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}\\.[a-z]+$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        auto state = started(c.withSearch);
        QSignalSpy picked(state.get(), &GifsSearchState::picked);
        QSignalSpy closing(state.get(), &GifsSearchState::closeRequested);
        state->pick(c.row);
        EXPECT_TRUE(state->processing());
        // A second tap while the first is stored picks nothing more.
        state->pick(c.row + 1);
        ASSERT_TRUE(pumpUntil([&picked] { return picked.size() > 0; }));
        // Pumps on after the first signal, so that a GIF picked by the second tap would be counted
        // too.
        pumpFor(20ms);
        ASSERT_EQ(picked.size(), 1);
        const QString name = picked[0][0].toString();
        const QString path = picked[0][1].toString();
        EXPECT_TRUE(name.endsWith(QLatin1String(c.extension))) << name.toStdString();
        EXPECT_TRUE(uuid.match(name).hasMatch()) << name.toStdString();
        EXPECT_EQ(path, imagesPath() + QLatin1Char('/') + name);
        EXPECT_GT(QFileInfo(path).size(), 0);
        EXPECT_TRUE(QFileInfo::exists(imageThumbnailPath(path)));
        // The compact bar stays usable; the expanded one closes.
        EXPECT_EQ(closing.size(), c.withSearch ? 1 : 0);
        if (!c.withSearch) {
            EXPECT_FALSE(state->processing());
        }
    }
    // One download for each of the four cases: the second taps fetched nothing either.
    EXPECT_EQ(gifRequests(QStringLiteral("media")).size(), 4);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(GifPickerTest, AGifThatCannotBeHadPicksNothingAndLeavesNoFile)
{
    QList<gateway::GifsModel::Gif> gifs = gateway.model().gifs().gifs();
    // This download succeeds and the failure comes later, when the bytes turn out to be no image.
    gifs[1].bytes = QByteArray("<html>no picture</html>");
    gateway.model().gifs().setGifs(gifs);
    const struct
    {
        const char *name;
        int row;
        std::optional<gateway::Fault> fault;
    } cases[] = {
        { "a download that keeps failing", 0, gateway::Fault::status(503) },
        { "a refused download", 0, gateway::Fault::status(404) },
        { "connections that keep dropping", 0, gateway::Fault::drop() },
        { "bytes that are no picture", 1, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        gateway.clearFaults();
        auto state = started(true);
        if (c.fault)
            gateway.fail("GET", QStringLiteral("/gifs/media/{name}"), *c.fault, 10);
        QSignalSpy picked(state.get(), &GifsSearchState::picked);
        QSignalSpy closing(state.get(), &GifsSearchState::closeRequested);
        state->pick(c.row);
        // A failed pick emits neither picked nor closeRequested, so the end of processing is what
        // can be waited for.
        ASSERT_TRUE(pumpThroughRetries([&] { return !state->processing(); }));
        gateway.clearFaults();
        EXPECT_TRUE(picked.isEmpty());
        EXPECT_TRUE(closing.isEmpty());
        // A single message, however many tries were made before giving up.
        EXPECT_EQ(toasts, QStringList { S::listViewLoadFail() });
        EXPECT_TRUE(QDir(imagesPath()).entryList(QDir::Files).isEmpty());
        // The grid is usable again.
        state->pick(2);
        ASSERT_TRUE(pumpUntil([&picked] { return picked.size() == 1; }));
        // Removes the GIF just stored, or the next case would not find the folder empty.
        QDir(imagesPath()).removeRecursively();
    }
}

} // namespace
} // namespace vx::test
