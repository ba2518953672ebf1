// The sticker panel, the sticker manager and the pack view: what they show of the user's packs,
// what they ask of the actions and how they come out of failures, with recorded callbacks and on
// the real actions against the test gateway.
#include "sticker_fixture.h"

#include "format/text_utils.h"
#include "l10n/s.h"
#include "ui/connectors/sticker_panel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>

namespace vx::test {
namespace {

// Reduces a pack list to its ids in row order, so that one comparison covers both which packs are
// shown and how they are sorted. buttons() and stripIds() do the same for the button of each row
// and for the strip.
QStringList keys(const StickerPackListModel &model)
{
    QStringList all;
    for (const StickerPackRow &row : model.rows())
        all << row.packId;
    return all;
}

// Joins id and button as in "offered=add". The tests meet three buttons: "add", "remove" and
// "busy".
QStringList buttons(const StickerPackListModel &model)
{
    QStringList all;
    for (const StickerPackRow &row : model.rows())
        all << row.packId + QLatin1Char('=') + row.button;
    return all;
}

// The strip is a plain list of maps and not a model, so its ids are read by key. An entry without
// "packId" would show up as an empty id.
QStringList stripIds(const StickersListConnector &panel)
{
    QStringList ids;
    for (const QVariant &entry : panel.strip())
        ids << entry.toMap().value(QStringLiteral("packId")).toString();
    return ids;
}

// Builds a pack in memory, with no files on disk, so its cells start out as not present until a
// test calls writeSticker(). The pack id is part of each sticker id ("a-s0", "a-s1"), which keeps
// the stickers of two packs apart.
StickerPackState localPack(const QString &id, int count)
{
    StickerPackState pack;
    pack.id = id;
    for (int i = 0; i < count; ++i)
        pack.stickers << id + QStringLiteral("-s") + QString::number(i);
    // value(0) yields an empty id for a pack without stickers, where an index would run out of
    // range.
    pack.leadSticker = pack.stickers.value(0);
    return pack;
}

// Attaches a consistency check that lives as long as the model. A failed ASSERT leaves this helper
// only: the test is marked as failed but carries on.
void tested(QObject *object)
{
    auto *model = qobject_cast<QAbstractItemModel *>(object);
    ASSERT_TRUE(model);
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                 model);
}

// --- the message of a sticker

TEST_F(StickerScreensTest, AStickerMessageIsAStickerWhateverItsMetadataSaid)
{
    // The media type is overwritten in whatever metadata there was, other keys stay, and metadata
    // that is no object is replaced as a whole. The quote flag alone decides between QUOTE and
    // STICKER.
    const struct
    {
        const char *name;
        std::optional<Json> metadata;
        bool isQuote;
        MessageType type;
        Json expected;
    } cases[] = {
        { "no metadata",
          std::nullopt,
          false,
          MessageType::STICKER,
          { { "mediaType", "STICKER" } } },
        { "another media type",
          Json { { "mediaType", "TEXT" } },
          false,
          MessageType::STICKER,
          { { "mediaType", "STICKER" } } },
        { "other keys are kept",
          Json { { "mediaType", "IMAGE" }, { "quoted", "m1" } },
          true,
          MessageType::QUOTE,
          { { "mediaType", "STICKER" }, { "quoted", "m1" } } },
        { "metadata that is no object",
          Json::array({ 1, 2 }),
          false,
          MessageType::STICKER,
          { { "mediaType", "STICKER" } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SendTextMessageAction action
            = stickerMessage(QStringLiteral("pack/1"), QStringLiteral("s1"), c.metadata, c.isQuote);
        EXPECT_EQ(action.type, c.type);
        // Ends the test here if there is no metadata, because the next line dereferences it.
        ASSERT_TRUE(action.metadata);
        EXPECT_EQ(*action.metadata, c.expected);
        // The text is compared as parsed JSON, so the order of the keys and the spacing do not
        // matter. The slash in "pack/1" has to come through unchanged.
        const Json text = Json::parse(action.text.value_or(QString()).toStdString());
        EXPECT_EQ(text, Json({ { "id", "s1" }, { "packId", "pack/1" } }));
    }
}

TEST_F(StickerScreensTest, AStickerIdThatIsNoPlainFileNameIsNeverLookedForOnDisk)
{
    writeSticker(QStringLiteral("fine"));
    // A file one folder up, where "../outside" would lead.
    QFile outside(stickersPath() + QStringLiteral("/../outside"));
    // The file has to exist: only then does "not present" for "../outside" show that the id was
    // refused, and not merely that nothing was found.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("picture");
    outside.close();
    // "valid" judges the form of the id and "present" the file behind it. "missing" is a good name
    // without a file; an id that is not valid is never present.
    const struct
    {
        const char *id;
        bool valid;
        bool present;
    } cases[] = {
        { "fine", true, true }, { "missing", true, false }, { "../outside", false, false },
        { "", false, false },   { "a/b", false, false },    { "..", false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QVariantMap cell = stickerCell(stickersPath(), QString::fromLatin1(c.id));
        EXPECT_EQ(cell.value(QStringLiteral("valid")).toBool(), c.valid);
        EXPECT_EQ(cell.value(QStringLiteral("present")).toBool(), c.present);
        // A cell has a URL exactly when its file is there, so the view is not pointed at a picture
        // that cannot be loaded.
        EXPECT_EQ(cell.value(QStringLiteral("url")).toString().isEmpty(), !c.present);
    }
}

// --- the panel

TEST_F(StickerScreensTest, ThePanelShowsTheNewestPackFirstInTheStripAndTheList)
{
    const StickerPackState a = localPack(QStringLiteral("a"), 2);
    const StickerPackState b = localPack(QStringLiteral("b"), 3);
    StickerPackState c = localPack(QStringLiteral("c"), 4);
    // The strip shows a pack's lead, which need not be its first sticker.
    c.leadSticker = c.stickers[2];
    // The packs are given in the order they were added, oldest first. The strip and the list both
    // turn it round.
    setMyPacks({ { a.id, a }, { b.id, b }, { c.id, c } });
    RecordedStickerCalls calls;
    StickersListConnector panel(store.get(), calls.callbacks(), [] {});
    tested(panel.packsObject());
    EXPECT_TRUE(panel.hasStickerPacks());
    EXPECT_EQ(keys(panel.packs()), QStringList({ "c", "b", "a" }));
    EXPECT_EQ(stripIds(panel), QStringList({ "c", "b", "a" }));
    // The lead is c-s2 here while the first sticker is c-s0, so a strip that simply took the first
    // sticker would fail.
    EXPECT_EQ(panel.strip()
                  .first()
                  .toMap()
                  .value(QStringLiteral("sticker"))
                  .toMap()
                  .value(QStringLiteral("id")),
              c.stickers[2]);
    // Every sticker of a pack, not only the first five.
    EXPECT_EQ(cellIds(panel.packs().rows()[0].stickers), c.stickers);
    EXPECT_EQ(panel.packs().rows()[0].count, stickersAmountToString(4));

    // A pack added in the manager comes first at once; a removed one goes.
    const StickerPackState d = localPack(QStringLiteral("d"), 1);
    // Takes "a" away and adds "d" in a single change of the store. The checks follow without
    // pumping, so the panel has to have updated by the time the call returns.
    setMyPacks({ { b.id, b }, { c.id, c }, { d.id, d } });
    EXPECT_EQ(keys(panel.packs()), QStringList({ "d", "c", "b" }));
    EXPECT_EQ(stripIds(panel), QStringList({ "d", "c", "b" }));
}

TEST_F(StickerScreensTest, ThePanelLoadsEveryFileOfThePacksOnceAndShowsThemAsTheyArrive)
{
    const StickerPackState a = localPack(QStringLiteral("a"), 2);
    setMyPacks({ { a.id, a } });
    RecordedStickerCalls calls;
    StickersListConnector panel(store.get(), calls.callbacks(), [] {});
    tested(panel.packsObject());
    panel.start();
    // The second start() must not load again, as the single recorded call below shows.
    panel.start();
    ASSERT_EQ(calls.myLimits.size(), 1);
    // No limit: all of them.
    EXPECT_EQ(calls.myLimits.first(), std::nullopt);
    // Reads the rows afresh on each call, so it sees the cells as they are after an update and not
    // a copy taken earlier.
    const auto present = [&panel](int i) {
        return panel.packs()
            .rows()[0]
            .stickers[i]
            .toMap()
            .value(QStringLiteral("present"))
            .toBool();
    };
    EXPECT_FALSE(present(0));
    writeSticker(a.stickers[0]);
    // Plays the part of the loader reporting a stored file. The panel then looks at the disk again
    // and finds a-s0, while a-s1 is still missing.
    calls.myLoaded.first()();
    EXPECT_TRUE(present(0));
    EXPECT_FALSE(present(1));
    // a-s0 is also the lead of the pack, so its cell in the strip has to follow along with the one
    // in the list.
    EXPECT_TRUE(panel.strip()
                    .first()
                    .toMap()
                    .value(QStringLiteral("sticker"))
                    .toMap()
                    .value(QStringLiteral("present"))
                    .toBool());
}

TEST_F(StickerScreensTest, ATapOnAStickerOfThePanelSendsItAndSaysSo)
{
    const StickerPackState a = localPack(QStringLiteral("a"), 2);
    const StickerPackState b = localPack(QStringLiteral("b"), 1);
    setMyPacks({ { a.id, a }, { b.id, b } });
    RecordedStickerCalls calls;
    StickersListConnector panel(store.get(), calls.callbacks(), [] {});
    QSignalSpy sent(&panel, &StickersListConnector::stickerSent);
    // A sticker goes out only if the pack is one of the user's and the sticker belongs to that
    // pack. The second and third case each break one of these two conditions.
    const struct
    {
        const char *name;
        QString packId;
        QString stickerId;
        bool goes;
    } cases[] = {
        { "a sticker of the pack", a.id, a.stickers[1], true },
        { "a pack that is not the user's", QStringLiteral("z"), a.stickers[1], false },
        { "a sticker of another pack", a.id, b.stickers[0], false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one panel, so what the case before recorded has to go first, or the
        // counts below would add up.
        calls.sent.clear();
        sent.clear();
        panel.sendSticker(c.packId, c.stickerId);
        // ASSERT, because the lines below index the first recorded call.
        ASSERT_EQ(calls.sent.size(), c.goes ? 1 : 0);
        EXPECT_EQ(sent.size(), c.goes ? 1 : 0);
        if (c.goes) {
            EXPECT_EQ(calls.sent[0].packId, c.packId);
            EXPECT_EQ(calls.sent[0].stickerId, c.stickerId);
            EXPECT_FALSE(calls.sent[0].isQuote);
        }
    }
}

TEST_F(StickerScreensTest, APanelWithoutPacksOffersTheManager)
{
    RecordedStickerCalls calls;
    int opened = 0;
    // The third argument is what manage() runs. It runs directly, so the counter can be checked
    // without pumping.
    StickersListConnector panel(store.get(), calls.callbacks(), [&opened] { ++opened; });
    EXPECT_FALSE(panel.hasStickerPacks());
    EXPECT_EQ(panel.packs().rowCount(), 0);
    panel.manage();
    EXPECT_EQ(opened, 1);
}

// --- the pack view

TEST_F(StickerScreensTest, APackOfTheCollectionShowsAtOnceAndLoadsOnlyItsOwnFiles)
{
    const StickerPackState mine = localPack(QStringLiteral("mine"), 3);
    const StickerPackState other = localPack(QStringLiteral("other"), 2);
    setMyPacks({ { mine.id, mine }, { other.id, other } });
    RecordedStickerCalls calls;
    // The pack is in the store, so its stickers are there once the view is built, before start().
    // The "false" turns sending off.
    StickerPackViewConnector view(store.get(), mine.id, false, calls.callbacks(), [] {});
    tested(view.stickersObject());
    EXPECT_EQ(view.shownIds(), mine.stickers);
    EXPECT_FALSE(view.canAdd());
    EXPECT_EQ(view.count(), stickersAmountToString(3));
    view.start();
    // Nothing has to be fetched, since the store already has the contents of the pack; just the
    // files may be missing.
    EXPECT_TRUE(calls.fetched.isEmpty());
    ASSERT_EQ(calls.loadAll.size(), 1);
    // The packs to load are optional, so it is checked first that a list was given. That list has
    // to hold "mine" alone, or opening one pack would load the files of "other" too.
    ASSERT_TRUE(calls.loadAll[0].packs);
    ASSERT_EQ(calls.loadAll[0].packs->size(), 1);
    EXPECT_EQ(calls.loadAll[0].packs->at(0).first, mine.id);
    EXPECT_EQ(calls.loadAll[0].packs->at(0).second.stickers, mine.stickers);

    // A file that arrives replaces its placeholder.
    const QModelIndex first = view.stickers().index(0);
    // The same index is read before and after the file arrives, so the cell has to change in its
    // place.
    EXPECT_FALSE(first.data(StickerCellRowTraits::PresentRole).toBool());
    writeSticker(mine.stickers[0]);
    calls.loadAll[0].onStickerLoaded();
    EXPECT_TRUE(first.data(StickerCellRowTraits::PresentRole).toBool());
}

TEST_F(StickerScreensTest, ATapOnAStickerOfThePackViewSendsOnlyWhenSendingIsOn)
{
    const StickerPackState pack = localPack(QStringLiteral("p"), 2);
    setMyPacks({ { pack.id, pack } });
    // The same two taps are made in both modes. With sending on, one message goes out and the view
    // returns once; with sending off, neither happens.
    for (const bool canSend : { true, false }) {
        SCOPED_TRACE(canSend ? "from a chat" : "from the manager");
        RecordedStickerCalls calls;
        int returned = 0;
        StickerPackViewConnector view(store.get(), pack.id, canSend, calls.callbacks(),
                                      [&returned] { ++returned; });
        view.tapSticker(pack.stickers[1]);
        // A sticker that is not shown is no tap on a sticker.
        view.tapSticker(QStringLiteral("elsewhere"));
        // One call for two taps: the unknown sticker id is ignored even when sending is on.
        ASSERT_EQ(calls.sent.size(), canSend ? 1 : 0);
        EXPECT_EQ(returned, canSend ? 1 : 0);
        if (canSend) {
            EXPECT_EQ(calls.sent[0].packId, pack.id);
            EXPECT_EQ(calls.sent[0].stickerId, pack.stickers[1]);
        }
    }
}

TEST_F(StickerScreensTest, ThePackViewIsFixedWhenItOpens)
{
    const StickerPackState pack = localPack(QStringLiteral("p"), 2);
    RecordedStickerCalls calls;
    // Answers the fetch with the pack, which is not in the store at this point. It is captured by
    // value, so the answer does not depend on the local variable.
    calls.servicePack = [pack](const QString &) {
        return pack;
    };
    StickerPackViewConnector view(store.get(), pack.id, false, calls.callbacks(), [] {});
    view.start();
    // The fetched pack arrives through the event loop, and canAdd() is read after that.
    ASSERT_TRUE(pumpUntil([&view] { return !view.loading(); }));
    EXPECT_TRUE(view.canAdd());
    view.add();
    ASSERT_EQ(calls.added.size(), 1);
    EXPECT_EQ(calls.added[0].packId, pack.id);
    // The pack joins the collection while the view is open: its button stays.
    setMyPacks({ { pack.id, pack } });
    // canAdd() does not follow the store while the view is open, though the pack now belongs to
    // the user.
    EXPECT_TRUE(view.canAdd());
    EXPECT_EQ(view.shownIds(), pack.stickers);
    // remove() is passed on even while canAdd() is still true: the view does not tie its two
    // actions to that flag.
    view.remove();
    ASSERT_EQ(calls.removed.size(), 1);
    EXPECT_EQ(calls.removed[0].packId, pack.id);
}

// Goes the whole way on the real actions: fetch the pack, show its stickers, download the files
// and update the cells. The id has spaces in it so that the encoding of the path can be checked as
// well.
TEST_F(StickerScreensTest, APackOutsideTheCollectionIsFetchedAndItsFilesLoaded)
{
    const StickerPackState pack = servicePack(QStringLiteral("from the service"), 4);
    StickerPackViewConnector view(store.get(), pack.id, true,
                                  dispatchingStickerCallbacks(store.get()), [] {});
    tested(view.stickersObject());
    EXPECT_TRUE(view.empty());
    view.start();
    // Loading is on as soon as start() returns, so the wait below cannot end before the fetch has
    // begun.
    EXPECT_TRUE(view.loading());
    ASSERT_TRUE(pumpUntil([&view] { return !view.loading(); }));
    EXPECT_EQ(view.shownIds(), pack.stickers);
    EXPECT_TRUE(view.canAdd());
    EXPECT_EQ(view.count(), stickersAmountToString(4));
    ASSERT_TRUE(waitForDownloads(pack.stickers));
    // A file on disk is not yet a cell that shows it, hence this second wait. With no rows the
    // loop would succeed at once, but four stickers were checked above.
    ASSERT_TRUE(pumpUntil([&view] {
        for (int i = 0; i < view.stickers().rowCount(); ++i)
            if (!view.stickers().index(i).data(StickerCellRowTraits::PresentRole).toBool())
                return false;
        return true;
    }));
    // The id went into the path percent-encoded, as one segment.
    bool asked = false;
    // The raw path is compared because a decoded one would look the same whether or not the spaces
    // were sent as "%20".
    for (const auto &request : gateway.requests("GET"))
        asked |= request.rawPath.endsWith("/sticker/pack/from%20the%20service");
    EXPECT_TRUE(asked);
    // Only this pack: the service's list is not asked for, nor the pack added.
    EXPECT_TRUE(requested("GET", QStringLiteral("sticker/packs")).isEmpty());
    // Looking at a pack must not add it to the user's own.
    EXPECT_TRUE(store->state().user.stickerPacks.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StickerScreensTest, APackThatCannotBeFetchedShowsNoResultsAndSaysSo)
{
    // The unknown pack needs no fault, since the gateway itself does not have it. The numbers
    // cover all tries: 503 is answered four times, one try and three retries, and a dropped
    // connection can take 4 x 2 = 8, which 10 covers.
    const struct
    {
        const char *name;
        std::optional<gateway::Fault> fault;
        // The client tries a failed GET again three times (and the network layer a dropped
        // connection once more on its own).
        int times;
    } cases[] = {
        { "an unknown pack", std::nullopt, 0 },
        { "a refused request", gateway::Fault::status(403), 1 },
        { "a service that keeps failing", gateway::Fault::status(503), 4 },
        { "connections that keep dropping", gateway::Fault::drop(), 10 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        gateway.clearFaults();
        // A different id in each case, so a pack left by an earlier case cannot answer a later
        // one.
        const QString id = QStringLiteral("pack ") + QString::fromLatin1(c.name);
        if (c.fault) {
            // The gateway does have this pack, so the failure can come from the fault alone.
            servicePack(id, 2);
            gateway.fail("GET", QStringLiteral("/api/server/sticker/pack/{id}"), *c.fault, c.times);
        }
        StickerPackViewConnector view(store.get(), id, true,
                                      dispatchingStickerCallbacks(store.get()), [] {});
        view.start();
        ASSERT_TRUE(pumpThroughRetries([&view] { return !view.loading(); }));
        EXPECT_TRUE(view.empty());
        EXPECT_TRUE(view.count().isEmpty());
        // One message for the whole attempt and not one for each retry.
        EXPECT_EQ(toasts, QStringList { S::listViewLoadFail() });
    }
}

// --- the manager

TEST_F(StickerScreensTest, TheManagerLoadsPreviewsOfFiveAndWaitsForTheServicesList)
{
    const StickerPackState mine = localPack(QStringLiteral("mine"), 8);
    setMyPacks({ { mine.id, mine } });
    RecordedStickerCalls calls;
    QStringList opened;
    StickersManagerConnector manager(store.get(), calls.callbacks(),
                                     [&opened](QString id) { opened << id; });
    tested(manager.availableObject());
    tested(manager.collectionObject());
    manager.start();
    manager.start();
    // Two calls of start() leave one load, with five stickers a pack as its limit. The panel, by
    // contrast, loads without a limit.
    EXPECT_EQ(calls.myLimits, QList<std::optional<int>> { 5 });
    ASSERT_EQ(calls.availableLoaded.size(), 1);
    EXPECT_TRUE(manager.loading());
    // Until the list is there, the available packs count as loading and not as empty, so the two
    // states are never shown together.
    EXPECT_FALSE(manager.availableEmpty());
    // The collection shows at once, five stickers a pack.
    ASSERT_EQ(manager.collection().rowCount(), 1);
    EXPECT_EQ(cellIds(manager.collection().rows()[0].stickers), mine.stickers.mid(0, 5));
    // The label counts all eight stickers although the row shows five.
    EXPECT_EQ(manager.collection().rows()[0].count, stickersAmountToString(8));

    const StickerPackState offered = localPack(QStringLiteral("offered"), 3);
    calls.availableLoaded[0]({ { offered.id, offered }, { mine.id, mine } });
    EXPECT_FALSE(manager.loading());
    // In the service's order; the user's own one has the bin.
    EXPECT_EQ(buttons(manager.available()), QStringList({ "offered=add", "mine=remove" }));
    // A pack of the user is cut to five stickers in the service's list as well.
    EXPECT_EQ(cellIds(manager.available().rows()[1].stickers), mine.stickers.mid(0, 5));

    manager.openPack(offered.id);
    EXPECT_EQ(opened, QStringList { offered.id });
    // Shows a hint and deletes nothing: the pack is still in the store afterwards.
    manager.holdToDelete();
    EXPECT_EQ(toasts, QStringList { S::holdToDelete() });
    EXPECT_EQ(store->state().user.stickerPacks.size(), 1);
}

// The store holds the packs in the order a, b, c, and the collection shows them reversed, as the
// panel does.
TEST_F(StickerScreensTest, TheCollectionListsTheNewestPackFirst)
{
    const StickerPackState a = localPack(QStringLiteral("a"), 1);
    const StickerPackState b = localPack(QStringLiteral("b"), 1);
    const StickerPackState c = localPack(QStringLiteral("c"), 1);
    setMyPacks({ { a.id, a }, { b.id, b }, { c.id, c } });
    RecordedStickerCalls calls;
    StickersManagerConnector manager(store.get(), calls.callbacks(), [](QString) {});
    EXPECT_EQ(keys(manager.collection()), QStringList({ "c", "b", "a" }));
}

TEST_F(StickerScreensTest, APackBeingAddedOrRemovedIsBusyUntilTheActionEnds)
{
    const StickerPackState mine = localPack(QStringLiteral("mine"), 2);
    const StickerPackState offered = localPack(QStringLiteral("offered"), 2);
    const StickerPackState failing = localPack(QStringLiteral("failing"), 2);
    setMyPacks({ { mine.id, mine } });
    RecordedStickerCalls calls;
    StickersManagerConnector manager(store.get(), calls.callbacks(), [](QString) {});
    tested(manager.availableObject());
    manager.start();
    calls.availableLoaded[0]({ { offered.id, offered }, { failing.id, failing } });

    manager.add(offered.id);
    manager.add(offered.id);
    manager.add(failing.id);
    // Three calls but two actions: the second add of "offered" falls into the time when it is busy
    // and is ignored. Different packs can be busy at once.
    ASSERT_EQ(calls.added.size(), 2);
    EXPECT_EQ(buttons(manager.available()), QStringList({ "offered=busy", "failing=busy" }));
    // The add went through: the pack is in the account's packs when done runs.
    setMyPacks({ { mine.id, mine }, { offered.id, offered } });
    // The order matters: the store gets the pack before done() runs. When the busy state ends, the
    // row is worked out from the store and turns to "remove".
    calls.added[0].done();
    // It did not: the busy state ends all the same.
    calls.added[1].failed();
    // "failing" never reached the store, so its button goes back to "add" and can be tried again.
    EXPECT_EQ(buttons(manager.available()), QStringList({ "offered=remove", "failing=add" }));
    EXPECT_TRUE(manager.inProgress().isEmpty());
    EXPECT_EQ(keys(manager.collection()), QStringList({ "offered", "mine" }));
}

TEST_F(StickerScreensTest, ARemovedPackGoesBackAmongTheAvailableOnes)
{
    const StickerPackState mine = localPack(QStringLiteral("mine"), 2);
    const StickerPackState listed = localPack(QStringLiteral("listed"), 2);
    setMyPacks({ { mine.id, mine }, { listed.id, listed } });
    RecordedStickerCalls calls;
    StickersManagerConnector manager(store.get(), calls.callbacks(), [](QString) {});
    tested(manager.availableObject());
    manager.start();
    // The service's list does not hold "mine".
    calls.availableLoaded[0]({ { listed.id, listed } });

    // Only a pack of the collection can be removed.
    manager.remove(QStringLiteral("unknown"));
    // An unknown id starts no action, so nothing is left busy for it.
    EXPECT_TRUE(calls.removed.isEmpty());
    manager.remove(mine.id);
    manager.remove(listed.id);
    ASSERT_EQ(calls.removed.size(), 2);
    // The collection lists the newest first, so "listed", the second in the store, stands above
    // "mine".
    EXPECT_EQ(buttons(manager.collection()), QStringList({ "listed=busy", "mine=busy" }));
    // Both packs leave the store before the two actions report their end, the same order as in a
    // real removal that has gone through.
    setMyPacks({});
    calls.removed[0].done();
    calls.removed[1].done();
    // "listed" keeps its place in the service's list. "mine" is not in that list and is put behind
    // it, so that it can be added again without a new request.
    EXPECT_EQ(buttons(manager.available()), QStringList({ "listed=add", "mine=add" }));
    // The store no longer has "mine", so the manager must have kept its contents from before the
    // removal.
    EXPECT_EQ(cellIds(manager.available().rows()[1].stickers), mine.stickers);
    EXPECT_TRUE(manager.collectionEmpty());
}

// The same path on the real actions: the list comes from the gateway, five previews are
// downloaded, and the added pack ends up in the store and in the collection.
TEST_F(StickerScreensTest, TheManagerOnTheActionsAddsAPackAndShowsItsFilesAsTheyArrive)
{
    const StickerPackState offered = servicePack(QStringLiteral("offered"), 7);
    StickersManagerConnector manager(store.get(), dispatchingStickerCallbacks(store.get()),
                                     [](QString) {});
    tested(manager.availableObject());
    tested(manager.collectionObject());
    manager.start();
    ASSERT_TRUE(pumpUntil([&manager] { return !manager.loading(); }));
    EXPECT_EQ(buttons(manager.available()), QStringList({ "offered=add" }));
    // Five previews are fetched, not the whole pack.
    ASSERT_TRUE(waitForDownloads(offered.stickers));
    // The rows are read anew on each round, because the cells change while the files come in.
    ASSERT_TRUE(pumpUntil([&manager] {
        const QVariantList cells = manager.available().rows()[0].stickers;
        for (const QVariant &cell : cells)
            if (!cell.toMap().value(QStringLiteral("present")).toBool())
                return false;
        return true;
    }));
    // Index 5 is the sixth of the seven stickers, the first one beyond the previews.
    EXPECT_FALSE(QFile::exists(stickerFile(offered.stickers[5])));

    manager.add(offered.id);
    // The busy entry goes when the action ends, whether it went well or not, so the checks below
    // have to tell which it was.
    ASSERT_TRUE(pumpUntil([&manager] { return manager.inProgress().isEmpty(); }));
    EXPECT_EQ(buttons(manager.available()), QStringList({ "offered=remove" }));
    EXPECT_EQ(keys(manager.collection()), QStringList({ "offered" }));
    ASSERT_TRUE(store->state().user.stickerPack(offered.id));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StickerScreensTest, AFailedAddOnTheActionsClearsTheBusyStateAndSaysSo)
{
    const StickerPackState offered = servicePack(QStringLiteral("offered"), 2);
    StickersManagerConnector manager(store.get(), dispatchingStickerCallbacks(store.get()),
                                     [](QString) {});
    manager.start();
    ASSERT_TRUE(pumpUntil([&manager] { return !manager.loading(); }));
    // Set after the list has loaded. The add asks for the single pack, and it is this request that
    // is refused.
    gateway.fail("GET", QStringLiteral("/api/server/sticker/pack/{id}"),
                 gateway::Fault::status(403));
    manager.add(offered.id);
    // Checked before pumping: the row is busy from the call itself and does not wait for the
    // network.
    EXPECT_EQ(buttons(manager.available()), QStringList({ "offered=busy" }));
    ASSERT_TRUE(pumpUntil([&manager] { return manager.inProgress().isEmpty(); }));
    EXPECT_EQ(buttons(manager.available()), QStringList({ "offered=add" }));
    EXPECT_EQ(toasts, QStringList { S::listViewLoadFail() });
    EXPECT_TRUE(store->state().user.stickerPacks.isEmpty());
}

TEST_F(StickerScreensTest, AServiceListThatCannotBeHadEndsTheWaitAndSaysSo)
{
    // The service does have a pack to offer, so the empty list below comes from the refused
    // request alone.
    servicePack(QStringLiteral("offered"), 2);
    const StickerPackState mine = localPack(QStringLiteral("mine"), 1);
    setMyPacks({ { mine.id, mine } });
    gateway.fail("GET", QStringLiteral("/api/server/sticker/packs"), gateway::Fault::status(403));
    StickersManagerConnector manager(store.get(), dispatchingStickerCallbacks(store.get()),
                                     [](QString) {});
    manager.start();
    ASSERT_TRUE(pumpUntil([&manager] { return !manager.loading(); }));
    // With the wait over, the list counts as empty, where it did not while it was still loading.
    EXPECT_TRUE(manager.availableEmpty());
    // The collection comes from the store and does not depend on the service's answer.
    EXPECT_EQ(keys(manager.collection()), QStringList({ "mine" }));
    EXPECT_EQ(toasts, QStringList { S::listViewLoadFail() });
}

TEST_F(StickerScreensTest, TheTabIsOneOfTheTwoPages)
{
    RecordedStickerCalls calls;
    StickersManagerConnector manager(store.get(), calls.callbacks(), [](QString) {});
    QSignalSpy changed(&manager, &StickersManagerConnector::stateChanged);
    EXPECT_EQ(manager.tab(), 0);
    // From tab 0, the first 1 is a change and the second is not. 2 and -1 are no pages and are
    // ignored, so the tab stays at 1 until 0 changes it back: two signals for five calls.
    for (const int tab : { 1, 1, 2, -1, 0 })
        manager.setTab(tab);
    EXPECT_EQ(manager.tab(), 0);
    EXPECT_EQ(changed.size(), 2);
}

} // namespace
} // namespace vx::test
