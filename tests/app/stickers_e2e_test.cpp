// Stickers and GIFs between two windows, with the GIF service's settings pointing at the test
// gateway's stand-in: A adds a pack in the sticker manager, opened from the empty sticker tab,
// sends one of its stickers from the tab and a GIF from the GIF tab; B's window draws both, B
// opens the pack from the sticker and adds it to its own packs.
#include "chat_window_fixture.h"

namespace vx::test {
namespace {

class StickersEndToEnd : public ChatEndToEnd
{
protected:
    void SetUp() override
    {
        ChatEndToEnd::SetUp();
        // Both programs take the settings from their environment (they copy the test's).
        qputenv("VANTRELUX_GIF_SERVICE", (gateway.url().toString() + "/gifs/").toUtf8());
        qputenv("VANTRELUX_GIF_KEY", "e2e-key");
    }
    void TearDown() override
    {
        qunsetenv("VANTRELUX_GIF_SERVICE");
        qunsetenv("VANTRELUX_GIF_KEY");
        ChatEndToEnd::TearDown();
    }
    static const ScreenReport &waitForItem(ProgramWindow &person, const QString &item)
    {
        return person.waitForItems({ item });
    }
    // The packs the person's account keeps, by id.
    static QStringList packsOf(ProgramWindow &person)
    {
        QStringList ids;
        for (const Json &row :
             rowsOf(mainDatabaseOf(person.home.path()),
                    QStringLiteral("SELECT data FROM service WHERE id = 'stickers'"))) {
            const Json packs = Json::parse(row["data"].get<std::string>());
            for (const auto &[id, pack] : packs.items())
                ids << QString::fromStdString(id);
        }
        return ids;
    }
    // Opens the smileys bar over the composer and the tab of that index.
    static const ScreenReport &openSmilesTab(ProgramWindow &person, int tab)
    {
        person.click(waitForComposer(person), QStringLiteral("smileButton"));
        const QString head = QStringLiteral("smilesTab%1").arg(tab);
        person.click(waitForItem(person, head), head);
        return *person.report;
    }
    static Json contentOf(const Json &row)
    {
        return Json::parse(row.value("content", std::string("null")));
    }
};

TEST_F(StickersEndToEnd, AStickerAndAGifReachTheOtherWindowWhichAddsThePack)
{
    const auto [b, idOfA, idOfB, aliasOfA, aliasOfB] = twoContacts();
    openTheChat(*this, aliasOfB);

    // The picture smileys come first: GIFs are the third tab, stickers the fourth. A has no
    // packs: "Add" opens the manager, where A adds the service's first pack.
    openSmilesTab(*this, 3);
    click(waitForItem(*this, QStringLiteral("addStickerPacksButton")),
          QStringLiteral("addStickerPacksButton"));
    click(
        waitForItems(*this, { QStringLiteral("stickersManager"), QStringLiteral("addPackButton") }),
        QStringLiteral("addPackButton"));
    if (!pumpUntil([&] { return packsOf(*this).contains(QStringLiteral("smiling-faces")); },
                   kScreenLimit))
        fail("the pack was never stored; A keeps " + packsOf(*this).join(',').toStdString());
    waitForItems(*this, { QStringLiteral("stickersManager"), QStringLiteral("removePackButton") });
    keys({ QStringLiteral("Escape") });
    waitFor(
        [](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("stickersManager"));
        },
        "closed the manager");

    // The pack's stickers in the tab; a tap sends one.
    openSmilesTab(*this, 3);
    const ScreenReport &panel = waitFor(
        [](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("panelSticker"))
                && shown.items.contains(QStringLiteral("stickerImage"));
        },
        "drew the pack's stickers");
    click(panel, QStringLiteral("panelSticker"));
    const auto stickerSent = [](const std::vector<Json> &rows) {
        return !rows.empty() && rows.back().value("type", std::string()) == "STICKER";
    };
    waitForMessages(*this, stickerSent, "held A's sticker");
    waitForMessages(
        b,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) == "STICKER";
        },
        "brought A's sticker to B");
    const Json sticker = messagesOf(b).back();
    const Json reference = contentOf(sticker);
    EXPECT_EQ(reference.value("packId", std::string()), "smiling-faces") << sticker.dump();
    EXPECT_FALSE(reference.value("id", std::string()).empty()) << sticker.dump();
    EXPECT_EQ(
        Json::parse(sticker.value("metadata", std::string("{}"))).value("mediaType", std::string()),
        "STICKER")
        << sticker.dump();

    // A GIF from the GIF tab goes at once as a media message.
    openSmilesTab(*this, 2);
    const ScreenReport &gifs = waitForItem(*this, QStringLiteral("gifCell"));
    click(gifs, QStringLiteral("gifCell"));
    const auto gifSent = [](const std::vector<Json> &rows) {
        return !rows.empty() && rows.back().value("type", std::string()) == "MEDIA";
    };
    waitForMessages(*this, gifSent, "held A's GIF");
    waitForMessages(
        b,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) == "MEDIA";
        },
        "brought A's GIF to B");
    EXPECT_GE(gateway.count("GET", QStringLiteral("/gifs/v1/gifs/trending")), 1);

    // B's window draws both: the sticker from the file it fetched, the GIF in its collage.
    openTheChat(b, aliasOfA);
    const ScreenReport &chat = b.waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("stickerContent"))
                && shown.items.contains(QStringLiteral("stickerImage"))
                && shown.items.contains(QStringLiteral("collageItem"))
                && !shown.items.contains(QStringLiteral("stickerLoading"));
        },
        "with the sticker and the GIF drawn");

    // The sticker opens its pack, which B adds.
    b.click(chat, QStringLiteral("stickerContent"));
    const ScreenReport &pack
        = waitForItems(b,
                       { QStringLiteral("stickerPackView"), QStringLiteral("packViewButton"),
                         QStringLiteral("packViewSticker") });
    EXPECT_FALSE(pack.items.contains(QStringLiteral("packViewNoResults")));
    b.click(pack, QStringLiteral("packViewButton"));
    if (!pumpUntil([&] { return packsOf(b).contains(QStringLiteral("smiling-faces")); },
                   kScreenLimit))
        b.fail("B never stored the pack");
    b.waitFor(
        [](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("stickerPackView"));
        },
        "closed the pack view");
}

} // namespace
} // namespace vx::test
