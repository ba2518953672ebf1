/*
 * Runs the sticker actions against a fake service and checks four things: which stickers were
 * requested, which files reached the disk, which packs are in the state and the stored row, and
 * which callbacks fired. A test puts packs on the service with servicePack(), makes some of them
 * the user's own with setMyPacks() if needed, runs an action and then waits with settle(). The
 * wait is needed because downloads go on after an action has returned. Viewing or loading a pack
 * must leave the user's packs alone; only adding and removing change them.
 */
#include "channel_fixture.h"

#include "actions/stickers/sticker_pack_actions.h"
#include "db/dao/service_dao.h"
#include "l10n/s.h"
#include "redux/reducers/common_reducers.h"
#include "utils/uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::test {
namespace {

class StickerPackTest : public ChannelActionTest
{
protected:
    void SetUp() override
    {
        ChannelActionTest::SetUp();
        // Starts with no packs on the service, so lists and requests contain only what the test
        // itself has added.
        gateway.model().service().setStickerPacks({});
    }

    // A pack of `count` stickers on the service, its first one the lead.
    StickerPackState servicePack(const QString &id, int count)
    {
        QList<QByteArray> pictures;
        // The bytes differ from sticker to sticker: "sticker 0", "sticker 1" and so on.
        for (int i = 0; i < count; ++i)
            pictures.append(QByteArray("sticker ") + QByteArray::number(i));
        return serviceStickerPack(id, pictures);
    }
    // Sets the packs through the reducer alone. It neither runs an action nor starts a download.
    void setMyPacks(const StickerPackMap &packs)
    {
        store->dispatch(UpdateStickersReducer({ .packs = packs }));
    }
    QString stickerFile(const QString &id) const { return stickersPath() + QLatin1Char('/') + id; }
    // The sticker ids asked for, sorted: up to five downloads run at once, so the order in which
    // they reach the service is not fixed.
    QStringList asked() const
    {
        QStringList ids;
        for (const QString &path : requested("GET", QStringLiteral("sticker/"))) {
            // Requests for a pack share the "sticker/" prefix with those for single stickers, so
            // they are left out before the prefix is cut off to get the id.
            if (!path.startsWith(QLatin1String("sticker/pack")))
                ids.append(path.mid(QStringLiteral("sticker/").size()));
        }
        ids.sort();
        return ids;
    }
    // Takes a copy, so the pack keeps its own order, which the limit test relies on to tell which
    // stickers come first.
    static QStringList sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }
    bool settle(const StickerPackState &pack) { return waitForDownloads(pack.stickers); }
};

TEST_F(StickerPackTest, StickersOnDiskAreNotAskedFor)
{
    const StickerPackState pack = servicePack(QStringLiteral("P"), 3);
    // Opening a file for writing does not create its directory, so the path has to exist first.
    QDir().mkpath(stickersPath());
    for (const QString &id : pack.stickers) {
        QFile file(stickerFile(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cached");
    }
    setMyPacks({ { pack.id, pack } });
    int loaded = 0;
    run(LoadMyStickerPacksAction({ .onStickerLoaded = [&loaded] {
        ++loaded;
    } }));
    // The test expects that nothing happens, so there is no event to wait for; a short pause gives
    // an unwanted request the chance to show up.
    pumpFor(30ms);
    EXPECT_TRUE(asked().isEmpty());
    // The callback reports downloads, not stickers that were already there.
    EXPECT_EQ(loaded, 0);
}

TEST_F(StickerPackTest, ALimitLoadsOnlyTheFirstStickersOfAPack)
{
    struct Case
    {
        const char *name;
        std::optional<int> limit;
        int loaded;
    };
    const QList<Case> cases = {
        { "a limit of 5 on 12", 5, 5 },
        { "no limit", std::nullopt, 12 },
        { "a limit above the size", 20, 12 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Files from the previous case would count as already loaded, and old log entries as
        // requests, so both are removed. The pack id also differs from case to case.
        QDir(stickersPath()).removeRecursively();
        gateway.clearLog();
        const StickerPackState pack
            = servicePack(QStringLiteral("P") + QString::fromLatin1(c.name), 12);
        int loaded = 0;
        run(LoadAllStickerPacksAction({ .stickersLimit = c.limit,
                                        .stickerPacks = StickerPackMap { { pack.id, pack } },
                                        .onStickerLoaded = [&loaded] {
                                            ++loaded;
                                        } }));
        ASSERT_TRUE(settle(pack));
        // With a limit of 5 on 12 stickers, exactly the first five in pack order may be requested.
        // A limit of 20 is no error and loads all 12.
        EXPECT_EQ(asked(), sorted(pack.stickers.mid(0, c.loaded)));
        EXPECT_EQ(loaded, c.loaded);
        // Checks both sides of the limit: files below index c.loaded must exist, and those from it
        // onwards must not.
        for (qsizetype i = 0; i < pack.stickers.size(); ++i)
            EXPECT_EQ(QFileInfo::exists(stickerFile(pack.stickers[i])), i < c.loaded);
        // A viewed pack is not added to the user's packs.
        EXPECT_TRUE(store->state().user.stickerPacks.isEmpty());
    }
}

TEST_F(StickerPackTest, AvailablePacksSkipTheUsersOwnButListThemAll)
{
    const StickerPackState mine = servicePack(QStringLiteral("mine"), 2);
    const StickerPackState other = servicePack(QStringLiteral("other"), 2);
    setMyPacks({ { mine.id, mine } });
    QStringList listed;
    run(LoadAvailableStickerPacksAction(
        { .onPacksListLoaded = [&listed](const StickerPackMap &packs) {
            for (const auto &[id, pack] : packs)
                listed.append(id);
        } }));
    // Waits only for the other pack, as nothing is to be downloaded for the user's own.
    ASSERT_TRUE(settle(other));
    // The list handed to the callback still holds both packs; it is the download that leaves out
    // "mine".
    EXPECT_EQ(listed, QStringList({ "mine", "other" }));
    EXPECT_EQ(asked(), sorted(other.stickers));
    EXPECT_EQ(store->state().user.stickerPacks.size(), 1);
}

TEST_F(StickerPackTest, AnAddedPackIsStoredAndARemovedOneLeavesItsFiles)
{
    const StickerPackState kept = servicePack(QStringLiteral("kept"), 1);
    const StickerPackState added = servicePack(QStringLiteral("added"), 3);
    setMyPacks({ { kept.id, kept } });
    int completed = 0;
    run(AddStickerPackAction({ .packId = added.id, .onComplete = [&completed] {
                                  ++completed;
                              } }));
    // Checked before waiting for the downloads: completion is reported by the time the action has
    // run, and the files may follow.
    EXPECT_EQ(completed, 1);
    ASSERT_TRUE(settle(added));
    // Points into the store's state, so it is used up before the next action changes the packs.
    const StickerPackState *inState = store->state().user.stickerPack(added.id);
    ASSERT_TRUE(inState);
    EXPECT_EQ(inState->stickers, added.stickers);
    std::optional<Json> row = await(ServiceDAO().retrieveEntityMapById(QStringLiteral("stickers")));
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["added"], added.toMap());
    // "kept" was only put in through the reducer, yet the row must hold it as well: storing the
    // added pack must not drop the others.
    EXPECT_TRUE(row->contains("kept"));
    for (const QString &id : added.stickers)
        EXPECT_TRUE(QFileInfo::exists(stickerFile(id)));

    run(RemoveStickerPackAction({ .packId = added.id, .onComplete = [&completed] {
                                     ++completed;
                                 } }));
    // The counter is shared with the step above, so 2 means one completion for adding and one for
    // removing.
    EXPECT_EQ(completed, 2);
    EXPECT_FALSE(store->state().user.stickerPack(added.id));
    EXPECT_TRUE(store->state().user.stickerPack(kept.id));
    row = await(ServiceDAO().retrieveEntityMapById(QStringLiteral("stickers")));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->contains("added"));
    EXPECT_TRUE(row->contains("kept"));
    // Removing a pack takes it out of the state and the row but leaves its downloaded files on
    // disk.
    for (const QString &id : added.stickers)
        EXPECT_TRUE(QFileInfo::exists(stickerFile(id)));
}

TEST_F(StickerPackTest, AFailedPackRequestChangesNothingButSaysSo)
{
    int completed = 0;
    int failed = 0;
    // No pack with this id was put on the service, so the request itself fails.
    run(AddStickerPackAction({ .packId = QStringLiteral("nowhere"),
                               .onComplete = [&completed] { ++completed; },
                               .onFailure =
                                   [&failed] {
                                       ++failed;
                                   } }));
    EXPECT_EQ(completed, 0);
    // The caller's busy state ends, and the user learns why.
    EXPECT_EQ(failed, 1);
    // Compares the whole list: exactly one toast, with the general loading error as its text.
    EXPECT_EQ(toasts, QStringList { S::listViewLoadFail() });
    EXPECT_TRUE(store->state().user.stickerPacks.isEmpty());
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Error in AddStickerPackAction")));
}

TEST_F(StickerPackTest, OneStickerFileAndHowItsFetchEnded)
{
    const StickerPackState pack = servicePack(QStringLiteral("P"), 3);
    // Loads one sticker and waits for the answer, since onDone may come after run() has returned.
    // If it never comes, the expectation records the failure and Busy is returned, so that the
    // helper still has a value to give back.
    const auto outcome = [this](const QString &id) {
        std::optional<StickerFileOutcome> ended;
        run(LoadStickerFileAction({ .stickerId = id, .onDone = [&ended](StickerFileOutcome o) {
                                       ended = o;
                                   } }));
        EXPECT_TRUE(pumpUntil([&ended] { return ended.has_value(); }));
        return ended.value_or(StickerFileOutcome::Busy);
    };
    EXPECT_EQ(outcome(pack.stickers[0]), StickerFileOutcome::Written);
    EXPECT_TRUE(QFileInfo::exists(stickerFile(pack.stickers[0])));
    // The same id again: the file written by the line above is now found, so the order of these
    // two lines matters.
    EXPECT_EQ(outcome(pack.stickers[0]), StickerFileOutcome::Present);
    // A fresh id is well formed but unknown to the service, which is a different outcome from an
    // id that is refused as a file name.
    EXPECT_EQ(outcome(uuidV1()), StickerFileOutcome::NotFound);
    EXPECT_EQ(outcome(QStringLiteral("../outside")), StickerFileOutcome::Refused);
    gateway.fail("GET", QStringLiteral("/api/server/sticker/{id}"), Fault::logical(40300));
    EXPECT_EQ(outcome(pack.stickers[1]), StickerFileOutcome::Failed);
    // A failed download must not leave a file behind, or the next attempt would take it for
    // Present.
    EXPECT_FALSE(QFileInfo::exists(stickerFile(pack.stickers[1])));
    // A file already on its way is not asked for twice; its own download tells its callers.
    gateway.fail("GET", QStringLiteral("/api/server/sticker/{id}"), Fault::delayed(1s));
    std::optional<StickerFileOutcome> first;
    // Run directly instead of through outcome(), which would wait for the end; this download has
    // to stay open while the second one is tried.
    run(LoadStickerFileAction(
        { .stickerId = pack.stickers[2], .onDone = [&first](StickerFileOutcome o) {
             first = o;
         } }));
    // Has to come before the clock is advanced. Once the first download is finished, the same call
    // would find the file and no longer be Busy.
    EXPECT_EQ(outcome(pack.stickers[2]), StickerFileOutcome::Busy);
    // Exactly one request is being held back, so the second call did not send its own. Advancing
    // by the full delay then lets the first one finish.
    ASSERT_TRUE(pumpUntil([this] { return gateway.held() == 1; }));
    advance(1s);
    ASSERT_TRUE(pumpUntil([&first] { return first.has_value(); }));
    EXPECT_EQ(*first, StickerFileOutcome::Written);
    // Nothing joined the user's packs.
    EXPECT_TRUE(store->state().user.stickerPacks.isEmpty());
}

TEST_F(StickerPackTest, AStickerTheServiceLacksIsLoggedAndTheOthersStillLoad)
{
    StickerPackState pack = servicePack(QStringLiteral("P"), 2);
    const QString missing = uuidV1();
    // Placed between the two real stickers, so that one of them comes after the failure in the
    // pack's order.
    pack.stickers.insert(1, missing);
    int loaded = 0;
    run(LoadAllStickerPacksAction(
        { .stickerPacks = StickerPackMap { { pack.id, pack } }, .onStickerLoaded = [&loaded] {
             ++loaded;
         } }));
    ASSERT_TRUE(settle(pack));
    // Only the two files that arrived are reported; the absent one shows up in the log instead.
    EXPECT_EQ(loaded, 2);
    EXPECT_FALSE(QFileInfo::exists(stickerFile(missing)));
    EXPECT_TRUE(stateLog().contains(QStringLiteral("Sticker with id=") + missing
                                    + QStringLiteral(" not found")));
}

TEST_F(StickerPackTest, StickerIdsThatAreNoFileNamesAreRefused)
{
    StickerPackState pack = servicePack(QStringLiteral("P"), 1);
    // None of these can name a file directly inside the stickers directory: they climb out of it,
    // contain a separator, mean a directory or are empty.
    const QStringList unsafe
        = { QStringLiteral("../outside"), QStringLiteral("a/b"),       QStringLiteral(".."),
            QStringLiteral("."),          QStringLiteral("/absolute"), QString() };
    // Appended after the real sticker, so first() below is still the one valid id.
    pack.stickers.append(unsafe);
    int loaded = 0;
    run(LoadAllStickerPacksAction(
        { .stickerPacks = StickerPackMap { { pack.id, pack } }, .onStickerLoaded = [&loaded] {
             ++loaded;
         } }));
    ASSERT_TRUE(settle(pack));
    // The refusal comes before the network: only the valid id reaches the service.
    EXPECT_EQ(asked(), QStringList { pack.stickers.first() });
    EXPECT_EQ(loaded, 1);
    // "../outside" taken from the stickers directory would land in its parent, so that place is
    // checked as well.
    EXPECT_FALSE(QFileInfo::exists(context->systemPaths().cachePath + QStringLiteral("/outside")));
    // Hidden files are listed too, because a name that starts with a dot would otherwise go
    // unnoticed.
    EXPECT_EQ(QDir(stickersPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList { pack.stickers.first() });
}

} // namespace
} // namespace vx::test
