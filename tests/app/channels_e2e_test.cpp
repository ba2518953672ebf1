// Two people, two programs in their own windows against one test gateway. A creates a channel
// with an avatar and publishes two posts, the second with a picture; B finds the channel by its
// id through the All tab's search, subscribes, sees both posts and likes one; A sees the like and
// the views; A deletes a post and it disappears at B.
#include "window_e2e_fixture.h"

#include <QImage>

namespace vx::test {
namespace {

class ChannelsEndToEnd : public WindowEndToEnd
{
protected:
    // A picture file outside both HOMEs, as a person keeps one in their pictures.
    QString picture(const QString &name, QColor colour)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = pictures.filePath(name);
        if (!image.save(path))
            fail("the picture " + name.toStdString() + " could not be written");
        return path;
    }

    // Opens the channels screen from the chats list's channels entry.
    static void openChannels(ProgramWindow &person)
    {
        ScreenReport split
            = person.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem1") });
        // A new account's first start greets it; the channels entry is on the Chats tab.
        pumpFor(2s);
        person.readOutput();
        if (person.report->items.contains(QStringLiteral("welcomeDialog"))) {
            person.click(*person.report, QStringLiteral("closeButton"));
            person.waitFor(
                [](const ScreenReport &shown) {
                    return !shown.items.contains(QStringLiteral("welcomeDialog"));
                },
                "closed the welcome");
        }
        person.click(*person.report, QStringLiteral("navItem1"));
        split = person.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("chatTile") });
        person.click(split, QStringLiteral("chatTile"));
        person.waitForReport(
            QStringLiteral("/splitView"),
            [](const ScreenReport &shown) {
                return shown.panel == QLatin1String("/channelList")
                    && shown.items.contains(QStringLiteral("channelsTab2"));
            },
            "with the channels on the right panel");
    }

    // A post from the feed's editor: a title, a text and, when given, a picture.
    void publish(const QString &title, const QString &text, const QString &image = {})
    {
        const ScreenReport feed = waitForItems({ QStringLiteral("createPostButton") });
        click(feed, QStringLiteral("createPostButton"));
        const ScreenReport editor
            = waitForItems({ QStringLiteral("postEditor"), QStringLiteral("postTitle") });
        click(editor, QStringLiteral("postTitle"));
        type(editor, title);
        // With a title the only hint left is the text's, at the top of its field.
        const ScreenReport titled = waitFor(
            [&](const ScreenReport &shown) {
                return shown.items.contains(QStringLiteral("editorHint"))
                    && shown.items.value(QStringLiteral("editorHint")).y()
                    > shown.items.value(QStringLiteral("postTitle")).y() + 20;
            },
            "took the title");
        click(titled, QStringLiteral("editorHint"));
        type(titled, text);
        if (!image.isEmpty()) {
            click(editor, QStringLiteral("attachButton"));
            chooseFile(image);
            waitForItems({ QStringLiteral("attachedPicture") });
        }
        const ScreenReport ready = waitForItems({ QStringLiteral("createPostConfirm") });
        click(ready, QStringLiteral("createPostConfirm"));
        waitForReport(
            QStringLiteral("/splitView"),
            [](const ScreenReport &shown) { return shown.panel == QLatin1String("/channelFeed"); },
            "back on the feed after publishing");
    }

    const gateway::ChannelsModel::Channel *theChannel()
    {
        const auto all = gateway.model().channels().channels();
        return all.isEmpty() ? nullptr : all.first();
    }
    // The channel's posts at the gateway, oldest first.
    QStringList postIds()
    {
        const gateway::ChannelsModel::Channel *channel = theChannel();
        return channel ? channel->posts : QStringList();
    }

    // The account's own server id, from the person's database.
    static QString serverIdOf(ProgramWindow &person)
    {
        auto db = Database::open(mainDatabaseOf(person.home.path()), true);
        const auto rows = db->query({ QStringLiteral("SELECT data FROM service WHERE id = ?"),
                                      { QStringLiteral("user") } });
        if (rows.empty() || !rows.front().value(u"data").isText())
            person.fail("no account on the HOME");
        const Json user = Json::parse(rows.front().value(u"data").text().toStdString());
        return QString::fromStdString(user.value("serverId", std::string()));
    }

    static bool hasItemStartingWith(const ScreenReport &shown, const QString &prefix)
    {
        const QStringList names = shown.items.keys();
        return std::any_of(names.begin(), names.end(),
                           [&prefix](const QString &name) { return name.startsWith(prefix); });
    }

    QTemporaryDir pictures;
};

TEST_F(ChannelsEndToEnd, AChannelsPostsReachASubscriberWhoLikesOne)
{
    ProgramWindow &b = addPerson(QStringLiteral("B"));
    startDisplay();
    b.startDisplay();
    registerByDriver();
    b.registerByDriver();
    // Windows tall enough for the "New channel" dialog.
    for (ProgramWindow *person : { static_cast<ProgramWindow *>(this), &b })
        person->writeLayout(Json { { "windowWidth", 1100 },
                                   { "windowHeight", 950 },
                                   { "windowLeft", 40 },
                                   { "windowTop", 40 },
                                   { "windowMaximized", false } });
    const QString avatar = picture(QStringLiteral("avatar.png"), QColor(0x30, 0x80, 0xC0));
    const QString photo = picture(QStringLiteral("harbour.png"), QColor(0xC0, 0x60, 0x20));

    // A: the channel, after the channel terms, with a name, a language, a category and an avatar.
    startProgram();
    openChannels(*this);
    click(*report, QStringLiteral("channelsTab2"));
    click(waitForItems({ QStringLiteral("createChannelButton") }),
          QStringLiteral("createChannelButton"));
    const ScreenReport terms = waitForItems({ QStringLiteral("agreeBox") });
    click(terms, QStringLiteral("agreeBox"));
    click(waitForItems({ QStringLiteral("continueButton") }), QStringLiteral("continueButton"));
    const ScreenReport creator
        = waitForItems({ QStringLiteral("channelCreator"), QStringLiteral("channelAlias") });
    click(creator, QStringLiteral("channelAlias"));
    type(creator, QStringLiteral("Harbour News"));
    for (const char *row : { "creatorLanguage", "creatorCategory" }) {
        // The service's lists arrive after the dialog opens: until then the choice opens
        // nothing. The first entry of each is taken.
        bool opened = false;
        for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
            const ScreenReport shown = waitForItems({ QString::fromLatin1(row) });
            QPoint link = shown.items.value(QString::fromLatin1(row));
            link.rx() += 150;
            xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), shown.window,
                      QString::number(link.x()), QString::number(link.y()), QStringLiteral("click"),
                      QStringLiteral("1") });
            opened = pumpUntil(
                [&] {
                    readOutput();
                    return report->items.contains(QStringLiteral("choiceRow"));
                },
                3s);
        }
        if (!opened)
            fail(std::string("the choice of ") + row + " never opened");
        pumpFor(500ms);
        click(*report, QStringLiteral("choiceRow"));
        waitFor(
            [](const ScreenReport &now) {
                return !now.items.contains(QStringLiteral("choiceRow"));
            },
            "closed the choice");
    }
    click(*report, QStringLiteral("creatorAvatar"));
    click(waitForItems({ QStringLiteral("menuRow") }), QStringLiteral("menuRow"));
    chooseFile(avatar);
    const ScreenReport editor = waitForItems({ QStringLiteral("editor_done") });
    click(editor, QStringLiteral("editor_done"));
    waitFor(
        [](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("avatarEditor"))
                && shown.items.contains(QStringLiteral("createChannelConfirm"));
        },
        "took the avatar");
    // The dialog scrolls its content where the window is too low for it: the wheel brings the
    // button into view.
    const int windowHeight = geometry(report->window).height();
    for (int turn = 0; turn < 20; ++turn) {
        readOutput();
        const QPoint button = report->items.value(QStringLiteral("createChannelConfirm"));
        if (button.y() < windowHeight - 40)
            break;
        const QPoint over = report->items.value(QStringLiteral("channelCreator"));
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), report->window,
                  QString::number(over.x()), QString::number(over.y()), QStringLiteral("click"),
                  QStringLiteral("5") });
        pumpFor(300ms);
    }
    waitFor(
        [windowHeight](const ScreenReport &shown) {
            return shown.items.value(QStringLiteral("createChannelConfirm")).y() < windowHeight;
        },
        "with the create button in view");
    // A press on a content still moving stops it instead of pressing the button: wait until it
    // rests.
    QPoint resting;
    for (int turn = 0; turn < 50; ++turn) {
        pumpFor(200ms);
        readOutput();
        const QPoint now = report->items.value(QStringLiteral("createChannelConfirm"));
        if (now == resting)
            break;
        resting = now;
    }
    click(*report, QStringLiteral("createChannelConfirm"));
    if (!pumpUntil([&] { return theChannel() != nullptr; }, 60s))
        fail("no channel reached the gateway");
    EXPECT_EQ(theChannel()->alias, QStringLiteral("Harbour News"));
    EXPECT_EQ(theChannel()->languageCode, std::optional<QString>(QStringLiteral("en")));
    EXPECT_EQ(theChannel()->category, std::optional<QString>(QStringLiteral("news")));
    EXPECT_TRUE(theChannel()->avatarRefId.has_value()) << "the channel has no avatar";

    // Its feed from the My tab; two posts, the second with a picture.
    const ScreenReport mine = waitForItems({ QStringLiteral("channelTile") });
    click(mine, QStringLiteral("channelTile"));
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) { return shown.panel == QLatin1String("/channelFeed"); },
        "with the new channel's feed");
    publish(QStringLiteral("Tides"), QStringLiteral("High water at noon"));
    if (!pumpUntil([&] { return postIds().size() == 1; }, 60s))
        fail("the first post did not reach the gateway");
    publish(QStringLiteral("Harbour"), QStringLiteral("The harbour today"), photo);
    if (!pumpUntil([&] { return postIds().size() == 2; }, 60s))
        fail("the second post did not reach the gateway");
    const QString tides = postIds().first();
    const QString harbour = postIds().last();
    const gateway::ChannelsModel::Post *withPicture = gateway.model().channels().post(harbour);
    ASSERT_TRUE(withPicture);
    EXPECT_EQ(withPicture->media.size(), 1u) << withPicture->media.dump();
    waitForItems({ QStringLiteral("post_") + tides, QStringLiteral("post_") + harbour });

    // B: the All tab's search finds the channel by its id and opens it; B subscribes and sees
    // both posts.
    b.startProgram();
    openChannels(b);
    b.click(*b.report, QStringLiteral("channelsTab1"));
    // Once the tab has slid into place.
    const ScreenReport catalogue = b.waitFor(
        [](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("icon_search_24"))
                && shown.items.value(QStringLiteral("allTab"))
                == shown.items.value(QStringLiteral("channelPages"));
        },
        "showed the catalogue with its search");
    b.click(catalogue, QStringLiteral("icon_search_24"));
    const ScreenReport finding = b.waitForItems({ QStringLiteral("findChannelField") });
    b.click(finding, QStringLiteral("findChannelField"));
    b.type(finding, theChannel()->id);
    b.click(b.waitForItems({ QStringLiteral("findChannelButton") }),
            QStringLiteral("findChannelButton"));
    const ScreenReport feedOfB
        = b.waitForItems({ QStringLiteral("post_") + tides, QStringLiteral("post_") + harbour,
                           QStringLiteral("appbarAction") });
    b.click(feedOfB, QStringLiteral("appbarAction"));
    const QString serverIdOfB = serverIdOf(b);
    if (!pumpUntil([&] { return theChannel()->subscribers.contains(serverIdOfB); }, 60s))
        fail("B's subscription did not reach the gateway");
    // The picture's thumbnail reaches B.
    b.waitForItems({ QStringLiteral("collageThumbnail") });

    // B opens the post's picture in the viewer, fetched whole from the service, and closes it.
    b.clickSettled(QStringLiteral("collageItem"));
    b.waitForScreen(QStringLiteral("/mediaViewer"),
                    { QStringLiteral("viewerPage0"), QStringLiteral("viewerImage") });
    b.keys({ QStringLiteral("Escape") });
    b.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("collageItem") });

    // B likes the post with the picture, scrolled into view again if the feed moved meanwhile.
    b.click(b.scrollIntoView(QStringLiteral("like_") + harbour, QStringLiteral("postList"), 15),
            QStringLiteral("like_") + harbour);
    b.waitForItems({ QStringLiteral("liked_") + harbour });
    if (!pumpUntil([&] { return gateway.model().channels().post(harbour)->likes.size() == 1; },
                   60s))
        fail("B's like did not reach the gateway");

    // A: the feed opened again refreshes the counters of the posts it shows: B's like and
    // views.
    activate(*report);
    keys({ QStringLiteral("Escape") });
    const ScreenReport list = waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.panel == QLatin1String("/channelList")
                && shown.items.contains(QStringLiteral("channelTile"));
        },
        "back on the channels");
    click(list, QStringLiteral("channelTile"));
    waitFor(
        [&](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("likes_") + harbour + QStringLiteral("_1"))
                && hasItemStartingWith(shown,
                                       QStringLiteral("views_") + harbour + QStringLiteral("_"))
                && !shown.items.contains(QStringLiteral("views_") + harbour + QStringLiteral("_0"));
        },
        "showed B's like and view");
    EXPECT_EQ(gateway.model().channels().post(tides)->likes.size(), 0);
    EXPECT_FALSE(gateway.model().channels().post(tides)->viewers.isEmpty());

    // A deletes the first post from its menu (the third entry, Remove); it goes at B too.
    // The post with the picture fills the feed: the older one above it is scrolled into view.
    rightClick(scrollUpIntoView(QStringLiteral("post_") + tides, QStringLiteral("postList"), 130),
               QStringLiteral("post_") + tides);
    const ScreenReport menu = waitForItems({ QStringLiteral("menuRow") });
    pumpFor(1s);
    QPoint remove = menu.items.value(QStringLiteral("menuRow"));
    remove.ry() += 2 * 35;
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), menu.window,
              QString::number(remove.x()), QString::number(remove.y()), QStringLiteral("click"),
              QStringLiteral("1") });
    if (!pumpUntil([&] { return postIds() == QStringList { harbour }; }, 60s))
        fail("the post was not deleted at the gateway");
    waitFor(
        [&](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("post_") + tides);
        },
        "took the deleted post off A's feed");
    b.waitFor(
        [&](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("post_") + tides)
                && shown.items.contains(QStringLiteral("post_") + harbour);
        },
        "took the deleted post off B's feed");
    b.endProgram();
    endProgram();
}

} // namespace
} // namespace vx::test
