// The sticker panel, the sticker manager, the pack view and the GIF tab offscreen on the action
// stack and the test gateway, with their pictures in a light and a dark theme; taps on them
// reach their connectors.
#include "qml_root.h"
#include "sticker_fixture.h"

#include "ui/connectors/gif_picker.h"
#include "ui/connectors/sticker_panel.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <memory>

// Statically linked QML modules have to be named like this, or the linker may drop them and the
// imports in show() would not resolve. The macros refer to global functions, so they stand outside
// the namespace.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_StickersPlugin)

namespace vx::test {
namespace {

// Walks the item tree depth first, a parent before its children, and goes on below a match.
// isVisible() is false when an ancestor is hidden, but says nothing about scrolling, so items
// outside the viewport can be found too.
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem *child : root->childItems())
        collect(child, name, found);
}

// Every sticker picture that is shown and decoded.
int drawn(const QList<QQuickItem *> &stickers)
{
    int count = 0;
    for (QQuickItem *sticker : stickers) {
        QList<QQuickItem *> images;
        collect(sticker, QStringLiteral("stickerImage"), images);
        // Status 1 is Image.Ready. An image that is still loading or has failed is found but not
        // counted.
        for (QQuickItem *image : images)
            count += image->property("status").toInt() == 1 ? 1 : 0;
    }
    return count;
}

// Hosts one QML snippet at a time in a real window and works it with mouse and key events. The
// connector shown belongs to the test, so a test closes the window before that connector goes out
// of scope.
class StickerScreenTest : public StickerScreensTest
{
protected:
    void SetUp() override
    {
        StickerScreensTest::SetUp();
        // The theme is one instance shared by the whole process, so it is started at index 0 both
        // before and after each test; otherwise a test that stopped in the dark theme would pass
        // it on.
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, while the things its items are
        // bound to still exist.
        window.reset();
        Theme::instance()->start(0);
        StickerScreensTest::TearDown();
    }
    // Wraps the body in a Window whose required property `subject` is the object, which is why it
    // is handed over as an initial property. The body reaches it as root.subject. A failed
    // assertion leaves only this method, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void show(const QByteArray &body, QObject *object, int width, int height)
    {
        // Closes the previous window first, so a test can show a second subject without the first
        // one's items still running.
        window.reset();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantrelux.Elements\nimport Vantrelux.Stickers\n"
                          "Window { id: root; width: "
                              + QByteArray::number(width)
                              + "; height: " + QByteArray::number(height)
                              + "; visible: true; color: Theme.scaffoldBackground\n"
                                "required property QtObject subject\n"
                              + body + "\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Stickers.qml")));
        window.reset(
            createRoot<QQuickWindow>(component, { { "subject", QVariant::fromValue(object) } }));
        // Clicks and grabs below need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> found;
        collect(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    // Those below the first shown item named `under`.
    QList<QQuickItem *> visibleIn(const char *under, const char *name) const
    {
        QList<QQuickItem *> found;
        // Only the first match of `under` is searched, and without one the list is empty, so a
        // count of 0 can also mean that the container is not shown.
        if (QQuickItem *root = first(under))
            collect(root, QString::fromLatin1(name), found);
        return found;
    }
    QQuickItem *first(const char *name) const
    {
        const QList<QQuickItem *> found = visible(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    void click(QQuickItem *target)
    {
        // A target that was not found fails the test here instead of being dereferenced.
        ASSERT_TRUE(target);
        // The event goes to a point in the window, not to the item: whatever lies on top at the
        // target's centre receives it, as with a real tap.
        const QPointF centre
            = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        // Lets the handlers and whatever they queued run before the test looks at the result.
        pumpFor(std::chrono::milliseconds(50));
    }
    bool waitFor(const std::function<bool()> &done)
    {
        // The pumping is mixed with short real waits, because decoding pictures and drawing frames
        // need the real event loop. The limit of 8 s is longer than pumpUntil's default of 3 s.
        return pumpUntil(
            [&done] {
                QTest::qWait(5);
                return done();
            },
            8000);
    }
    // Saves the window as name_light.png and name_dark.png in the directory "screens" below the
    // current one. Index 1 is the dark theme; index 0 is set again at the end, so the rest of the
    // test continues in the light one.
    void grabBoth(const QString &name)
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        // Gives the window time to draw the latest state; the same wait follows the change of
        // theme.
        QTest::qWait(80);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name + "_light.png"));
        Theme::instance()->setThemeIndex(1);
        window->setColor(Theme::instance()->scaffoldBackground());
        QTest::qWait(80);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name + "_dark.png"));
        Theme::instance()->setThemeIndex(0);
        window->setColor(Theme::instance()->scaffoldBackground());
    }

    // Declared before the window and so destroyed after it: QML objects must not outlive their
    // engine.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(StickerScreenTest, ThePanelDrawsItsPacksAndSendsATappedSticker)
{
    const StickerPackState faces = servicePack(QStringLiteral("smiling-faces"), 6);
    StickerPackState shapes = servicePack(QStringLiteral("bright-shapes"), 5);
    // A reference that came bad from the network draws the sticker error.
    shapes.stickers.append(QStringLiteral("../elsewhere"));
    setMyPacks({ { faces.id, faces }, { shapes.id, shapes } });
    StickerCallbacks callbacks = dispatchingStickerCallbacks(store.get());
    QStringList sent;
    // Only sending is replaced, to see which pack and sticker the tap hands over; the other
    // callbacks still dispatch to the store.
    callbacks.sendSticker = [&sent](QString packId, QString stickerId, std::optional<Json>, bool) {
        sent << packId + QLatin1Char(' ') + stickerId;
    };
    StickersListConnector panel(store.get(), callbacks, [] {});
    QSignalSpy gone(&panel, &StickersListConnector::stickerSent);
    ASSERT_NO_FATAL_FAILURE(
        show("Rectangle { width: 300; height: 350; color: Theme.colorScheme.primaryContainer\n"
             "StickersList { anchors.fill: parent; connector: root.subject } }",
             &panel, 300, 350));
    // Only the five real stickers have a file to wait for. The bad reference was appended as the
    // sixth, so mid(0, 5) leaves it out.
    ASSERT_TRUE(waitForDownloads(faces.stickers + shapes.stickers.mid(0, 5)));
    EXPECT_EQ(visible("leadSticker").size(), 2);
    // The newest pack first, and each of its stickers drawn once its file is there.
    ASSERT_TRUE(waitFor([this] { return drawn(visible("panelSticker")) >= 5; }));
    // The one error is the bad reference; the five good stickers beside it are drawn all the same.
    EXPECT_EQ(visible("stickerError").size(), 1);
    EXPECT_FALSE(first("noStickerPacks"));
    grabBoth(QStringLiteral("sticker_panel"));

    // The newest pack comes first, so index 1 is the second sticker of bright-shapes.
    click(visible("panelSticker").value(1));
    EXPECT_EQ(sent, QStringList { shapes.id + QLatin1Char(' ') + shapes.stickers[1] });
    EXPECT_EQ(gone.size(), 1);
    // The panel is a local and dies at the end of this body, while the window is a member and
    // would last until TearDown. It is closed here so that it never shows a destroyed connector.
    window.reset();
}

TEST_F(StickerScreenTest, APanelWithoutPacksOffersToAddSome)
{
    int opened = 0;
    StickersListConnector panel(store.get(), dispatchingStickerCallbacks(store.get()),
                                [&opened] { ++opened; });
    ASSERT_NO_FATAL_FAILURE(
        show("Rectangle { width: 300; height: 350; color: Theme.colorScheme.primaryContainer\n"
             "StickersList { anchors.fill: parent; connector: root.subject } }",
             &panel, 300, 350));
    // There is no wait: without packs nothing has to be downloaded, so the empty state must be
    // there once the window is exposed.
    ASSERT_TRUE(first("noStickerPacks"));
    EXPECT_FALSE(first("stickerStrip"));
    grabBoth(QStringLiteral("sticker_panel_empty"));
    click(first("addStickerPacksButton"));
    EXPECT_EQ(opened, 1);
    window.reset();
}

TEST_F(StickerScreenTest, TheManagerListsTheServicesPacksAndAddsOne)
{
    const StickerPackState faces = servicePack(QStringLiteral("smiling-faces"), 6);
    const StickerPackState shapes = servicePack(QStringLiteral("bright-shapes"), 5);
    const StickerPackState more = servicePack(QStringLiteral("more-faces"), 3);
    // Only bright-shapes is in the collection, so of the three packs on the service two offer to
    // be added and one to be removed.
    setMyPacks({ { shapes.id, shapes } });
    QStringList opened;
    StickersManagerConnector manager(store.get(), dispatchingStickerCallbacks(store.get()),
                                     [&opened](QString id) { opened << id; });
    ASSERT_NO_FATAL_FAILURE(show(
        "StickersManager { anchors.fill: parent; connector: root.subject }", &manager, 460, 640));
    ASSERT_TRUE(waitFor([&manager] { return !manager.loading(); }));
    ASSERT_TRUE(waitForDownloads(faces.stickers + shapes.stickers + more.stickers));
    // An entry previews at most five stickers, so the packs of 6, 5 and 3 give 5 + 5 + 3 = 13
    // pictures, although all 14 files are downloaded.
    ASSERT_TRUE(waitFor(
        [this] { return drawn(visibleIn("availablePacks", "managerSticker")) == 5 + 5 + 3; }));
    EXPECT_EQ(visibleIn("availablePacks", "stickerPackEntry").size(), 3);
    EXPECT_EQ(visibleIn("availablePacks", "addPackButton").size(), 2);
    EXPECT_EQ(visibleIn("availablePacks", "removePackButton").size(), 1);
    grabBoth(QStringLiteral("stickers_manager"));

    // The first add button belongs to smiling-faces, the first pack in the list that is not in the
    // collection yet.
    click(visibleIn("availablePacks", "addPackButton").value(0));
    ASSERT_TRUE(waitFor(
        [this] { return store->state().user.stickerPack(QStringLiteral("smiling-faces")); }));
    // Once the pack is in the store its entry changes from add to remove, which makes two remove
    // buttons.
    ASSERT_TRUE(
        waitFor([this] { return visibleIn("availablePacks", "removePackButton").size() == 2; }));
    // Previews exist for every entry, owned or not, so index 2 is the third pack, more-faces.
    click(visibleIn("availablePacks", "packPreviews").value(2));
    EXPECT_EQ(opened, QStringList { more.id });

    click(first("stickerManagerTab1"));
    ASSERT_TRUE(waitFor([&manager] { return manager.tab() == 1; }));
    // The tab number can change before the page has come to rest, and the positions are measured
    // below.
    QTest::qWait(400);
    // The collection, the pack added last first, in view.
    QStringList shown;
    QList<QQuickItem *> titles = visibleIn("collectionPacks", "packTitle");
    // Items are found in tree order, which need not be the order on the screen, so the titles are
    // sorted by their height in the scene.
    std::sort(titles.begin(), titles.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF(0, 0)).y() < b->mapToScene(QPointF(0, 0)).y();
    });
    for (QQuickItem *title : titles) {
        // A left edge near 10 shows that the page has moved fully into view; a page still beside
        // the window would be far off.
        EXPECT_NEAR(title->mapToScene(QPointF(0, 0)).x(), 10, 1);
        shown << title->property("text").toString();
    }
    EXPECT_EQ(shown, QStringList({ faces.id, shapes.id }));
    grabBoth(QStringLiteral("stickers_manager_collection"));
    window.reset();
}

TEST_F(StickerScreenTest, ThePackViewShowsAFetchedPackAndSendsFromAChat)
{
    const StickerPackState faces = servicePack(QStringLiteral("smiling-faces"), 6);
    StickerCallbacks callbacks = dispatchingStickerCallbacks(store.get());
    QStringList sent;
    callbacks.sendSticker = [&sent](QString, QString stickerId, std::optional<Json>, bool) {
        sent << stickerId;
    };
    int returned = 0;
    StickerPackViewConnector view(store.get(), faces.id, true, callbacks,
                                  [&returned] { ++returned; });
    ASSERT_NO_FATAL_FAILURE(
        show("Item { anchors.fill: parent\n"
             "StickerPackView { id: view; anchors.centerIn: parent; connector: root.subject\n"
             "  width: implicitWidth; height: implicitHeight } }",
             &view, 420, 420));
    // The pack is on the service but not in the store, so the view has to fetch it before it can
    // show anything.
    ASSERT_TRUE(waitFor([&view] { return !view.loading(); }));
    ASSERT_TRUE(waitForDownloads(faces.stickers));
    ASSERT_TRUE(waitFor([this] { return drawn(visible("packViewSticker")) == 6; }));
    ASSERT_TRUE(first("packViewButton"));
    // The button offers to add because the store does not hold the pack yet.
    EXPECT_EQ(first("packViewButton")->property("text").toString(), QStringLiteral("Add"));
    grabBoth(QStringLiteral("sticker_pack_view"));

    click(visible("packViewSticker").value(3));
    EXPECT_EQ(sent, QStringList { faces.stickers[3] });
    // The return callback only counts and closes nothing, so the same view can still be used for
    // adding the pack below.
    EXPECT_EQ(returned, 1);
    click(first("packViewButton"));
    ASSERT_TRUE(waitFor(
        [this] { return store->state().user.stickerPack(QStringLiteral("smiling-faces")); }));
    window.reset();
}

TEST_F(StickerScreenTest, APackThatCannotBeHadShowsNoResults)
{
    // SetUp emptied the service and this test puts no pack on it, so the id cannot be found.
    StickerPackViewConnector view(store.get(), QStringLiteral("nowhere"), false,
                                  dispatchingStickerCallbacks(store.get()), [] {});
    ASSERT_NO_FATAL_FAILURE(
        show("Item { anchors.fill: parent\n"
             "StickerPackView { anchors.centerIn: parent; connector: root.subject\n"
             "  width: implicitWidth; height: implicitHeight } }",
             &view, 420, 300));
    ASSERT_TRUE(waitFor([this] { return first("packViewNoResults") != nullptr; }));
    EXPECT_FALSE(first("packViewButton"));
    EXPECT_FALSE(first("packViewSticker"));
    window.reset();
}

TEST_F(StickerScreenTest, TheGifPickerShowsItsResultsAndPicksOne)
{
    GifsSearchState picker(store.get(), true);
    QSignalSpy picked(&picker, &GifsSearchState::picked);
    ASSERT_NO_FATAL_FAILURE(
        show("GifsBar { anchors.fill: parent; picker: root.subject }", &picker, 480, 420));
    ASSERT_TRUE(waitFor([&picker] { return picker.phase() == QLatin1String("results"); }));
    ASSERT_TRUE(first("gifsSearchRow"));
    // Wider than high: three columns.
    ASSERT_TRUE(waitFor([this] {
        int ready = 0;
        for (QQuickItem *preview : visible("gifPreview"))
            ready += preview->property("status").toInt() == 1 ? 1 : 0;
        // Nine ready previews fill three rows of three columns, enough for the picture grabbed
        // below.
        return ready >= 9;
    }));
    const QList<QQuickItem *> cells = visible("gifCell");
    ASSERT_GE(cells.size(), 3);
    // The width of 480 is shared by three columns: 480 / 3 = 160.
    EXPECT_DOUBLE_EQ(cells[0]->width(), 160);
    grabBoth(QStringLiteral("gif_picker"));

    click(cells.value(4));
    ASSERT_TRUE(waitFor([&picked] { return picked.size() == 1; }));
    // The first argument of the first signal is the picked GIF's address or path; only its ending
    // is checked.
    EXPECT_TRUE(picked[0][0].toString().endsWith(QLatin1String(".gif")));
    window.reset();
}

TEST_F(StickerScreenTest, TheCompactGifTabHasNoSearchRowAndTypingSearches)
{
    GifsSearchState compact(store.get(), false);
    ASSERT_NO_FATAL_FAILURE(
        show("GifsBar { anchors.fill: parent; picker: root.subject }", &compact, 300, 350));
    ASSERT_TRUE(waitFor([&compact] { return compact.phase() == QLatin1String("results"); }));
    EXPECT_FALSE(first("gifsSearchRow"));
    // Higher than wide: two columns.
    ASSERT_TRUE(first("gifCell"));
    // The width of 300 is shared by two columns: 300 / 2 = 150.
    EXPECT_DOUBLE_EQ(first("gifCell")->width(), 150);

    GifsSearchState expanded(store.get(), true);
    ASSERT_NO_FATAL_FAILURE(
        show("GifsBar { anchors.fill: parent; picker: root.subject }", &expanded, 480, 420));
    ASSERT_TRUE(waitFor([&expanded] { return expanded.phase() == QLatin1String("results"); }));
    QQuickItem *field = first("gifsQuery");
    ASSERT_TRUE(field);
    // The keys below are sent to the window, which passes them to the item with focus, so the
    // field must have it without a click.
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(expanded.searchMode());
    for (const char c : { 'c', 'a', 't' })
        QTest::keyClick(window.get(), c);
    EXPECT_EQ(expanded.query(), QStringLiteral("cat"));
    // Half a second on the fake clock lets the search for the typed text start. The row counts
    // tell the two lists apart: 8 for the search, 25 for trending.
    advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(waitFor([&expanded] { return expanded.results().rowCount() == 8; }));
    // The back arrow: trending again, the field empty.
    click(first("gifsSearchButton"));
    ASSERT_TRUE(waitFor([&expanded] { return expanded.results().rowCount() == 25; }));
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    window.reset();
}

TEST_F(StickerScreenTest, WithoutTheServicesKeyTheGifTabSaysSo)
{
    // The key is cleared before the picker is made, so the picker never sees the one set in SetUp.
    setGifKey(QString());
    GifsSearchState picker(store.get(), true);
    ASSERT_NO_FATAL_FAILURE(
        show("GifsBar { anchors.fill: parent; picker: root.subject }", &picker, 300, 350));
    // Again without a wait: the notice must be there from the start, with neither a search row nor
    // a loading sign.
    ASSERT_TRUE(first("gifsNotSetUp"));
    EXPECT_FALSE(first("gifsSearchRow"));
    EXPECT_FALSE(first("gifsLoading"));
    grabBoth(QStringLiteral("gif_picker_not_set_up"));
    window.reset();
}

} // namespace
} // namespace vx::test
